// The Accounts area's master screens: the Groups tree (filters, editor, refused deletion,
// reset, exports), the Ledgers list (editor, opening balance, deletion through the
// confirmation dialog, exports) and the customer directory after real POS sales (search,
// totals, CSV and PDF in both levels of detail). Every file is opened and read back; PDFs are
// rendered to PNG under build/artifacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';
import { core, fillCustomer, openPos, tile } from '../lib/pos.mjs';

const require = createRequire(join(repoRoot, 'web', 'package.json'));
const Papa = require('papaparse');
const ExcelJS = require('exceljs');

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

/**
 * A fresh profile on the Accounts page. Files download (no save dialog); a print hands its
 * PDF to a captured window.open instead of a new window; alerts are collected and accepted.
 */
async function accounts(context, section) {
  const page = context.pages()[0] ?? await context.newPage();
  const alerts = [];
  const problems = [];
  page.on('dialog', async (d) => { alerts.push(d.message()); await d.accept(); });
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(`${app.origin}/accounts/`);
  await page.getByTestId('accounts-area').waitFor();
  if (section) await page.locator('.acc-panel').getByRole('button', { name: section, exact: true }).click();
  return { page, alerts, problems };
}

async function newContext(viewport = { width: 1400, height: 860 }) {
  const context = await app.browser.newContext({ viewport, acceptDownloads: true });
  await context.addInitScript(() => {
    delete window.showSaveFilePicker;
    window.open = (url) => { window.__printed = url; return {}; };
  });
  return context;
}

async function downloadOf(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = await download.path();
  return { name: download.suggestedFilename(), path, bytes: readFileSync(path) };
}

/** The PDF the last Print produced, written under build/artifacts/ and rendered to PNG. */
async function printedPdf(page, name) {
  await page.waitForFunction(() => window.__printed);
  const base64 = await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch(window.__printed)).arrayBuffer());
    window.__printed = undefined;
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  });
  const path = artifactPath(`${name}.pdf`);
  writeFileSync(path, Buffer.from(base64, 'base64'));
  return pdfText(path, name);
}

/** pdftotext of a saved PDF (layout kept), with its first page rendered to PNG. */
function pdfText(path, name) {
  execFileSync('pdftoppm', ['-png', '-r', '80', '-f', '1', '-l', '1', '-singlefile', path, artifactPath(name)]);
  return execFileSync('pdftotext', ['-layout', path, '-']).toString();
}

function csvRows(bytes) {
  const text = bytes.toString('utf8');
  assert.equal(text.charCodeAt(0), 0xfeff, 'CSV starts with a byte-order mark');
  const parsed = Papa.parse(text.slice(1), { header: true });
  assert.deepEqual(parsed.errors, []);
  return parsed.data;
}

async function sheetOf(path, name) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(path);
  assert.deepEqual(book.worksheets.map((s) => s.name), [name]);
  return book.getWorksheet(name);
}

const treeNames = (page) => page.getByTestId('group-tree').locator('.acc-tree__name').allTextContents();

test('groups: filters, the editor, a refused delete, reset and every export', async () => {
  const context = await newContext();
  try {
    const { page, alerts, problems } = await accounts(context, 'Groups');
    await page.getByTestId('group-tree').waitFor();
    assert.equal(await page.locator('.acc-screen__sub').textContent(), '18 groups · click a row to edit');

    await page.getByRole('button', { name: 'P&L only' }).click();
    assert.deepEqual(await treeNames(page), ['Direct Expenses', 'Direct Incomes', 'Indirect Expenses',
      'Indirect Incomes', 'Purchase Accounts', 'Sales Accounts']);
    await page.getByRole('button', { name: 'Clear' }).click();
    await page.getByPlaceholder('Search groups…').fill('cash');
    assert.deepEqual(await treeNames(page), ['Current Assets', 'Cash-in-Hand']);
    const cash = page.locator('[data-group="grp-cash"]');
    assert.equal(await cash.evaluate((el) => el.style.paddingLeft), '28px', 'a child is indented 16 px');
    await page.getByLabel('Nature').selectOption('income');
    assert.equal(await page.getByTestId('groups-empty').textContent(), 'No groups match the filters.');
    await page.getByRole('button', { name: 'Clear' }).click();
    assert.equal((await treeNames(page)).length, 18);
    assert.equal(await page.getByRole('button', { name: 'Delete Cash-in-Hand' }).count(), 0,
      'a default group has no delete button');

    // A new group by keyboard: the editor opens on its name field; a blank name is refused.
    await page.getByRole('button', { name: 'New Group' }).click();
    const editor = page.getByTestId('group-editor');
    assert.equal(await page.evaluate(() => document.activeElement?.placeholder), 'e.g. Office Expenses');
    await page.keyboard.press('Enter');
    assert.equal(await editor.getByRole('alert').textContent(), 'Name is required.');
    await page.keyboard.type('  Branch Office  ');
    await editor.getByLabel('Parent Group').selectOption({ label: 'Current Assets' });
    await editor.getByRole('button', { name: 'Expense' }).click();
    await editor.getByText('Show in P&L statement (typically on for income/expense)').click();
    await editor.getByLabel('Notes').fill('=HYPERLINK("x")');
    await editor.getByRole('button', { name: 'Save' }).click();
    await editor.waitFor({ state: 'detached' });
    const branch = (await core(page, 'getGroups')).find((g) => g.name === 'Branch Office');
    assert.equal(branch.parent_id, 'grp-current-assets');
    assert.equal(branch.nature, 'expense');
    assert.equal(branch.is_pl, true);
    assert.equal(await page.locator('.acc-screen__sub').textContent(), '19 groups · click a row to edit');

    // Escape closes the editor and changes nothing; a parent below the group is refused.
    await page.locator('[data-group="grp-current-assets"] .acc-tree__name').click();
    await editor.waitFor();
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    await page.locator('[data-group="grp-current-assets"] .acc-tree__name').click();
    await editor.getByLabel('Parent Group').selectOption({ label: 'Branch Office' });
    await editor.getByRole('button', { name: 'Save' }).click();
    assert.equal(await editor.getByRole('alert').textContent(),
      'A group cannot be placed under itself or one of its sub-groups.');
    await editor.getByRole('button', { name: 'Cancel' }).click();

    // A user group that still has a ledger cannot be deleted.
    await core(page, 'addLedger', { fields: { name: 'Petty Branch Cash', group_id: branch.id,
      opening_balance: 40, opening_type: 'debit' } });
    const panel = page.locator('.acc-panel');
    await panel.getByRole('button', { name: 'Ledgers', exact: true }).click();
    await panel.getByRole('button', { name: 'Groups', exact: true }).click();  // read afresh
    await page.getByRole('button', { name: 'Delete Branch Office' }).click();
    assert.deepEqual(alerts, ['Group has ledgers — reassign or delete them first.']);
    const row = page.locator(`[data-group="${branch.id}"]`);
    assert.match(await row.innerText(), /1 led/);
    assert.match(await row.innerText(), /₹40\.00/);

    const csv = await downloadOf(page, () => page.getByRole('button', { name: 'CSV' }).click());
    assert.equal(csv.name, `chart-of-accounts-${today()}.csv`);
    const rows = csvRows(csv.bytes);
    assert.equal(rows.length, 19);
    const branchRow = rows.find((r) => r.Name === 'Branch Office');
    assert.deepEqual(branchRow, { Name: 'Branch Office', Path: 'Current Assets / Branch Office', Nature: 'expense',
      Parent: 'Current Assets', 'P&L': 'Yes', Default: '', Ledgers: '1', Balance: '40', Notes: '\'=HYPERLINK("x")' });
    assert.deepEqual(rows.slice(0, 3).map((r) => r.Path),
      ['Capital Account', 'Current Assets', 'Current Assets / Bank Accounts']);

    const xlsx = await downloadOf(page, () => page.getByRole('button', { name: 'Excel' }).click());
    assert.equal(xlsx.name, `chart-of-accounts-${today()}.xlsx`);
    const sheet = await sheetOf(xlsx.path, 'Chart of Accounts');
    assert.deepEqual(sheet.getRow(1).values.slice(1), ['Name', 'Path', 'Nature', 'Parent', 'P&L', 'Default',
      'Ledgers', 'Balance', 'Notes']);
    const xlsxBranch = sheet.getRows(2, 19).find((r) => r.getCell(1).value === 'Branch Office');
    assert.equal(xlsxBranch.getCell(7).value, 1);
    assert.equal(xlsxBranch.getCell(8).value, 40);

    await page.getByRole('button', { name: 'Print' }).click();
    const printed = await printedPdf(page, 'masters-groups');
    assert.match(printed, /Chart of Accounts/);
    assert.match(printed, /19 groups · Generated: \d\d\/\d\d\/\d{4} \d\d:\d\d/);
    assert.match(printed, /Current Assets \/ Branch Office\s+expense\s+Yes\s+1\s+Rs\.40\.00/);

    // Reset: a confirmation, then the default chart only.
    await page.getByRole('button', { name: 'Reset Chart' }).click();
    const confirm = page.getByTestId('confirm-dialog');
    assert.match(await confirm.innerText(), /This re-creates the default groups and ledgers\. Vouchers are preserved but custom groups\/ledgers will be lost\./);
    await confirm.getByRole('button', { name: 'Reset' }).click();
    assert.equal(await page.locator('.acc-screen__sub').textContent(), '18 groups · click a row to edit');
    await page.screenshot({ path: artifactPath('screen-masters-groups.png'), fullPage: true });
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('ledgers: create with opening -250, edit, refused and confirmed deletes, every export', async () => {
  const context = await newContext();
  try {
    const { page, alerts, problems } = await accounts(context, 'Ledgers');
    await page.getByTestId('ledger-table').waitFor();
    assert.equal(await page.locator('.acc-screen__sub').textContent(), '12 of 12 ledgers');

    await page.getByRole('button', { name: 'New Ledger' }).click();
    const editor = page.getByTestId('ledger-editor');
    assert.equal(await page.evaluate(() => document.activeElement?.placeholder), 'e.g. HDFC Bank, Acme Traders');
    await editor.getByLabel('Group *').selectOption({ label: 'Sundry Creditors (liability)' });
    await editor.getByRole('button', { name: 'Save' }).click();
    assert.equal(await editor.getByRole('alert').textContent(), 'Name is required.');
    await editor.getByLabel('Name *').fill('Acme Traders');
    await editor.getByLabel('Opening balance amount').fill('-250');
    await editor.getByRole('button', { name: 'Cr', exact: true }).click();
    await editor.getByLabel('Phone (party)').fill('+91 98450 00000');
    await editor.getByRole('button', { name: 'Save' }).click();
    await editor.waitFor({ state: 'detached' });
    let acme = (await core(page, 'getLedgers')).find((l) => l.name === 'Acme Traders');
    assert.equal(acme.opening_balance, 250);
    assert.equal(acme.opening_type, 'credit');
    const row = page.locator(`[data-testid="ledger-table"] [data-ledger="${acme.id}"]`);
    assert.deepEqual((await row.locator('td').allInnerTexts()).slice(1, 6),
      ['Sundry Creditors', '₹250.00 Cr', '₹0.00', '₹250.00', '₹250.00 Cr']);

    // Edit: the form comes back as stored; -250 typed again still stores 250.
    await page.getByRole('button', { name: 'Edit Acme Traders' }).click();
    assert.equal(await editor.getByLabel('Opening balance amount').inputValue(), '250');
    await editor.getByLabel('Name *').fill('Acme Traders Pvt');
    await editor.getByLabel('Opening balance amount').fill('-250');
    await page.keyboard.press('Enter');
    await editor.waitFor({ state: 'detached' });
    acme = (await core(page, 'getLedgers')).find((l) => l.id === acme.id);
    assert.equal(acme.name, 'Acme Traders Pvt');
    assert.equal(acme.opening_balance, 250);

    await page.getByPlaceholder('Search ledgers…').fill(' a/c ');
    assert.equal(await page.locator('.acc-screen__sub').textContent(), '6 of 13 ledgers');
    await page.getByPlaceholder('Search ledgers…').fill('');
    await page.getByLabel('Group', { exact: true }).selectOption({ label: 'Sundry Creditors' });
    assert.equal(await page.locator('.acc-screen__sub').textContent(), '2 of 13 ledgers');

    const csv = await downloadOf(page, () => page.getByRole('button', { name: 'CSV' }).click());
    assert.equal(csv.name, `ledgers-${today()}.csv`);
    assert.deepEqual(csvRows(csv.bytes), [
      { Ledger: 'Acme Traders Pvt', Group: 'Sundry Creditors', 'Opening Balance': '250', 'Opening Side': 'Cr',
        'Debit Total': '0', 'Credit Total': '250', Closing: '250', 'Closing Side': 'Cr', Phone: "'+91 98450 00000",
        Address: '', Notes: '', Default: '' },
      { Ledger: 'Sundry Creditors', Group: 'Sundry Creditors', 'Opening Balance': '0', 'Opening Side': 'Dr',
        'Debit Total': '0', 'Credit Total': '0', Closing: '0', 'Closing Side': '', Phone: '', Address: '', Notes: '',
        Default: 'Yes' },
    ]);
    const xlsx = await downloadOf(page, () => page.getByRole('button', { name: 'Excel' }).click());
    assert.equal(xlsx.name, `ledgers-${today()}.xlsx`);
    const sheet = await sheetOf(xlsx.path, 'Ledgers');
    assert.deepEqual(sheet.getRow(2).values.slice(1, 9), ['Acme Traders Pvt', 'Sundry Creditors', 250, 'Cr', 0, 250, 250, 'Cr']);
    assert.equal(sheet.getCell('I2').value, '+91 98450 00000', 'the workbook keeps the phone as typed');
    await page.getByRole('button', { name: 'Print' }).click();
    const printed = await printedPdf(page, 'masters-ledgers');
    assert.match(printed, /Ledgers Master/);
    assert.match(printed, /2 ledgers · Generated:/);
    assert.match(printed, /Acme Traders Pvt\s+Sundry Creditors\s+Rs\.250\.00 Cr\s+Rs\.0\.00\s+Rs\.250\.00\s+Rs\.250\.00 Cr/);

    // A ledger used by a voucher is refused; once free it is deleted after the confirmation.
    await core(page, 'addVoucher', { fields: { type: 'payment', date: '2026-01-15', narration: '', source: 'manual',
      entries: [{ ledger_id: acme.id, amount: 10, type: 'debit' }, { ledger_id: 'led-cash', amount: 10, type: 'credit' }] } });
    await page.getByLabel('Group', { exact: true }).selectOption('');
    await page.getByRole('button', { name: 'Delete Acme Traders Pvt' }).click();
    const confirm = page.getByTestId('confirm-dialog');
    assert.match(await confirm.innerText(), /Permanently delete "Acme Traders Pvt"\? This cannot be undone\. Any voucher entries referencing this ledger will be affected\./);
    await confirm.getByRole('button', { name: 'Delete' }).click();
    assert.deepEqual(alerts, ['Ledger has voucher entries — delete those vouchers first.']);
    assert.deepEqual(await row.locator('td').nth(5).innerText(), '₹240.00 Cr', 'the voucher counts in the figures');
    const [voucher] = await core(page, 'getVouchers');
    await core(page, 'deleteVoucher', { id: voucher.id });
    await page.getByRole('button', { name: 'Delete Acme Traders Pvt' }).click();
    await page.keyboard.press('Escape');  // Escape cancels the confirmation only
    await confirm.waitFor({ state: 'detached' });
    assert.equal(await row.count(), 1);
    await page.getByRole('button', { name: 'Delete Acme Traders Pvt' }).click();
    await confirm.getByRole('button', { name: 'Delete' }).click();
    await row.waitFor({ state: 'detached' });
    assert.equal(await page.locator('.acc-screen__sub').textContent(), '12 of 12 ledgers');
    await page.screenshot({ path: artifactPath('screen-masters-ledgers.png'), fullPage: true });
    await page.setViewportSize({ width: 720, height: 900 });
    await page.getByTestId('ledger-cards').waitFor();
    await page.screenshot({ path: artifactPath('screen-masters-ledgers-narrow.png') });
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a write storage refuses leaves the ledger editor open with what was entered', async () => {
  const context = await newContext();
  try {
    const { page } = await accounts(context, 'Ledgers');
    await page.getByRole('button', { name: 'New Ledger' }).click();
    const editor = page.getByTestId('ledger-editor');
    await editor.getByLabel('Name *').fill('Never Stored');
    await page.evaluate(() => {
      const real = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (String(key).startsWith('qv_acc_')) throw new DOMException('full', 'QuotaExceededError');
        return real.call(this, key, value);
      };
    });
    await editor.getByRole('button', { name: 'Save' }).click();
    assert.equal(await editor.getByRole('alert').textContent(),
      'Could not save: storage is full or unavailable. Nothing was changed.');
    assert.equal(await editor.getByLabel('Name *').inputValue(), 'Never Stored');
    await editor.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await page.locator('.acc-screen__sub').textContent(), '12 of 12 ledgers');
    assert.equal((await core(page, 'getLedgers')).some((l) => l.name === 'Never Stored'), false);
  } finally {
    await context.close();
  }
});

test('customers: sales at the POS, found by search with their totals, CSV and PDF both ways', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await page.context().addInitScript(() => { delete window.showSaveFilePicker; });
    // Asha: 2 × Masala Tea cash (150.00), then 1 × Brownie on Pay Later (60.00 due).
    await tile(page, 'Masala Tea').click();
    await tile(page, 'Masala Tea').click();
    await fillCustomer(page, { phone: '9845011111', name: 'Asha Rao', address: '12, MG Road' });
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
    await tile(page, 'Brownie').click();
    await page.getByRole('button', { name: 'Later' }).click();
    await fillCustomer(page, { phone: '9845011111', name: 'Asha Rao', address: '12, MG Road' });
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
    // Ravi: one Samosa, cash.
    await tile(page, 'Samosa').click();
    await fillCustomer(page, { phone: '9000000007', name: 'Ravi ₩ Kim' });
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
    assert.equal((await core(page, 'getTransactions')).length, 3);

    await page.goto(`${app.origin}/accounts/`);
    await page.getByTestId('accounts-area').waitFor();
    await page.locator('.acc-panel').getByRole('button', { name: 'Customers', exact: true }).click();
    const screen = page.getByTestId('customers-screen');
    assert.equal(await screen.locator('h1').textContent(), 'Customers (2)');
    const rows = screen.getByTestId('customers-table').locator('tbody tr[data-customer]');
    assert.deepEqual(await rows.locator('td:nth-child(2)').allTextContents(), ['Asha Rao', 'Ravi ₩ Kim'],
      'largest total spent first');

    await page.getByPlaceholder('Search by name, phone, or address…').fill('  mg ROAD ');
    assert.equal(await rows.count(), 1);
    const cells = await rows.first().locator('td').allInnerTexts();
    assert.equal(cells[0], '9845011111');
    assert.equal(cells[1], 'Asha Rao');
    assert.equal(cells[2], '12, MG Road');
    assert.equal(cells[3], '2');
    assert.equal(cells[4], '₹210.00');
    assert.equal(cells[5], '₹60.00');
    assert.match(cells[6], /^\d\d\/\d\d\/\d{4} \d\d:\d\d$/);
    assert.ok(await rows.first().locator('td').nth(5).evaluate((el) => el.classList.contains('acc-tone--danger')));

    const stamp = new Date().toISOString().slice(0, 10);
    const basic = await downloadOf(page, () => screen.getByRole('button', { name: 'CSV' }).click());
    assert.equal(basic.name, `customers-basic-${stamp}.csv`);
    assert.deepEqual(csvRows(basic.bytes), [{ Phone: '9845011111', Name: 'Asha Rao', Address: '12, MG Road' }]);
    await screen.getByRole('button', { name: 'Full Detail' }).click();
    const full = await downloadOf(page, () => screen.getByRole('button', { name: 'CSV' }).click());
    assert.equal(full.name, `customers-full-${stamp}.csv`);
    const fullRows = csvRows(full.bytes);
    assert.equal(fullRows.length, 2, 'one line per invoice');
    assert.deepEqual(fullRows.map((r) => [r['Invoice Count'], r['Total Spent'], r['Total Due'], r['Invoice Total'],
      r['Payment Mode'], r.Balance]), [['2', '210', '60', '60', 'Pay Later', '60'], ['2', '210', '60', '150', 'Cash', '0']]);
    assert.equal(fullRows[0].Name, 'Asha Rao');
    assert.equal(fullRows[0]['Last Visit'], fullRows[0]['Invoice Date']);

    const fullPdf = await downloadOf(page, () => screen.getByRole('button', { name: 'PDF' }).click());
    assert.equal(fullPdf.name, `customers-full-${stamp}.pdf`);
    let text = pdfText(fullPdf.path, 'customers-full');
    assert.match(text, /Customer Directory — Full Detail/);
    assert.match(text, /1 customer\s+·\s+Generated:/);
    assert.match(text, /9845011111\s+·\s+12, MG Road/);
    assert.match(text, /Invoices: 2\s+Total Spent: Rs\.210\.00\s+Outstanding: Rs\.60\.00\s+Last visit:/);
    assert.match(text, /Pay Later\s+Rs\.60\.00\s+Rs\.60\.00/);

    await page.getByPlaceholder('Search by name, phone, or address…').fill('');
    await screen.getByRole('button', { name: 'Basic' }).click();
    const basicPdf = await downloadOf(page, () => screen.getByRole('button', { name: 'PDF' }).click());
    assert.equal(basicPdf.name, `customers-basic-${stamp}.pdf`);
    text = pdfText(basicPdf.path, 'customers-basic');
    assert.match(text, /Customer Directory — Basic/);
    assert.match(text, /2 customers\s+·\s+Generated:/);
    assert.match(text, /9000000007\s+Ravi \? Kim\s+—/, 'the won sign is not spelled out here');

    await page.getByPlaceholder('Search by name, phone, or address…').fill('nobody');
    assert.equal(await screen.getByTestId('customers-empty').textContent(), 'No customers match your search.');
    assert.equal(await screen.getByRole('button', { name: 'CSV' }).isDisabled(), true);
    assert.equal(await screen.getByRole('button', { name: 'PDF' }).isDisabled(), true);
    await page.getByPlaceholder('Search by name, phone, or address…').fill('');
    await page.screenshot({ path: artifactPath('screen-masters-customers.png'), fullPage: true });
    assert.deepEqual(pos.errors, []);
  } finally {
    await pos.close();
  }
});

test('customers: an empty directory says so and offers no export', async () => {
  const context = await newContext();
  try {
    const { page } = await accounts(context, 'Customers');
    const screen = page.getByTestId('customers-screen');
    assert.equal(await screen.locator('h1').textContent(), 'Customers (0)');
    assert.equal(await screen.getByTestId('customers-empty').textContent(),
      "No customers yet — they'll appear here after their first POS sale.");
    assert.equal(await screen.getByRole('button', { name: 'CSV' }).isDisabled(), true);
    assert.equal(await screen.getByRole('button', { name: 'PDF' }).isDisabled(), true);
  } finally {
    await context.close();
  }
});
