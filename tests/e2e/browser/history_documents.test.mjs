// The history and bookings lists, the sale detail, the print preview on its three papers,
// and the three exports read back with a real CSV parser and a real XLSX reader.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openApp, artifactPath, tempDir } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';
import { openPos, core, tile, fillCustomer, transactions } from '../lib/pos.mjs';

const require = createRequire(join(repoRoot, 'web', 'package.json'));
const Papa = require('papaparse');
const ExcelJS = require('exceljs');

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

const line = (name, price, quantity, extra = {}) => ({
  id: `${name}-id`, name, sku: '', price, quantity, kind: 'product', icon: '📦', description: '', ...extra,
});
function sale(n, { date, mode = 'Cash', total, received = total, customer = {}, ...rest }) {
  const payLater = mode === 'Pay Later';
  return {
    id: `00000000-0000-4000-8000-00000000000${n}`, created_at: '2025-01-02T08:35:00.000Z',
    invoice_number: `INV-${n}`, date, time: '14:05:09', items: [line('Mug', total, 1)],
    subtotal: total, tax_enabled: false, tax_rate: 0, tax_amount: 0, total,
    received: payLater ? 0 : received, balance: Math.round((total - (payLater ? 0 : received)) * 100) / 100,
    total_qty: 1, payment_mode: mode, pay_later: payLater,
    customer: { name: '', phone: '', address: '', ...customer }, currency: 'INR', currency_symbol: '₹', ...rest,
  };
}
// Newest first, as stored: Cash is the mode seen first, 02/01/2025 the newest day.
const SALES = [
  sale(4, { date: '02/01/2025', total: 450, received: 500, customer: { name: 'Shah, "Ravi"', phone: '9876543210' } }),
  sale(3, { date: '02/01/2025', mode: 'UPI', total: 50 }),
  sale(2, { date: '15/12/2024', total: 100, notes: 'two\nlines' }),
  sale(1, { date: '31/12/2024', total: 100, received: 100, delivery_date: '2025-01-05' }),
];
const BOOKING = {
  id: 'b0000000-0000-4000-8000-000000000001', booking_number: 'BKG-20250102-001', name: 'Table 5',
  items: [line('Tea', 80, 2), line('Bun', 12, 3)], customer: { name: 'Asha', phone: '9000000001', address: '' },
  payment_mode: 'Cash', received: 0, discount_amount: 19.6, notes: 'window seat',
  created_at: '2025-01-02T08:00:00.000Z', updated_at: '2025-01-02T08:30:00.000Z',
};

/** The POS page with the sales and a booking stored, and the browser's save dialog absent (downloads). */
async function posWithRecords() {
  const pos = await openPos(app);
  await pos.context.addInitScript(() => { delete window.showSaveFilePicker; });
  await core(pos.page, 'writeRecord', { key: 'qv_pos_transactions', text: JSON.stringify(SALES) });
  await core(pos.page, 'writeRecord', { key: 'qv_pos_drafts', text: JSON.stringify([BOOKING]) });
  await pos.page.reload();
  await pos.page.waitForSelector('.pos-screen');
  return pos;
}

/** Runs `fn(page, pos)` on the POS page with the stored records, then closes it. */
async function withRecords(fn) {
  const pos = await posWithRecords();
  try {
    await fn(pos.page, pos);
  } finally {
    await pos.close();
  }
}

async function download(page, click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = join(tempDir('qv-export-'), file.suggestedFilename());
  await file.saveAs(path);
  return { name: file.suggestedFilename(), path };
}

const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

test('history: cards, summary tiles in first-occurrence order, days newest first, detail rows', () => withRecords(async (page, pos) => {
  await page.getByRole('button', { name: /^History/ }).click();
  const history = page.getByRole('dialog', { name: 'Transaction History' });
  await assert.doesNotReject(history.waitFor());
  const cards = history.locator('.qv-card');
  assert.equal(await cards.count(), 4);
  assert.match(await cards.first().innerText(), /INV-4[\s\S]*Cash[\s\S]*Shah, "Ravi"[\s\S]*₹450\.00[\s\S]*1 item/);
  assert.match(await cards.nth(3).innerText(), /🚚 05\/01\/2025/);
  await page.screenshot({ path: artifactPath('history-list.png') });

  await history.getByRole('tab', { name: 'Summary' }).click();
  assert.deepEqual(await history.getByTestId('mode-tile').allInnerTexts(), ['Cash\n₹650.00', 'UPI\n₹50.00']);
  assert.deepEqual(await history.getByTestId('day-row').allInnerTexts(),
    ['02/01/2025\n₹500.00', '31/12/2024\n₹100.00', '15/12/2024\n₹100.00']);
  await page.screenshot({ path: artifactPath('history-summary.png') });

  await history.getByRole('tab', { name: 'List' }).click();
  await cards.first().click();
  const detail = page.getByRole('dialog', { name: 'Invoice INV-4' });
  const payment = detail.locator('.qv-detail__payment');
  assert.equal(await payment.innerText(), 'Received\n₹500.00\nChange\n₹50.00');
  assert.match(await detail.locator('.qv-detail__customer').innerText(), /Shah, "Ravi"[\s\S]*9876543210/);
  await page.screenshot({ path: artifactPath('history-detail.png') });
  await detail.getByRole('button', { name: 'Close', exact: true }).click();

  await cards.nth(3).click();  // received equal to the total: no Received row
  assert.equal(await page.getByRole('dialog', { name: 'Invoice INV-1' }).locator('.qv-detail__payment').count(), 0);
  assert.deepEqual(pos.errors, []);
}));

test('history exports: CSV and Excel read back cell by cell', () => withRecords(async (page, pos) => {
  await page.getByRole('button', { name: /^History/ }).click();
  const history = page.getByRole('dialog', { name: 'Transaction History' });

  const csv = await download(page, () => history.getByRole('button', { name: 'CSV' }).click());
  assert.equal(csv.name, `pos-transactions-${today()}.csv`);
  const text = readFileSync(csv.path, 'utf8');
  assert.equal(text.charCodeAt(0), 0xfeff);
  const { data, errors } = Papa.parse(text.slice(1), { header: true });
  assert.deepEqual(errors, []);
  assert.equal(data.length, 4);
  assert.equal(data[0]['Customer Name'], 'Shah, "Ravi"');
  assert.equal(data[0].Received, '500');
  assert.equal(data[0].Balance, '-50');
  assert.equal(data[0]['Pay Later'], 'No');
  assert.equal(data[2].Notes, 'two\nlines');
  assert.equal(data[3]['Delivery Date'], '05/01/2025');

  const xlsx = await download(page, () => history.getByRole('button', { name: 'Excel' }).click());
  assert.equal(xlsx.name, `pos-transactions-${today()}.xlsx`);
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(xlsx.path);
  assert.deepEqual(book.worksheets.map((s) => s.name), ['Transactions', 'Line Items']);
  const summary = book.getWorksheet('Transactions');
  assert.deepEqual(summary.getRow(1).values.slice(1), ['Invoice #', 'Date', 'Time', 'Customer', 'Phone', 'Items',
    'Subtotal', 'Tax', 'Total', 'Received', 'Balance', 'Payment', 'Pay Later', 'Notes']);
  assert.equal(summary.getCell('A2').value, 'INV-4');
  assert.equal(summary.getCell('J2').value, 500);      // a numeric cell
  assert.equal(summary.getCell('K2').value, -50);
  const items = book.getWorksheet('Line Items');
  assert.deepEqual(items.getRow(2).values.slice(1), ['INV-4', '02/01/2025', 'Mug', 'product', '', 1, 450, 450]);

  await page.getByRole('button', { name: 'Close transaction history' }).click();
  await page.getByRole('button', { name: /^Bookings/ }).click();
  const bookings = await download(page, () => page.getByRole('button', { name: 'CSV' }).click());
  assert.equal(bookings.name, `pos-bookings-${today()}.csv`);
  const rows = Papa.parse(readFileSync(bookings.path, 'utf8').slice(1), { header: true }).data;
  assert.equal(rows[0]['Booking #'], 'BKG-20250102-001');
  assert.equal(rows[0].Total, '196');  // the gross, before the saved discount
  assert.equal(rows[0].Items, '5');
}));

test('a booking printed from the list replaces the cart and previews the booking', () => withRecords(async (page, pos) => {
  await tile(page, 'Masala Tea').click();  // another cart is open
  await page.getByRole('button', { name: /^Bookings/ }).click();
  await page.getByRole('button', { name: 'Print booking Table 5' }).click();
  const preview = page.getByRole('dialog', { name: 'Booking Receipt — BKG-20250102-001' });
  await preview.waitFor();
  assert.equal(await page.getByRole('dialog', { name: 'Saved Bookings' }).count(), 0);
  const frame = page.frameLocator('.qv-print__frame');
  await frame.locator('text=ESTIMATED TOTAL').waitFor();
  assert.match(await frame.locator('body').innerText(), /Booking Receipt[\s\S]*Tea[\s\S]*Bun[\s\S]*₹176\.40/i);
  await preview.getByRole('radio', { name: /A4/ }).click();
  await frame.locator('text=BOOKING · NOT YET BILLED').waitFor();
  await page.screenshot({ path: artifactPath('booking-preview-a4.png') });
  await preview.getByRole('button', { name: 'Close (Print Later)' }).click();
  assert.match(await page.locator('.pos-line').allInnerTexts().then((l) => l.join('|')), /Tea[\s\S]*\|[\s\S]*Bun/);
  assert.equal(await page.locator('.pos-line', { hasText: 'Masala Tea' }).count(), 0);
}));

test('after a sale the invoice previews on all three papers and prints through a hidden frame', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await tile(page, 'Masala Tea').click();
    await tile(page, 'Home Delivery').click();
    await fillCustomer(page, { phone: '9876543210', name: 'Ravi <b>Kumar</b>' });
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Preview & Print' }).click();
    const [recorded] = await transactions(page);
    const preview = page.getByRole('dialog', { name: `Invoice — ${recorded.invoice_number}` });
    await preview.waitFor();
    const frame = page.frameLocator('.qv-print__frame');
    const expectations = {
      thermal: [/Invoice#/, /Received \(Cash\)/, /SVC/],
      A5: [/TAX INVOICE/, /Bill To/i, /Ravi <b>Kumar<\/b>/],
      A4: [/TAX INVOICE/, /Unit Price/, /Rupees One Hundred Five Only/],
    };
    for (const [paper, patterns] of Object.entries(expectations)) {
      await preview.locator(`[data-paper="${paper}"]`).click();
      await frame.locator('body').waitFor();
      const text = await frame.locator('body').innerText();
      for (const p of patterns) assert.match(text, p, `${paper}: ${p}`);
      const width = await page.locator('.qv-print__frame').evaluate((f) => f.getBoundingClientRect().width);
      assert.equal(width, { thermal: 62, A5: 148, A4: 210 }[paper] * 3.5);
      await page.screenshot({ path: artifactPath(`invoice-preview-${paper}.png`) });
    }
    await preview.getByRole('button', { name: 'Print Now' }).click();
    const printFrame = page.locator('#__qv_preview_print__');
    await printFrame.waitFor({ state: 'attached' });
    assert.match(await printFrame.evaluate((f) => f.contentDocument.title), /^TAX INVOICE /);
    assert.equal(await preview.count(), 1);  // the preview stays open after printing
  } finally {
    await pos.close();
  }
});

test('where the browser has a save dialog, exports go through it; a cancelled dialog saves nothing', () => withRecords(async (page, pos) => {
  await pos.context.addInitScript(() => {
    window.__saves = [];
    window.showSaveFilePicker = async (options) => {
      if (window.__cancel) throw new DOMException('The user aborted a request.', 'AbortError');
      const save = { options, text: null };
      window.__saves.push(save);
      return { createWritable: async () => ({ write: async (blob) => {
        save.bom = [...new Uint8Array(await blob.slice(0, 3).arrayBuffer())];
        save.text = await blob.text();
      }, close: async () => {} }) };
    };
  });
  await page.reload();
  await page.getByRole('button', { name: /^History/ }).click();
  await page.getByRole('button', { name: 'CSV' }).click();
  await page.waitForFunction(() => window.__saves[0]?.text !== null && window.__saves.length === 1);
  const [save] = await page.evaluate(() => window.__saves);
  assert.deepEqual(save.options, {
    suggestedName: `pos-transactions-${today()}.csv`,
    types: [{ description: 'File', accept: { 'text/csv': ['.csv'] } }],
  });
  assert.deepEqual(save.bom, [0xef, 0xbb, 0xbf]);
  assert.ok(save.text.startsWith('Invoice #,Date,Time,'));

  await page.evaluate(() => { window.__cancel = true; });
  const downloaded = page.waitForEvent('download', { timeout: 1500 }).then(() => true, () => false);
  await page.getByRole('button', { name: 'Excel' }).click();
  assert.equal(await downloaded, false);
  assert.deepEqual(pos.errors, []);
}));
