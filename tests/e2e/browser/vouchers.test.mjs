// The voucher editor and the Vouchers screen in the browser build: a payment entered by
// keyboard alone, a POS voucher edited, the delete refusals and the POS-linked notice, a save
// that storage refuses, and every export opened and read back (PDFs also rendered to PNG
// under build/artifacts/ to be looked at).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openApp, artifactPath, tempDir } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';
import { core } from '../lib/pos.mjs';

const require = createRequire(join(repoRoot, 'web', 'package.json'));
const Papa = require('papaparse');
const ExcelJS = require('exceljs');

let app;
let page;
const alerts = [];
const errors = [];

const sale = {
  id: 'tx-vouchers-1',
  invoice_number: '20260110-INV-0007',
  date: '10/01/2026',
  time: '12:00:00',
  created_at: '2026-01-10T06:30:00.000Z',
  payment_mode: 'Cash',
  subtotal: 300,
  tax_enabled: false,
  tax_amount: 0,
  total: 300,
  received: 300,
  items: [{ id: 'p1', name: 'Mug', kind: 'product', price: 150, quantity: 2 }],
  customer: { name: 'Asha Rao', phone: '', address: '' },
};

before(async () => {
  app = await openApp();
  const context = await app.browser.newContext({
    timezoneId: 'Asia/Kolkata', viewport: { width: 1400, height: 900 }, acceptDownloads: true,
  });
  // Files are downloaded (the platform save dialog is not driven here).
  await context.addInitScript(() => { delete window.showSaveFilePicker; });
  page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('dialog', async (d) => { alerts.push(d.message()); await d.accept(); });
  await page.goto(`${app.origin}/accounts/`);
  await page.getByTestId('accounts-area').waitFor({ timeout: 20000 });
  assert.deepEqual(await core(page, 'postPOSTransaction', { transaction: sale }), { ok: true });
  await openVouchers();
});
after(async () => { await app?.done(); });

async function openVouchers() {
  await page.locator('.acc-panel').getByRole('button', { name: 'Dashboard' }).click();
  await page.locator('.acc-panel').getByRole('button', { name: 'Vouchers' }).click();
  await page.getByTestId('vouchers-screen').waitFor();
}

const card = (number) => page.locator(`[data-testid="voucher-card"][data-number="${number}"]`);
/** Opens a card's detail (leaves it open when it already is). */
async function expand(number) {
  const summary = card(number).locator('.vch-card__summary');
  if ((await summary.getAttribute('aria-expanded')) !== 'true') await summary.click();
}
const editor = () => page.getByRole('dialog').filter({ has: page.getByTestId('voucher-balance') });
const chip = (label) => page.getByRole('group', { name: 'New voucher' }).getByRole('button', { name: new RegExp(`^${label}`) });
// The focused field's name: its aria-label, its label's caption, or its text.
const focused = () => page.evaluate(() => {
  const el = document.activeElement;
  return el?.getAttribute('aria-label') || el?.closest('label')?.querySelector('span')?.textContent?.trim() ||
    el?.textContent?.trim() || el?.tagName;
});

async function download(click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = join(tempDir('qv-vouchers-'), file.suggestedFilename());
  await file.saveAs(path);
  return { name: file.suggestedFilename(), path };
}

// Today in the page's time zone, as the file names are stamped.
const today = () => new Date().toLocaleDateString('en-CA', { timeZone: 'Asia/Kolkata' });

/** Text and first page (as PNG under build/artifacts/) of a PDF file. */
function readPdf(path, name) {
  execFileSync('pdftoppm', ['-png', '-r', '80', '-f', '1', '-l', '1', '-singlefile', path, artifactPath(name)]);
  return execFileSync('pdftotext', ['-layout', path, '-']).toString();
}

/** Runs `click`, which prints through a new window, and answers the printed PDF's bytes. */
async function printed(click) {
  await page.evaluate(() => {
    window.__printed = [];
    window.open = (url) => { window.__printed.push(String(url)); return {}; };
  });
  await click();
  await page.waitForFunction(() => window.__printed.length > 0);
  const base64 = await page.evaluate(async () => {
    const blob = await (await fetch(window.__printed[0])).blob();
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

test('a payment voucher entered by keyboard alone is stored balanced and listed', async () => {
  const before = (await core(page, 'getVouchers')).length;
  await chip('Payment').focus();
  await page.keyboard.press('Enter');
  await editor().waitFor();
  assert.equal(await page.getByRole('heading', { name: 'New Payment Voucher' }).count(), 1);
  assert.equal(await focused(), 'Type', 'the editor opens on its first field');
  for (let i = 0; i < 12 && (await focused()) !== 'Amount for entry 1'; i++) await page.keyboard.press('Tab');
  assert.equal(await focused(), 'Amount for entry 1');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('500');
  // The Cash A/c credit row follows, read-only, and the totals balance.
  assert.equal(await page.getByLabel('Amount for entry 2').inputValue(), '500.00');
  assert.equal(await page.getByLabel('Amount for entry 2').getAttribute('readonly'), '');
  assert.equal(await page.getByTestId('voucher-balance').innerText(), '✓ Balanced');
  await page.keyboard.press('Enter');  // moves past the read-only row to the narration
  assert.equal(await page.evaluate(() => document.activeElement.tagName), 'TEXTAREA');
  await page.keyboard.type('Rent for March');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'Save Voucher');
  await page.keyboard.press('Enter');
  await editor().waitFor({ state: 'detached' });

  const vouchers = await core(page, 'getVouchers');
  assert.equal(vouchers.length, before + 1);
  const [payment] = vouchers;
  assert.equal(payment.type, 'payment');
  assert.equal(payment.source, 'manual');
  assert.equal(payment.narration, 'Rent for March');
  assert.deepEqual(payment.entries.map((e) => [e.type, e.ledger_id, e.amount]),
    [['debit', 'led-creditors-default', 500], ['credit', 'led-cash', 500]]);
  assert.match(payment.number, /^PMT-\d{8}-0001$/);
  await card(payment.number).waitFor();
  assert.match(await page.locator('.acc-screen__sub').innerText(), new RegExp(`^${vouchers.length} entries`));
  assert.match(await card(payment.number).innerText(), /Payment[\s\S]*₹500\.00[\s\S]*Rent for March/);
});

test('a POS voucher opens for editing with its badge and keeps its source when saved', async () => {
  const pos = (await core(page, 'getVouchers')).find((v) => v.source === 'pos');
  await page.getByLabel('Search vouchers').fill(pos.number);
  await expand(pos.number);
  assert.match(await card(pos.number).locator('.vch-detail').innerText(), /Dr\s+Cash A\/c\s+₹300\.00/);
  await card(pos.number).getByRole('button', { name: 'Edit' }).click();
  await editor().waitFor();
  assert.equal(await page.getByRole('heading', { name: 'Edit Sales Voucher' }).count(), 1);
  assert.equal(await editor().getByTestId('pos-auto-posted').innerText(), 'POS auto-posted');
  assert.equal(await editor().getByLabel('Type', { exact: true }).isDisabled(), true);
  assert.equal(await editor().getByText('Auto-balance with Cash').count(), 1);
  assert.equal(await editor().getByRole('checkbox').isChecked(), false);
  await editor().getByLabel('Voucher #').fill('');
  await editor().getByLabel('Amount for entry 1').fill('320');
  await editor().getByLabel('Amount for entry 2').fill('320');
  await editor().getByRole('button', { name: 'Save Voucher' }).click();
  await editor().waitFor({ state: 'detached' });
  const after = (await core(page, 'getVouchers')).find((v) => v.id === pos.id);
  assert.equal(after.number, pos.number, 'an empty number keeps the old one');
  assert.equal(after.source, 'pos');
  assert.equal(after.source_ref, 'tx-vouchers-1');
  assert.deepEqual(after.entries.map((e) => e.amount), [320, 320]);
  await page.getByLabel('Search vouchers').fill('');
});

test('delete: the POS-linked notice never deletes; a manual voucher asks first', async () => {
  const vouchers = await core(page, 'getVouchers');
  const pos = vouchers.find((v) => v.source === 'pos');
  const manual = vouchers.find((v) => v.source === 'manual');

  await expand(pos.number);
  await card(pos.number).getByRole('button', { name: 'Delete' }).click();
  const notice = page.getByRole('dialog', { name: 'POS-linked voucher' });
  await notice.waitFor();
  assert.match(await notice.innerText(), new RegExp(`${pos.number} was posted automatically from the POS`));
  await notice.getByRole('button', { name: 'Got it' }).click();
  await notice.waitFor({ state: 'detached' });
  await card(pos.number).getByRole('button', { name: 'Delete' }).click();
  await notice.getByRole('button', { name: 'Close', exact: true }).first().click();
  assert.equal((await core(page, 'getVouchers')).length, vouchers.length);

  await expand(manual.number);
  await card(manual.number).getByRole('button', { name: 'Delete' }).click();
  const confirm = page.getByRole('dialog', { name: 'Delete voucher?' });
  assert.equal(await confirm.locator('p').innerText(),
    `This will permanently delete ${manual.number} (PAYMENT) and remove it from all reports. This cannot be undone.`);
  await page.keyboard.press('Escape');  // closes the confirmation only
  await confirm.waitFor({ state: 'detached' });
  assert.equal((await core(page, 'getVouchers')).length, vouchers.length);
  await card(manual.number).getByRole('button', { name: 'Delete' }).click();
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await card(manual.number).waitFor({ state: 'detached' });
  assert.equal((await core(page, 'getVouchers')).length, vouchers.length - 1);
  assert.deepEqual(alerts, []);
});

test('refused saves stay in the editor with the rows as entered', async () => {
  await chip('Journal').click();
  await editor().waitFor();
  const ledger = (n) => editor().getByLabel(`Ledger for entry ${n}`);
  await ledger(1).selectOption({ label: 'Purchase A/c' });
  await ledger(2).selectOption({ label: 'Stock-in-Hand' });
  await editor().getByRole('checkbox').uncheck();
  await editor().getByLabel('Amount for entry 1').fill('60');
  await editor().getByLabel('Amount for entry 2').fill('40');
  await editor().getByRole('button', { name: 'Save Voucher' }).click();
  assert.equal(await editor().getByRole('alert').innerText(), 'Debit (100.00) ≠ Credit (0.00)');

  // Storage refuses the write: the editor says so, keeps the rows, and the list is unchanged.
  const count = (await core(page, 'getVouchers')).length;
  await editor().getByLabel('Side for entry 2').selectOption('credit');
  await editor().getByLabel('Amount for entry 2').fill('60');
  await page.evaluate(() => {
    window.__setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === 'qv_acc_vouchers') throw new DOMException('full', 'QuotaExceededError');
      return window.__setItem.call(this, key, value);
    };
  });
  await editor().getByRole('button', { name: 'Save Voucher' }).click();
  await page.evaluate(() => { Storage.prototype.setItem = window.__setItem; });
  assert.equal(await editor().getByRole('alert').innerText(),
    'The voucher could not be saved: storage is full or unavailable. Nothing was changed.');
  assert.equal(await editor().getByLabel('Amount for entry 1').inputValue(), '60');
  assert.equal((await core(page, 'getVouchers')).length, count);
  assert.equal(await page.locator('[data-testid="voucher-card"]').count(), count);
  // Saved once storage takes it again.
  await editor().getByRole('button', { name: 'Save Voucher' }).click();
  await editor().waitFor({ state: 'detached' });
  assert.equal((await core(page, 'getVouchers')).length, count + 1);
});

test('exports of the filtered list read back: CSV, Excel, PDF and the printed register', async () => {
  await page.getByLabel('Search vouchers').fill('cash');
  const shown = await page.locator('[data-testid="voucher-card"]').count();
  assert.ok(shown >= 1);

  const csv = await download(() => page.getByRole('button', { name: 'CSV' }).click());
  assert.equal(csv.name, `vouchers-${today()}.csv`);
  const text = readFileSync(csv.path, 'utf8');
  assert.equal(text.charCodeAt(0), 0xfeff);
  const { data, errors: parseErrors } = Papa.parse(text.slice(1), { header: true });
  assert.deepEqual(parseErrors, []);
  assert.deepEqual(Object.keys(data[0]), ['Voucher #', 'Type', 'Date', 'Source', 'Ledger', 'Side', 'Amount', 'Narration']);
  const posRows = data.filter((r) => r.Source === 'pos' && r.Type === 'sales');
  assert.deepEqual(posRows.map((r) => [r.Ledger, r.Side, r.Amount]), [['Cash A/c', 'Dr', '320'], ['Sales A/c', 'Cr', '320']]);
  assert.equal(posRows[0].Narration, 'POS 20260110-INV-0007 — Asha Rao');

  const xlsx = await download(() => page.getByRole('button', { name: 'Excel' }).click());
  assert.equal(xlsx.name, `vouchers-${today()}.xlsx`);
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(xlsx.path);
  assert.deepEqual(book.worksheets.map((s) => s.name), ['Vouchers', 'Entries']);
  const sheet = book.getWorksheet('Vouchers');
  assert.deepEqual(sheet.getRow(1).values.slice(1),
    ['Voucher #', 'Type', 'Date', 'Source', 'Source Ref', 'Narration', 'Total Debit']);
  assert.equal(sheet.rowCount, shown + 1);
  const posRow = sheet.getRows(2, shown).find((r) => r.getCell(4).value === 'pos');
  assert.equal(posRow.getCell(5).value, 'tx-vouchers-1');
  assert.equal(posRow.getCell(7).value, 320);
  assert.equal(book.getWorksheet('Entries').getRow(1).getCell(6).value, 'Amount');

  const pdf = await download(() => page.getByRole('button', { name: 'PDF' }).click());
  assert.equal(pdf.name, `vouchers-${today()}.pdf`);
  const register = readPdf(pdf.path, 'vouchers-register');
  assert.match(register, /Vouchers Register/);
  assert.match(register, new RegExp(`${shown} vouchers · Generated: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d`));
  assert.match(register, /SALES\s+\S+INV-0007[\s\S]*Rs\.320\.00/);
  assert.match(register, /Dr\s+Cash A\/c\s+Rs\.320\.00/);
  assert.match(register, /Narration: POS 20260110-INV-0007 \? Asha Rao/);

  const printedRegister = await printed(() => page.getByRole('button', { name: 'Print', exact: true }).first().click());
  const printedPath = artifactPath('vouchers-register-print.pdf');
  writeFileSync(printedPath, printedRegister);
  assert.match(readPdf(printedPath, 'vouchers-register-print'), /Vouchers Register/);
  await page.getByLabel('Search vouchers').fill('');
});

test('a single voucher prints on one A4 page with its title, totals and wrapped narration', async () => {
  await chip('Customer Return').click();
  await editor().waitFor();
  await editor().getByLabel('Amount for entry 1').fill('75.5');
  const long = 'Refund issued to customer for a cracked mug returned at the counter on the same day, ' +
    'with the receipt checked and the stock written off by the manager on duty ₹';
  await editor().getByLabel('Narration').fill(long);
  await editor().getByRole('button', { name: 'Save Voucher' }).click();
  await editor().waitFor({ state: 'detached' });
  const [refund] = await core(page, 'getVouchers');
  await expand(refund.number);
  const bytes = await printed(() => card(refund.number).getByRole('button', { name: 'Print' }).click());
  const path = artifactPath('voucher-single.pdf');
  writeFileSync(path, bytes);
  const text = readPdf(path, 'voucher-single');
  assert.match(text, /CUSTOMER RETURN/);
  assert.match(text, new RegExp(`Voucher No: ${refund.number}\\s+Date: ${refund.date}`));
  assert.match(text, /Particulars\s+Debit\s+Credit/);
  assert.match(text, /Dr\s+Sales Return A\/c\s+Rs\.75\.50/);
  assert.match(text, /Cr\s+Cash A\/c\s+Rs\.75\.50/);
  assert.match(text, /TOTAL\s+Rs\.75\.50\s+Rs\.75\.50/);
  assert.match(text, /Narration:\s+Refund issued[^\n]*\n\s*\S[\s\S]*manager on duty Rs\./);
  assert.match(text, /Authorized Signature/);
  assert.match(execFileSync('pdfinfo', [path]).toString(), /Pages:\s+1\b/);
  await page.screenshot({ path: artifactPath('vouchers-screen.png') });
  assert.deepEqual(errors, []);
});
