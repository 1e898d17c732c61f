// The Reports view end to end: sales made at the counter on different days (the page's clock
// set for each), then read back in Overview, Products and Ledger for every period, the search,
// the six exports opened and checked, and the same view as the Accounts area's "Statistics".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';
import { openPos, posReady, core, tile, fillCustomer, transactions, SYMBOL } from '../lib/pos.mjs';

const require = createRequire(join(repoRoot, 'web', 'package.json'));
const ExcelJS = require('exceljs');

let app;
let pos;
// "Today" is Thursday 5 March 2026 in India; the sales fall on chosen days before it.
const TODAY = '2026-03-05T12:00:00+05:30';

before(async () => {
  app = await openApp();
  pos = await openPos(app, { timezoneId: 'Asia/Kolkata', acceptDownloads: true });
  await pos.context.addInitScript(() => { delete window.showSaveFilePicker; });
  const { page } = pos;
  await sell(page, '2026-01-20T15:00:00+05:30', [['Masala Tea', 2]], 'Cash', { phone: '9876543210', name: 'Ravi' });
  await sell(page, '2026-02-28T10:00:00+05:30', [['Paneer Roll', 1], ['Home Delivery', 1]], 'UPI',
    { phone: '9000000002', name: 'Asha', address: 'MG Road' });
  await sell(page, '2026-03-04T23:59:00+05:30', [['Brownie', 1]], 'Pay Later', { phone: '9876543210', name: 'Ravi' });
  // A walk-in: the counter that asks for no customer details.
  const settings = await core(page, 'getAppSettings');
  await core(page, 'saveAppSettings', { settings: { ...settings, show_customer_details: false } });
  await page.reload();
  await posReady(page);
  await sell(page, '2026-03-05T09:00:00+05:30', [['Masala Tea', 1], ['Samosa', 3]], 'Cash');
  assert.equal((await transactions(page)).length, 4);
  await page.clock.setFixedTime(new Date(TODAY));
});
after(async () => {
  await pos?.close();
  await app?.done();
});

/** One sale through the POS screen at the given moment. */
async function sell(page, at, items, mode, customer) {
  await page.clock.setFixedTime(new Date(at));
  for (const [name, quantity] of items) {
    if (quantity === 1) {
      await tile(page, name).click();
    } else {
      await tile(page, name).click({ button: 'right' });
      await page.getByLabel('Quantity to add').fill(String(quantity));
      await page.keyboard.press('Enter');
    }
  }
  if (mode === 'UPI') await page.getByRole('button', { name: 'UPI' }).click();
  if (mode === 'Pay Later') await page.getByRole('button', { name: 'Later' }).click();
  else await page.getByLabel(`Amount received in ${SYMBOL}`).fill('1000');
  if (customer) await fillCustomer(page, customer);
  await page.keyboard.press('F2');
  await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
}

async function openReports(page, path = '/reports/') {
  await page.goto(`${app.origin}${path}`);
  if (path.startsWith('/accounts')) {
    await page.locator('.acc-panel__item', { hasText: 'Statistics' }).click();
  }
  await page.getByTestId('reports-overview').waitFor();
}

const button = (page, name) => page.locator('.rp-bar').getByRole('button', { name, exact: true });

/** What Overview shows: the revenue card, the chart, the cards, the summary and the list. */
function overviewState(page) {
  return page.evaluate(() => {
    const text = (el) => el?.textContent.trim() ?? null;
    const root = document.querySelector('[data-testid="reports-overview"]');
    return {
      revenue: text(root.querySelector('[data-testid="overview-revenue"]')),
      invoices: text(root.querySelector('[data-testid="overview-invoices"]')),
      items: text(root.querySelector('[data-testid="overview-items"]')),
      bars: [...root.querySelectorAll('.rp-chart__col')].map((col) => {
        const bar = col.querySelector('.rp-chart__bar');
        return [text(col.querySelector('.rp-chart__label')), bar ? bar.getBoundingClientRect().height : 0];
      }),
      cards: [...root.querySelectorAll('.rp-figure')].map((c) => [...c.querySelectorAll('p')].map(text).join('|')),
      summary: [...root.querySelectorAll('.rp-summary > div')].map((r) => `${text(r.querySelector('dt'))}=${text(r.querySelector('dd'))}`),
      split: [...root.querySelectorAll('.rp-split__captions span')].map(text),
      listTitle: text(root.querySelector('[data-testid="invoice-list"] .rp-card__title')),
      invoices_listed: [...root.querySelectorAll('[data-testid="invoice-list"] .rp-row')].map((r) => r.dataset.invoice),
      empty: text(root.querySelector('.rp-empty')),
    };
  });
}

test('Overview shows each period\'s figures, bars and invoices', async () => {
  const { page } = pos;
  await openReports(page);
  const sales = await transactions(page);  // newest first
  const invoice = (i) => sales[i].invoice_number;

  // Week is the default: 28 Feb (UPI 120), 4 Mar 23:59 (Pay Later 60), 5 Mar (Cash 111).
  const week = await overviewState(page);
  assert.equal(week.revenue, '₹291.00');
  assert.equal(week.invoices, '3 invoices');
  assert.equal(week.items, '7 items sold');
  assert.deepEqual(week.bars, [['Fri', 0], ['Sat', 80], ['Sun', 0], ['Mon', 0], ['Tue', 0], ['Wed', 40], ['Thu', 74]]);
  assert.deepEqual(week.cards, ['Invoices|3|7 items', 'Revenue|₹291.00', 'Cash|₹111.00', 'UPI|₹120.00']);
  assert.deepEqual(week.summary, ['Invoices=3', 'Items Sold=7', 'Tax Collected=₹0.00', 'Cash Payments=₹111.00',
    'UPI Payments=₹120.00', 'Total Revenue=₹291.00']);
  assert.deepEqual(week.split, ['Cash 38%', 'UPI 41%']);
  assert.equal(week.listTitle, 'Recent Invoices');
  assert.deepEqual(week.invoices_listed, [invoice(0), invoice(1), invoice(2)]);

  await button(page, 'Today').click();
  const today = await overviewState(page);
  assert.equal(today.revenue, '₹111.00');
  assert.equal(today.invoices, '1 invoice');
  assert.equal(today.items, '4 items sold');
  assert.deepEqual(today.bars, [['Thu', 80]]);
  assert.deepEqual(today.split, ['Cash 100%', 'UPI 0%']);

  // The 5th of the month: 30 bars, the first 25 empty; 23:59 yesterday is in the month.
  await button(page, 'Month').click();
  const month = await overviewState(page);
  assert.equal(month.revenue, '₹171.00');
  assert.equal(month.bars.length, 30);
  assert.deepEqual(month.bars.slice(0, 25).map(([, h]) => h), Array(25).fill(0));
  assert.deepEqual(month.bars.slice(25), [['01', 0], ['02', 0], ['03', 0], ['04', 43], ['05', 80]]);

  await button(page, 'Year').click();
  const year = await overviewState(page);
  assert.equal(year.revenue, '₹441.00');
  assert.deepEqual(year.bars.slice(0, 4), [['Jan', 70], ['Feb', 56], ['Mar', 80], ['Apr', 0]]);
  assert.deepEqual(year.cards, ['Invoices|4|9 items', 'Revenue|₹441.00', 'Cash|₹261.00', 'UPI|₹120.00']);

  // A row opens to its customer and items.
  await page.locator(`.rp-row[data-invoice="${invoice(2)}"] .rp-row__head`).click();
  const detail = await page.locator(`.rp-row[data-invoice="${invoice(2)}"] .rp-row__detail`).innerText();
  assert.match(detail, /Asha\s+9000000002\s+MG Road/);
  assert.match(detail, /🌯 Paneer Roll\s+ROLL-1\s+1\s+₹90\.00\s+₹90\.00/);
  assert.match(detail, /Total\s+₹120\.00/);

  // The search narrows the list (a SKU of one line is enough), never the figures.
  await page.getByLabel('Search reports').fill(' sam-001 ');
  const found = await overviewState(page);
  assert.equal(found.listTitle, 'Search Results (1)');
  assert.deepEqual(found.invoices_listed, [invoice(0)]);
  assert.deepEqual({ ...found, listTitle: 0, invoices_listed: 0 }, { ...year, listTitle: 0, invoices_listed: 0 });
  await page.getByLabel('Search reports').fill('nobody');
  assert.equal(await page.getByTestId('invoice-list').locator('p').innerText(), 'No invoices match “nobody”.');
  await page.getByRole('button', { name: 'Clear search' }).click();
  assert.equal(await page.getByLabel('Search reports').inputValue(), '');
  await page.screenshot({ path: artifactPath('reports-overview-year.png'), fullPage: true });
  assert.deepEqual(pos.errors, []);
});

test('Products and Ledger show the rows, cards and groups; search narrows only the lists', async () => {
  const { page } = pos;
  await openReports(page);
  await button(page, 'Products').click();
  const products = page.getByTestId('reports-products');
  await products.waitFor();
  const cards = await products.locator('[data-testid="product-cards"] .rp-figure').allInnerTexts();
  assert.deepEqual(cards.map((c) => c.split('\n').filter(Boolean)), [
    ['Unique Products', '5', 'sold this period'],
    ['Total Units Sold', '7', 'across 3 invoices'],
    ['Top Seller', '🥟 Samosa', '3 units sold'],
    ['Top Revenue', '₹90.00', 'Paneer Roll'],
  ]);
  const rows = () => products.locator('[data-testid="product-breakdown"] tbody tr').evaluateAll((trs) =>
    trs.map((tr) => [...tr.cells].map((td) => td.textContent.trim())));
  assert.deepEqual(await rows(), [
    ['1', '🌯 Paneer Roll', 'ROLL-1', '1', '₹90.00', '₹90.00', '30.9%', '1'],
    ['2', '☕ Masala Tea', 'BEV-01', '1', '₹75.00', '₹75.00', '25.8%', '1'],
    ['3', '🍫 Brownie', 'DES-7', '1', '₹60.00', '₹60.00', '20.6%', '1'],
    ['4', '🥟 Samosa', 'SAM-001', '3', '₹36.00', '₹12.00', '12.4%', '1'],
    ['5', '🛵 Home Delivery', 'SVC-DEL', '1', '₹30.00', '₹30.00', '10.3%', '1'],
  ]);
  assert.deepEqual(await products.locator('tfoot td').allTextContents(), ['', '', 'Total', '7', '₹291.00', '', '100%', '']);
  await products.getByRole('button', { name: 'Units' }).click();
  assert.equal((await rows())[0][1], '🥟 Samosa');
  await products.getByRole('button', { name: 'Name' }).click();
  assert.deepEqual((await rows()).map((r) => r[1]), ['🍫 Brownie', '🛵 Home Delivery', '☕ Masala Tea', '🌯 Paneer Roll', '🥟 Samosa']);
  assert.equal(await products.locator('[data-testid="top-products"] .rp-card__sub').innerText(), 'Top 5 products · this week');

  await page.getByLabel('Search reports').fill('SVC');
  assert.deepEqual((await rows()).map((r) => r.slice(0, 2)), [['1', '🛵 Home Delivery']]);
  assert.deepEqual(await products.locator('[data-testid="product-cards"] .rp-figure').allInnerTexts(), cards);
  await page.getByLabel('Search reports').fill('');

  await button(page, 'Today').click();
  assert.equal(await products.locator('[data-testid="product-breakdown"] .rp-card__sub').innerText(), '2 products · sort by');
  await button(page, 'Year').click();
  await products.getByRole('button', { name: 'Units' }).click();
  // Over the year Masala Tea ties Samosa at 3 units and was met first.
  assert.deepEqual((await rows()).slice(0, 2).map((r) => r.slice(1, 4)), [['☕ Masala Tea', 'BEV-01', '3'], ['🥟 Samosa', 'SAM-001', '3']]);

  // Ledger: every customer of all time, by total spent.
  await button(page, 'Ledger').click();
  const ledger = page.getByTestId('reports-ledger');
  assert.equal(await page.locator('.rp-bar [aria-label="Period"]').count(), 0);
  const groups = () => ledger.locator('.rp-group').evaluateAll((els) => els.map((el) => el.innerText.split('\n').filter(Boolean)));
  assert.deepEqual(await groups(), [
    ['Ravi', '9876543210', '₹210.00', '2 invoices'],
    ['Asha', '9000000002', '₹120.00', '1 invoice'],
    ['Walk-in', '₹111.00', '1 invoice'],
  ]);
  await ledger.locator('.rp-group', { hasText: 'Ravi' }).click();
  const history = await ledger.locator('.rp-row.is-open .rp-history li').allInnerTexts();
  assert.equal(history.length, 2);
  assert.match(history[0], /04\/03\/2026 23:59\s+Pay Later\s+₹60\.00/);
  assert.match(history[1], /20\/01\/2026 15:00\s+Cash\s+₹150\.00/);
  await page.getByLabel('Search reports').fill('asha');
  assert.deepEqual((await groups()).map((g) => g[0]), ['Asha']);
  await page.getByLabel('Search reports').fill('zed');
  assert.equal(await ledger.locator('.rp-empty').innerText(), 'No customers match “zed”.');
  await page.getByLabel('Search reports').fill('');
  await page.screenshot({ path: artifactPath('reports-ledger.png'), fullPage: true });
  assert.deepEqual(pos.errors, []);
});

async function downloadFrom(page, name) {
  const [file] = await Promise.all([page.waitForEvent('download'), button(page, name).click()]);
  const path = artifactPath(file.suggestedFilename());
  await file.saveAs(path);
  return { name: file.suggestedFilename(), path };
}

function pdfText(path) {
  const base = path.replace(/\.pdf$/, '');
  execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', path, base]);
  return execFileSync('pdftotext', ['-layout', path, '-']).toString();
}

async function sheetRows(path) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(path);
  const out = {};
  book.eachSheet((sheet) => {
    out[sheet.name] = [];
    sheet.eachRow({ includeEmpty: true }, (row) => {
      const cells = Array.from({ length: sheet.columnCount }, (_, i) => row.getCell(i + 1).value ?? '');
      while (cells.length && cells.at(-1) === '') cells.pop();  // a written empty text reads back as no cell
      out[sheet.name].push(cells);
    });
  });
  return out;
}

test('the six exports open with the period\'s figures', async () => {
  const { page } = pos;
  await openReports(page);
  const sales = await transactions(page);

  // Billing report, week.
  let pdf = await downloadFrom(page, 'PDF');
  assert.equal(pdf.name, 'billing-report-week.pdf');
  let text = pdfText(pdf.path);
  assert.match(text, /Billing Report/);
  assert.match(text, /Period: Week\s+\|\s+Generated: /);
  assert.match(text, /Revenue\s+Rs\.291\.00/);
  assert.match(text, /UPI\s+Rs\.120\.00/);
  assert.match(text, new RegExp(`${sales[2].invoice_number}\\s+28/02/2026 10:00\\s+Asha\\s+UPI\\s+Rs\\.120\\.00`));
  assert.match(text, /Samosa \[SAM-001\]\s+Qty: 3\s+@Rs\.12\.00\s+Rs\.36\.00/);
  let xlsx = await downloadFrom(page, 'Excel');
  assert.equal(xlsx.name, 'billing-report-week.xlsx');
  let book = await sheetRows(xlsx.path);
  assert.deepEqual(Object.keys(book), ['Summary', 'Billing Transactions', 'Line Items']);
  assert.deepEqual(book.Summary.slice(2), [['SUMMARY'], ['Invoices', 3], ['Revenue', 291], ['Tax Collected', 0],
    ['Cash', 111], ['UPI', 120]]);
  assert.deepEqual(book['Billing Transactions'][3],
    [sales[2].invoice_number, '28/02/2026 10:00', 'Asha', '9000000002', 2, 120, 0, 120, 'UPI']);
  assert.deepEqual(book['Line Items'][2], [sales[0].invoice_number, '05/03/2026 09:00', 'Samosa', 'SAM-001', 3, 12, 36]);

  // Product analysis, month.
  await button(page, 'Products').click();
  await button(page, 'Month').click();
  pdf = await downloadFrom(page, 'PDF');
  assert.equal(pdf.name, 'product-report-month.pdf');
  text = pdfText(pdf.path);
  assert.match(text, /Product Analysis Report/);
  assert.match(text, /Top Revenue Product\s+Masala Tea .{1,3} Rs\.75\.00/);
  assert.match(text, /Brownie\s+DES-7\s+1\s+Rs\.60\.00\s+Rs\.60\.00\s+35\.1%/);
  assert.match(text, /TOTAL\s+5\s+Rs\.171\.00\s+100\.0%/);
  xlsx = await downloadFrom(page, 'Excel');
  assert.equal(xlsx.name, 'product-report-month.xlsx');
  book = await sheetRows(xlsx.path);
  assert.deepEqual(book.Summary[3], ['Period', 'Month']);
  assert.deepEqual(book['Product Breakdown'][1], ['Masala Tea', 'BEV-01', 1, 75, 75, 43.86, 1]);
  assert.deepEqual(book['Product Breakdown'].at(-1), ['TOTAL', '', 5, 171, '', 100]);
  assert.deepEqual(book['Line Items'][3].slice(0, 3).concat(book['Line Items'][3].slice(7)), [sales[1].invoice_number, '04/03/2026 23:59', 'Brownie', 'Ravi']);

  // Customer ledger, named by the UTC date.
  await button(page, 'Ledger').click();
  pdf = await downloadFrom(page, 'PDF');
  assert.equal(pdf.name, 'customer-ledger-2026-03-05.pdf');
  text = pdfText(pdf.path);
  assert.match(text, /Customer Ledger/);
  assert.match(text, /3 customers\s+·\s+Generated: /);
  assert.match(text, /Invoices: 2\s+Total: Rs\.210\.00\s+Due: Rs\.60\.00/);
  assert.match(text, /9000000002\s+·\s+MG Road/);
  assert.match(text, /Walk-in/);
  xlsx = await downloadFrom(page, 'Excel');
  assert.equal(xlsx.name, 'customer-ledger-2026-03-05.xlsx');
  book = await sheetRows(xlsx.path);
  assert.deepEqual(book.Summary[3], ['Ravi', '9876543210', '', 2, 210, 60, '04/03/2026 23:59']);
  assert.deepEqual(book.Summary[5][0], 'Walk-in');
  assert.equal(book['All Invoices'].length, 5);
  assert.deepEqual(pos.errors, []);
});

test('the Accounts area\'s Statistics section is the same view', async () => {
  const { page } = pos;
  await openReports(page, '/accounts/');
  const state = await overviewState(page);
  assert.equal(state.revenue, '₹291.00');
  assert.equal(state.invoices, '3 invoices');
  await button(page, 'Ledger').click();
  assert.equal(await page.getByTestId('reports-ledger').locator('.rp-group').count(), 3);
  await page.screenshot({ path: artifactPath('reports-statistics.png'), fullPage: true });
  assert.deepEqual(pos.errors, []);
});
