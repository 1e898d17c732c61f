// A product, a customer and a narration holding HTML, script and spreadsheet-formula text:
// every screen built so far, every printed document and every export shows them as the plain
// text they are. Nothing runs (no element of the page carries an event-handler attribute, the
// canary `window.__xss` stays unset), the text is visible as typed, and CSV cells that a
// spreadsheet would run as a formula are written with the guarding apostrophe.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openApp, tempDir } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';
import { openPos, core, tile, fillCustomer, transactions } from '../lib/pos.mjs';

const require = createRequire(join(repoRoot, 'web', 'package.json'));
const ExcelJS = require('exceljs');

const PRODUCT = '<img src=x onerror="window.__xss=1">Tea =HYPERLINK("http://evil.example","win")';
const CUSTOMER = '<script>window.__xss=2</script>@SUM(A1) Ravi';
const NARRATION = '</textarea><svg onload="window.__xss=3">-2+3 deliver';
const SEED = {
  products: [{ name: PRODUCT, sku: '=SKU()', price: 80, icon: '☕', description: '<i onmouseover="window.__xss=4">hover</i>' }],
  services: [{ name: '+cmd|calc', sku: '', price: 30, icon: '🛵', description: '' }],
};

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

/** Nothing injected ran or was built as markup, in the page and every frame inside it. */
async function assertInert(page, where) {
  const found = await page.evaluate(() => {
    const bad = [];
    const scan = (doc) => {
      for (const el of doc.querySelectorAll('*')) {
        for (const a of el.attributes) if (/^on/i.test(a.name)) bad.push(`${el.tagName} ${a.name}`);
        if (el.tagName === 'IFRAME' && el.contentDocument) scan(el.contentDocument);
      }
      if (doc.defaultView?.__xss !== undefined) bad.push(`__xss=${doc.defaultView.__xss}`);
    };
    scan(document);
    return bad;
  });
  assert.deepEqual(found, [], where);
}

async function download(page, click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = join(tempDir('qv-hostile-'), file.suggestedFilename());
  await file.saveAs(path);
  return path;
}

/** No CSV cell starts a formula: every cell that begins with = + - @ carries the apostrophe. */
function assertNoFormulaCells(csv, where) {
  const cells = csv.replace(/^\uFEFF/, '').split(/\r\n/).flatMap((row) => row.split(','))
    .map((cell) => cell.replace(/^"/, ''));
  const live = cells.filter((cell) => /^[=+@]/.test(cell) || /^-[^0-9]/.test(cell));
  assert.deepEqual(live, [], where);
}

test('hostile names and notes are plain text on the POS screen, its lists, documents and exports', async () => {
  const pos = await openPos(app, { seed: SEED });
  const { page } = pos;
  await pos.context.addInitScript(() => { delete window.showSaveFilePicker; });
  try {
    await page.reload();
    await page.waitForSelector('.pos-screen');
    assert.ok((await page.locator('.pos-catalogue').innerText()).includes(PRODUCT));
    await assertInert(page, 'catalogue');

    await tile(page, 'Tea =HYPERLINK').click();
    await tile(page, '+cmd|calc').click();
    await fillCustomer(page, { phone: '9876543210', name: CUSTOMER, address: '<u>MG</u> Road' });
    await page.getByLabel('Narration').fill(NARRATION);
    assert.ok((await page.locator('.pos-lines').innerText()).includes(PRODUCT));
    await assertInert(page, 'cart');
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Preview & Print' }).click();
    const [sale] = await transactions(page);
    assert.equal(sale.customer.name, CUSTOMER);
    assert.equal(sale.notes, NARRATION);
    const preview = page.getByRole('dialog', { name: `Invoice — ${sale.invoice_number}` });
    await preview.waitFor();
    const frame = page.frameLocator('.qv-print__frame');
    for (const paper of ['thermal', 'A5', 'A4']) {
      await preview.locator(`[data-paper="${paper}"]`).click();
      await frame.locator('body').waitFor();
      const text = await frame.locator('body').innerText();
      for (const shown of [PRODUCT, CUSTOMER, NARRATION]) assert.ok(text.includes(shown), `${paper} shows ${shown}`);
      await assertInert(page, `invoice on ${paper}`);
    }
    await preview.getByRole('button', { name: /Close/ }).first().click();

    // Suggestions of the customer directory while a phone is typed.
    await fillCustomer(page, { phone: '98765' });
    await page.waitForTimeout(300);
    await assertInert(page, 'customer suggestions');

    // A booking from the same text, its list and its document.
    await tile(page, 'Tea =HYPERLINK').click();
    await fillCustomer(page, { phone: '9876543210', name: CUSTOMER });
    await page.getByTitle('Save current cart as booking').click();
    const dialog = page.getByRole('dialog', { name: 'Save as Booking' });
    await dialog.getByPlaceholder('e.g. Table 5, John Doe, Pending payment').fill('<h1>Big</h1>=1+1');
    await dialog.getByRole('button', { name: 'Save', exact: true }).click();
    await page.getByRole('button', { name: /^Bookings/ }).click();
    const bookingsList = page.getByRole('dialog', { name: 'Saved Bookings' });
    await bookingsList.waitFor();
    assert.ok((await bookingsList.innerText()).includes('<h1>Big</h1>=1+1'));
    await assertInert(page, 'bookings list');
    const bookingsCsv = readFileSync(await download(page, () => bookingsList.getByRole('button', { name: 'CSV' }).click()), 'utf8');
    assert.ok(bookingsCsv.includes("'=1+1") || bookingsCsv.includes("'<h1>") || bookingsCsv.includes('<h1>Big</h1>'));
    assertNoFormulaCells(bookingsCsv, 'bookings CSV');
    await page.keyboard.press('Escape');

    // History, the sale's detail and the exports.
    await page.getByRole('button', { name: /^History/ }).click();
    const history = page.getByRole('dialog', { name: 'Transaction History' });
    await history.waitFor();
    assert.ok((await history.innerText()).includes(CUSTOMER));
    await history.locator('.qv-card').first().click();
    const detail = page.getByRole('dialog', { name: `Invoice ${sale.invoice_number}` });
    const detailText = await detail.innerText();
    for (const shown of [PRODUCT, CUSTOMER]) assert.ok(detailText.includes(shown), `detail shows ${shown}`);
    await assertInert(page, 'sale detail');
    await detail.getByRole('button', { name: 'Close', exact: true }).click();

    const csv = readFileSync(await download(page, () => history.getByRole('button', { name: 'CSV' }).click()), 'utf8');
    assert.ok(csv.includes(`"'<script>window.__xss=2</script>@SUM(A1) Ravi"`) || csv.includes("'@") || csv.includes(CUSTOMER));
    assert.ok(csv.includes(NARRATION.replace(/"/g, '""')) || csv.includes(`'${NARRATION}`.replace(/"/g, '""')));
    assertNoFormulaCells(csv, 'transactions CSV');
    const xlsxPath = await download(page, () => history.getByRole('button', { name: 'Excel' }).click());
    const book = new ExcelJS.Workbook();
    await book.xlsx.readFile(xlsxPath);
    const cells = [];
    book.eachSheet((sheet) => sheet.eachRow((row) => row.eachCell((cell) => cells.push(cell))));
    assert.ok(cells.some((c) => c.value === CUSTOMER), 'the customer is a text cell');
    assert.ok(cells.some((c) => c.value === PRODUCT), 'the product is a text cell');
    assert.deepEqual(cells.filter((c) => c.type === ExcelJS.ValueType.Formula).map((c) => c.address), []);
    assert.deepEqual(pos.errors, []);
    assert.deepEqual(pos.alerts, []);
  } finally {
    await pos.close();
  }
});

test('hostile names are plain text in every section of the Accounts area and its exports', async () => {
  const pos = await openPos(app, { seed: SEED });
  const { page } = pos;
  await pos.context.addInitScript(() => { delete window.showSaveFilePicker; });
  try {
    // A sale (posted to the book) with the hostile customer and narration.
    await tile(page, 'Tea =HYPERLINK').click();
    await fillCustomer(page, { phone: '9876543210', name: CUSTOMER });
    await page.getByLabel('Narration').fill(NARRATION);
    await page.keyboard.press('F2');
    await page.getByRole('dialog', { name: 'Invoice Saved' }).waitFor();

    await page.goto(`${app.origin}/accounts/`);
    await page.getByTestId('accounts-area').waitFor();
    const sections = await page.locator('.acc-panel button').allInnerTexts();
    assert.ok(sections.length > 3, sections.join('|'));
    for (const section of sections) {
      await page.locator('.acc-panel').getByRole('button', { name: section.trim(), exact: true }).click();
      await page.waitForTimeout(200);
      await assertInert(page, `Accounts: ${section.trim()}`);
    }
    await page.locator('.acc-panel').getByRole('button', { name: 'Products', exact: true }).click();
    await page.waitForTimeout(300);
    assert.ok((await page.locator('body').innerText()).includes(PRODUCT));
    const exportButton = page.getByRole('button', { name: 'Export CSV' });
    if (await exportButton.count()) {
      const csv = readFileSync(await download(page, () => exportButton.first().click()), 'utf8');
      assert.ok(csv.includes(`"${PRODUCT.replace(/"/g, '""')}"`), csv);
      assert.ok(csv.includes("\r\n'=SKU(),"), csv);
      assertNoFormulaCells(csv, 'catalogue CSV');
    }
    assert.deepEqual(pos.errors, []);
    assert.deepEqual(pos.alerts, []);
  } finally {
    await pos.close();
  }
});
