// The six statement screens of the Accounts area on a small book built through the catalogue
// (a product with opening stock) and three POS sales: figures, balanced states, the customer
// breakdown, a period switch, and every export read back (PDF text, XLSX cells, PNG pages).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { openApp, artifactPath, settledText } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';
import { core, posReady, tile, fillCustomer } from '../lib/pos.mjs';

const ExcelJS = createRequire(join(repoRoot, 'web', 'package.json'))('exceljs');

let app;
let page;
let context;
const problems = [];
before(async () => {
  app = await openApp();
  context = await app.browser.newContext({ viewport: { width: 1400, height: 900 }, acceptDownloads: true });
  await context.addInitScript(() => { delete window.showSaveFilePicker; });
  page = await context.newPage();
  page.on('pageerror', (e) => problems.push(e.message));
  await buildBook();
});
after(async () => { await app?.done(); });

async function openSection(label) {
  if (!page.url().endsWith('/accounts/')) {
    await page.goto(`${app.origin}/accounts/`);
    await page.getByTestId('accounts-area').waitFor();
  }
  await page.locator('.acc-panel').getByRole('button', { name: label, exact: true }).click();
  await page.getByTestId('statement-computing').waitFor({ state: 'detached' });
}

/** Catalogue: Masala Tea with 10 in stock at cost 12.50; POS: 2 + 4 + 1 teas at 25. */
async function buildBook() {
  await page.goto(`${app.origin}/accounts/`);
  await page.getByTestId('accounts-area').waitFor();
  await page.locator('.acc-panel').getByRole('button', { name: 'Products', exact: true }).click();
  await page.getByRole('button', { name: 'Add Product' }).click();
  const dialog = page.getByTestId('catalogue-dialog');
  await dialog.getByPlaceholder('Product name').fill('Masala Tea');
  await dialog.getByLabel('Selling Price *').fill('25');
  await dialog.getByLabel('Track stock & finance').check();
  await dialog.getByLabel('Opening Qty *').fill('10');
  await dialog.getByLabel('Cost Price *').fill('12.5');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await page.getByTestId('catalogue-row').waitFor();

  await page.goto(`${app.origin}/pos/`);
  await posReady(page);
  const sell = async (count, mode, phone, name) => {
    for (let i = 0; i < count; i++) await tile(page, 'Masala Tea').click();
    if (mode !== 'Cash') await page.getByRole('button', { name: mode }).click();
    await page.getByLabel('Amount received in ₹').fill(String(count * 25));
    await fillCustomer(page, { phone, name });
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
  };
  await sell(2, 'Cash', '9876543210', 'Asha');
  await sell(4, 'UPI', '9876500000', 'ASHA');
  await sell(1, 'Cash', '9000000001', 'Ravi');
  assert.equal((await core(page, 'getTransactions')).length, 3);
}

async function downloadOf(click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: download.suggestedFilename(), bytes: await readFile(await download.path()) };
}

/** The PDF's text (layout kept); its first page rendered under build/artifacts/. */
async function pdfText({ name, bytes }) {
  const file = artifactPath(`statement-${name}`);
  await writeFile(file, bytes);
  execFileSync('pdftoppm', ['-png', '-r', '70', '-f', '1', '-l', '1', '-singlefile', file, file.replace(/\.pdf$/, '')]);
  return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
}

async function xlsxSheets({ bytes }) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes);
  return book.worksheets.map((sheet) => {
    const rows = [];
    sheet.eachRow({ includeEmpty: true }, (row, n) => { rows[n - 1] = row.values.slice(1); });
    return { name: sheet.name, rows: Array.from(rows, (r) => r ?? []) };
  });
}

const preset = (name) => page.getByTestId('period-picker').getByRole('button', { name, exact: true });
const button = (name) => page.getByTestId('statement-exports').getByRole('button', { name, exact: true });

const today = () => core(page, 'todayLocalDate');
const fyLabel = async () => `${(await core(page, 'getCurrentFiscalYear')).from} to ${await today()}`;
const slug = (label) => label.toLowerCase().replace(/\s+/g, '-');

test('Day Book: vouchers by date, type filter, entries, period switch and its exports', async () => {
  await openSection('Day Book');
  const screen = page.getByTestId('statement-day-book');
  // Opening stock journal + 3 sales + 3 cost-of-goods journals.
  assert.equal(await screen.getByTestId('statement-line').textContent(), '7 vouchers · total turnover ₹387.50');
  assert.deepEqual(await page.getByTestId('period-picker').getByRole('button').allTextContents(),
    ['FY', 'Quarter', 'Month', 'CY', 'All', 'Custom']);
  assert.equal(await preset('FY').getAttribute('aria-pressed'), 'true');

  await page.getByLabel('Voucher type').selectOption('sales');
  const salesLine = '3 vouchers · total turnover ₹175.00';
  assert.equal(await settledText(screen.getByTestId('statement-line'), salesLine), salesLine);
  const first = screen.getByTestId('day-book-voucher').first();
  assert.match(await first.textContent(), /sales.*Ravi.*POS₹25\.00/);
  await first.locator('.st-voucher__row').click();
  assert.match(await first.locator('.st-entries').innerText(), /Dr\s+Cash A\/c\s+₹25\.00\s+Cr\s+Sales A\/c\s+₹25\.00/);
  await page.screenshot({ path: artifactPath('statement-day-book.png') });

  const label = await fyLabel();
  const pdf = await downloadOf(() => button('PDF').click());
  assert.equal(pdf.name, `day-book-${slug(label)}.pdf`);
  const text = await pdfText(pdf);
  assert.match(text, /Day Book/);
  assert.match(text, new RegExp(`Period: ${label}\\s+\\|\\s+3 vouchers\\s+\\|\\s+Generated: `));
  assert.match(text, /SALES\s+POS-\S+\s+Rs\.25\.00/);
  assert.match(text, /Dr Cash A\/c\s+Rs\.25\.00/);
  assert.match(text, /POS \S+ \? Ravi/);  // the dash is outside Latin-1

  const xlsx = await downloadOf(() => button('Excel').click());
  assert.equal(xlsx.name, `day-book-${slug(label)}.xlsx`);
  const [sheet] = await xlsxSheets(xlsx);
  assert.equal(sheet.name, 'Day Book');
  assert.deepEqual(sheet.rows.slice(0, 4), [['Day Book'], [`Period: ${label}`], [],
    ['Date', 'Type', 'Voucher #', 'Side', 'Ledger', 'Amount', 'Narration']]);
  assert.equal(sheet.rows.length, 4 + 6);  // two entries for each of the three sales
  assert.deepEqual(sheet.rows[4].slice(1, 6).map(String), ['sales', sheet.rows[4][2], 'Dr', 'Cash A/c', '25']);

  // "All" gives the slug all-time; an empty period says so and offers no exports.
  await preset('All').click();
  await page.getByTestId('statement-computing').waitFor({ state: 'detached' });
  const all = await downloadOf(() => button('PDF').click());
  assert.equal(all.name, 'day-book-all-time.pdf');
  await preset('Custom').click();
  // Dates are typed the shop's way, DD/MM/YYYY; one that does not exist is marked and not taken.
  await page.getByLabel('Range start date').fill('01/01/2001');
  await page.getByLabel('Range end date').fill('31/02/2001');
  assert.equal(await page.getByLabel('Range end date').getAttribute('aria-invalid'), 'true');
  await page.getByLabel('Range end date').fill('31/12/2001');
  assert.equal(await page.getByLabel('Range end date').getAttribute('aria-invalid'), 'false');
  await page.getByTestId('statement-computing').waitFor({ state: 'detached' });
  await screen.getByText('No vouchers in this period.').waitFor();
  assert.equal(await page.getByTestId('statement-exports').count(), 0);
  // The custom dates survive a trip to another preset.
  await preset('Month').click();
  await preset('Custom').click();
  assert.equal(await page.getByLabel('Range start date').inputValue(), '01/01/2001');
});

test('Ledger Statement: running balance, totals, exports with the ledger in the file and sheet names', async () => {
  await openSection('Ledger Statement');
  const screen = page.getByTestId('statement-ledger-stmt');
  assert.equal(await screen.getByTestId('statement-line').textContent(), 'T-account view with running balance');
  assert.equal(await page.getByLabel('Ledger', { exact: true }).inputValue(), 'led-cash');
  assert.match(await screen.getByTestId('ledger-summary').innerText(), /Cash A\/c[\s\S]*Cash-in-Hand[\s\S]*₹75\.00 Dr/);
  const rows = await screen.getByTestId('ledger-table').locator('tbody tr').allInnerTexts();
  assert.equal(rows.length, 2);
  assert.match(rows[0], /POS-\S+\s+POS \S+ — Asha\s+₹50\.00\s+₹50\.00 Dr/);
  assert.match(rows[1], /₹25\.00\s+₹75\.00 Dr/);
  assert.match(await screen.locator('tfoot').innerText(), /TOTALS →\s+₹75\.00\s+₹0\.00/);

  await page.getByLabel('Ledger', { exact: true }).selectOption({ label: 'Stock-in-Hand' });
  assert.match(await settledText(screen.getByTestId('closing-balance'), /₹37\.50 Dr/), /₹37\.50 Dr/);
  const pdf = await downloadOf(() => button('PDF').click());
  assert.equal(pdf.name, 'ledger-stock-in-hand.pdf');
  const text = await pdfText(pdf);
  assert.match(text, /Ledger: Stock-in-Hand/);
  assert.match(text, /Group: Stock-in-Hand · Period: /);
  assert.match(text, /Date\s+Voucher\s+Particulars\s+Debit\s+Credit/);
  assert.match(text, /TOTALS\s+Rs\.125\.00\s+Rs\.87\.50/);
  assert.match(text, /Closing Balance: Rs\.37\.50 Dr/);

  const xlsx = await downloadOf(() => button('Excel').click());
  assert.equal(xlsx.name, 'ledger-stock-in-hand.xlsx');
  const [sheet] = await xlsxSheets(xlsx);
  assert.equal(sheet.name, 'Stock-in-Hand');
  assert.deepEqual(sheet.rows.slice(0, 5), [['Ledger: Stock-in-Hand'], ['Group: Stock-in-Hand'],
    [`Period: ${await fyLabel()}`], [], ['Date', 'Voucher', 'Type', 'Particulars', 'Debit', 'Credit', 'Running Balance']]);
  assert.deepEqual(sheet.rows.at(-2), ['', '', '', 'TOTALS', 125, 87.5, '']);
  assert.deepEqual(sheet.rows.at(-1), ['', '', '', 'Closing', 37.5, '', '']);
  await page.screenshot({ path: artifactPath('statement-ledger.png') });
});

test('Trial Balance: balanced totals by group, the customer breakdown and the exports', async () => {
  await openSection('Trial Balance');
  const screen = page.getByTestId('statement-trial-balance');
  assert.equal(await screen.getByTestId('statement-status').textContent(), '✓ Balanced');
  const table = screen.getByTestId('trial-balance-table');
  assert.match(await table.locator('tbody').innerText(),
    /Bank Accounts\s+₹100\.00\s+UPI \/ Bank A\/c\s+₹100\.00\s+Capital Account\s+₹125\.00/);
  assert.match(await screen.getByTestId('trial-balance-totals').innerText(), /TOTALS\s+₹300\.00\s+₹300\.00/);
  assert.match(await screen.getByTestId('trial-balance-totals').getAttribute('class'), /is-balanced/);

  // Sales A/c by customer: Asha and ASHA are one customer.
  await table.locator('tr[data-ledger="led-sales"]').click();
  const breakdown = screen.getByTestId('customer-breakdown');
  await breakdown.locator('tbody tr').first().waitFor();
  assert.deepEqual(await breakdown.locator('tbody tr').allInnerTexts(), ['Asha (2×)\t2\t\t₹150.00', 'Ravi\t1\t\t₹25.00']);
  assert.match(await breakdown.locator('tfoot').innerText(), /TOTAL\s+3\s+₹175\.00/);
  await page.screenshot({ path: artifactPath('statement-trial-balance.png') });
  await page.keyboard.press('Escape');
  await breakdown.waitFor({ state: 'detached' });

  const label = await fyLabel();
  const text = await pdfText(await downloadOf(() => button('PDF').click()));
  assert.match(text, /Trial Balance/);
  assert.match(text, new RegExp(`Period: ${label}`));
  assert.match(text, /Ledger\s+Group\s+Debit\s+Credit/);
  assert.match(text, /Capital Account\s+Owner's Capital A\/c\s+Rs\.125\.00/);
  assert.match(text, /TOTALS\s+Rs\.300\.00\s+Rs\.300\.00/);
  const xlsx = await downloadOf(() => button('Excel').click());
  assert.equal(xlsx.name, `trial-balance-${slug(label)}.xlsx`);
  const [sheet] = await xlsxSheets(xlsx);
  assert.equal(sheet.name, 'Trial Balance');
  assert.deepEqual(sheet.rows[3], ['Ledger', 'Group', 'Debit Total', 'Credit Total', 'Net Debit', 'Net Credit']);
  assert.deepEqual(sheet.rows.find((r) => r[0] === 'Sales A/c'), ['Sales A/c', 'Sales Accounts', 0, 175, 0, 175]);
  assert.deepEqual(sheet.rows.at(-1), ['TOTALS', '', '', '', 300, 300]);

  // A period without vouchers: nothing to show, nothing to export.
  await preset('Custom').click();
  await page.getByLabel('Range end date').fill('31/12/2001');
  await page.getByTestId('statement-computing').waitFor({ state: 'detached' });
  await screen.getByText('No balances in this period.').waitFor();
  assert.equal(await page.getByTestId('statement-exports').count(), 0);
});

test('Trading Account and Profit & Loss: panels, results, margins and exports', async () => {
  await openSection('Trading Account');
  let screen = page.getByTestId('statement-trading');
  assert.equal(await screen.getByTestId('statement-line').textContent(), 'Gross Profit: ₹87.50');
  assert.match(await screen.getByTestId('panel-expense').innerText(),
    /Dr — Cost \(Purchases \+ Direct Expenses\)\s+₹87\.50\s+Direct Expenses\s+₹87\.50\s+Cost of Goods Sold\s+₹87\.50/);
  assert.match(await screen.getByTestId('panel-income').innerText(), /Cr — Revenue \(Sales \+ Direct Incomes\)\s+₹175\.00/);
  const label = await fyLabel();
  assert.match(await screen.getByTestId('statement-summary').innerText(),
    new RegExp(`Gross Profit for ${label}\\s+₹87\\.50\\s+Revenue: ₹175\\.00\\s+Cost: ₹87\\.50\\s+GP Margin: 50\\.0%`));
  let pdf = await downloadOf(() => button('PDF').click());
  assert.equal(pdf.name, `trading-account-${slug(label)}.pdf`);
  let text = await pdfText(pdf);
  assert.match(text, /INCOME \(Sales \+ Direct Incomes\)\s+Rs\.175\.00/);
  assert.match(text, /EXPENSE \(Purchases \+ Direct Expenses\)\s+Rs\.87\.50/);
  assert.match(text, /GROSS PROFIT\s+Rs\.87\.50/);
  let [sheet] = await xlsxSheets(await downloadOf(() => button('Excel').click()));
  assert.equal(sheet.name, 'Trading Account');
  assert.deepEqual(sheet.rows[0], ['Trading Account']);
  assert.deepEqual(sheet.rows.at(-1), ['Gross Profit', '', '', 87.5]);

  await openSection('Profit & Loss');
  screen = page.getByTestId('statement-pl');
  assert.equal(await screen.getByTestId('statement-line').textContent(), 'Net Profit: ₹87.50');
  assert.match(await screen.getByTestId('panel-income').innerText(), /Income\s+₹175\.00\s+Sales Accounts\s+₹175\.00\s+Sales A\/c\s+₹175\.00/);
  assert.match(await screen.getByTestId('statement-summary').innerText(), /Margin: 50\.0%/);
  await screen.locator('[data-ledger="led-sales"]').click();
  await screen.getByTestId('customer-breakdown').locator('tbody tr').first().waitFor();
  assert.deepEqual(await screen.getByTestId('customer-breakdown').locator('tbody tr').allInnerTexts(),
    ['Asha (2×)\t2\t\t₹150.00', 'Ravi\t1\t\t₹25.00']);
  await screen.locator('[data-ledger="led-sales"]').click();  // clicking again closes it
  await screen.getByTestId('customer-breakdown').waitFor({ state: 'detached' });
  pdf = await downloadOf(() => button('PDF').click());
  assert.equal(pdf.name, `profit-loss-${slug(label)}.pdf`);
  text = await pdfText(pdf);
  assert.match(text, /Profit & Loss Statement/);
  assert.match(text, /INCOME\s+Rs\.175\.00\s+Sales Accounts\s+Rs\.175\.00\s+Sales A\/c\s+Rs\.175\.00/);
  assert.match(text, /NET PROFIT\s+Rs\.87\.50/);
  [sheet] = await xlsxSheets(await downloadOf(() => button('Excel').click()));
  assert.equal(sheet.name, 'P&L');
  assert.deepEqual(sheet.rows.slice(3, 6), [['Section', 'Group', 'Ledger', 'Amount'],
    ['Income', 'Sales Accounts', 'Sales A/c', 175], ['Income Total', '', '', 175]]);
  assert.deepEqual(sheet.rows.at(-1), ['Net Profit', '', '', 87.5]);
  await page.screenshot({ path: artifactPath('statement-profit-loss.png') });

  // An earlier period holds nothing.
  await preset('Custom').click();
  await page.getByLabel('Range end date').fill('31/12/2001');
  await page.getByTestId('statement-computing').waitFor({ state: 'detached' });
  assert.equal(await screen.getByTestId('panel-income').locator('.st-empty').textContent(), 'No income recorded yet.');
  assert.equal(await screen.getByTestId('panel-expense').locator('.st-empty').textContent(), 'No expenses recorded yet.');
});

test('Balance Sheet: sides, retained profit, the as-of date, exports and printing', async () => {
  await openSection('Balance Sheet');
  const screen = page.getByTestId('statement-balance-sheet');
  const asOf = await today();
  assert.equal(await page.getByLabel('Balance sheet as-of date').inputValue(), asOf.split('-').reverse().join('/'));
  assert.equal(await screen.getByTestId('statement-status').textContent(), '✓ Balanced');
  assert.match(await screen.getByTestId('panel-liabilities').innerText(),
    /Liabilities & Equity\s+₹212\.50\s+Equity\s+Capital Account\s+₹125\.00[\s\S]*Retained Profit\s+₹87\.50/i);
  assert.match(await screen.getByTestId('panel-assets').innerText(), /Assets\s+₹212\.50/);
  assert.match(await screen.getByTestId('balance-check').innerText(),
    /Books balance ✓\s+Assets: ₹212\.50\s+Liab \+ Equity \+ P&L: ₹212\.50/);
  await page.screenshot({ path: artifactPath('statement-balance-sheet.png') });

  const pdf = await downloadOf(() => button('PDF').click());
  assert.equal(pdf.name, `balance-sheet-${asOf}.pdf`);
  const text = await pdfText(pdf);
  assert.match(text, new RegExp(`As of ${asOf}`));
  assert.match(text, /Retained P&L\s+Rs\.87\.50/);
  assert.match(text, /Total Liabilities & Equity\s+Rs\.212\.50/);
  assert.match(text, /Total Assets\s+Rs\.212\.50/);
  const xlsx = await downloadOf(() => button('Excel').click());
  assert.equal(xlsx.name, `balance-sheet-${asOf}.xlsx`);
  const [sheet] = await xlsxSheets(xlsx);
  assert.deepEqual(sheet.rows.slice(-3), [[], ['TOTAL ASSETS', '', '', 212.5], ['TOTAL LIAB+EQ', '', '', 212.5]]);
  assert.ok(sheet.rows.some((r) => r[0] === 'Equity' && r[1] === 'Retained P&L' && r[3] === 87.5));

  // Print opens the document in a new window in a browser.
  const [popup] = await Promise.all([page.waitForEvent('popup'), button('Print').click()]);
  assert.match(popup.url(), /^blob:/);
  await popup.close();

  // Before the first voucher only opening balances count: an empty sheet that balances.
  await page.getByLabel('Balance sheet as-of date').fill('01/01/2001');
  await page.getByTestId('statement-computing').waitFor({ state: 'detached' });
  assert.equal(await screen.getByTestId('statement-status').textContent(), '✓ Balanced');
  assert.equal(await screen.getByTestId('panel-assets').locator('.st-empty').textContent(), 'No balances yet.');
  assert.match(await screen.getByTestId('retained').innerText(), /Retained Profit\s+₹0\.00/);
  assert.deepEqual(problems, []);
});

/** Runs `click`, which prints through a new window, and answers the printed PDF's text. */
async function printedText(click, name) {
  const [popup] = await Promise.all([page.waitForEvent('popup'), click()]);
  const url = popup.url();
  const base64 = await page.evaluate(async (u) => {
    const bytes = new Uint8Array(await (await fetch(u)).arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  }, url);
  await popup.close();
  return pdfText({ name, bytes: Buffer.from(base64, 'base64') });
}

test('Day Book and Ledger Statement: a manual voucher printed, edited and deleted in place; POS vouchers only get the notice', async () => {
  const date = await today();
  const manual = await core(page, 'addVoucher', { fields: {
    type: 'receipt', date, narration: 'Advance from Meera', source: 'manual',
    entries: [{ ledger_id: 'led-cash', amount: 40, type: 'debit' }, { ledger_id: 'led-debtors-default', amount: 40, type: 'credit' }],
  } });
  const count = (await core(page, 'getVouchers')).length;
  await openSection('Day Book');
  const screen = page.getByTestId('statement-day-book');
  const row = screen.locator(`[data-testid="day-book-voucher"][data-number="${manual.number}"]`);
  const withManual = '8 vouchers · total turnover ₹427.50';
  assert.equal(await settledText(screen.getByTestId('statement-line'), withManual), withManual);
  assert.deepEqual(await row.getByRole('button').evaluateAll((bs) => bs.slice(1).map((b) => b.title)),
    ['Print voucher', 'Edit voucher', 'Delete voucher']);

  const printed = await printedText(() => row.getByRole('button', { name: 'Print voucher' }).click(), 'day-book-voucher.pdf');
  assert.match(printed, new RegExp(`RECEIPT[\\s\\S]*Voucher No: ${manual.number}\\s+Date: ${date}`));
  assert.match(printed, /Dr\s+Cash A\/c\s+Rs\.40\.00/);

  // Edit: the editor opens on the stored voucher; the day book reads again after the save.
  await row.getByRole('button', { name: 'Edit voucher' }).click();
  const editor = page.getByRole('dialog', { name: 'Edit Receipt Voucher' });
  await editor.waitFor();
  await editor.getByLabel('Amount for entry 1').fill('45');
  await editor.getByLabel('Amount for entry 2').fill('45');
  await editor.getByRole('button', { name: 'Save Voucher' }).click();
  await editor.waitFor({ state: 'detached' });
  await screen.getByText('total turnover ₹432.50').waitFor();
  assert.match(await row.textContent(), /Advance from Meera₹45\.00/);
  await page.screenshot({ path: artifactPath('statement-day-book-actions.png') });

  // A POS voucher is never deleted: the notice names it and both buttons only close it.
  const pos = screen.locator('[data-testid="day-book-voucher"]').filter({ hasText: 'POS' }).first();
  const posNumber = await pos.getAttribute('data-number');
  await pos.getByRole('button', { name: 'Delete voucher' }).click();
  const notice = page.getByRole('dialog', { name: 'POS-linked voucher' });
  assert.match(await notice.innerText(), new RegExp(`${posNumber} was posted automatically from the POS`));
  await page.screenshot({ path: artifactPath('statement-day-book-pos-notice.png') });
  await notice.getByRole('button', { name: 'Got it' }).click();
  await notice.waitFor({ state: 'detached' });
  assert.equal((await core(page, 'getVouchers')).length, count);

  await row.getByRole('button', { name: 'Delete voucher' }).click();
  const confirm = page.getByRole('dialog', { name: 'Delete voucher?' });
  assert.equal(await confirm.locator('p').innerText(),
    `This will permanently delete ${manual.number} (RECEIPT). Trial Balance, P&L, and Balance Sheet will update immediately. This cannot be undone.`);
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await row.waitFor({ state: 'detached' });
  const withoutManual = '7 vouchers · total turnover ₹387.50';
  assert.equal(await settledText(screen.getByTestId('statement-line'), withoutManual), withoutManual);
  assert.equal((await core(page, 'getVouchers')).length, count - 1);

  // The Ledger Statement: edit and delete on each row (no print), its own delete message.
  const second = await core(page, 'addVoucher', { fields: {
    type: 'payment', date, narration: 'Tea leaves', source: 'manual',
    entries: [{ ledger_id: 'led-purchase', amount: 15, type: 'debit' }, { ledger_id: 'led-cash', amount: 15, type: 'credit' }],
  } });
  await openSection('Ledger Statement');
  const ledger = page.getByTestId('statement-ledger-stmt');
  const line = ledger.getByTestId('ledger-table').locator('tbody tr').filter({ hasText: second.number });
  assert.match(await line.innerText(), /Tea leaves\s+₹15\.00\s+₹60\.00 Dr/);
  assert.equal(await line.getByRole('button', { name: 'Print voucher' }).count(), 0);
  await line.getByRole('button', { name: 'Edit voucher' }).click();
  await page.getByRole('dialog', { name: 'Edit Payment Voucher' }).getByRole('button', { name: 'Cancel' }).click();
  await line.getByRole('button', { name: 'Delete voucher' }).click();
  assert.equal(await confirm.locator('p').innerText(),
    `This will permanently delete ${second.number} (PAYMENT). The ledger statement, Trial Balance, P&L, and Balance Sheet will update immediately. This cannot be undone.`);
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await line.waitFor({ state: 'detached' });
  assert.match(await ledger.getByTestId('closing-balance').textContent(), /₹75\.00 Dr/);
  assert.equal((await core(page, 'getVouchers')).length, count - 1);
  assert.deepEqual(problems, []);
});

test('Day Book: a long period is read a page ahead of what is revealed, in order, with the whole count', async () => {
  // 700 more vouchers over the year so far, dates in no particular stored order.
  const { from } = await core(page, 'getCurrentFiscalYear');
  const to = await today();
  await page.evaluate(({ from, to }) => {
    const start = Date.parse(from);
    const days = Math.max(1, Math.round((Date.parse(to) - start) / 86_400_000) + 1);
    for (let i = 0; i < 700; i++) {
      const date = new Date(start + ((i * 37) % days) * 86_400_000).toISOString().slice(0, 10);
      const answer = JSON.parse(window.quovaneCore.call('addVoucher', JSON.stringify({ fields: {
        type: i % 3 ? 'journal' : 'payment', date, narration: `Long ${i}`, source: 'manual',
        entries: [{ ledger_id: 'led-purchase', amount: 1 + i / 100, type: 'debit' },
          { ledger_id: 'led-cash', amount: 1 + i / 100, type: 'credit' }],
      } })));
      if (answer.ok === false) throw new Error(answer.reason);
    }
  }, { from, to });
  const whole = await core(page, 'dayBookView', { from, to, type: 'all' });
  assert.ok(whole.count > 700);
  const expected = whole.days.flatMap((day) => day.vouchers.map((v) => v.number));

  await openSection('Dashboard');
  await openSection('Day Book');
  const screen = page.getByTestId('statement-day-book');
  assert.ok((await screen.getByTestId('statement-line').innerText()).startsWith(`${whole.count} vouchers · total turnover`));
  const rows = screen.getByTestId('day-book-voucher');
  assert.ok(await rows.count() < whole.count);  // not all at once
  for (let tries = 0; (await rows.count()) < whole.count && tries < 100; tries++) {
    await rows.last().scrollIntoViewIfNeeded();
    await page.waitForTimeout(50);
  }
  assert.deepEqual(await rows.evaluateAll((all) => all.map((row) => row.dataset.number)), expected);
  assert.deepEqual(problems, []);
});
