// The Accounts dashboard in the browser build: an empty book, the tiles that switch sections,
// and the fiscal year closed and re-opened from its card, with the messages, the prompt and
// the book checked after each step (screenshots under build/artifacts/).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, artifactPath, settledText } from '../lib/browser.mjs';
import { core } from '../lib/pos.mjs';

let app;
let page;
const problems = [];
// Browser dialogs (the re-open prompt, alerts): their texts, answered by `answers` in turn
// (accept when it runs out).
const dialogs = [];
const answers = [];

before(async () => {
  app = await openApp();
  const context = await app.browser.newContext({ viewport: { width: 1400, height: 900 } });
  page = await context.newPage();
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('dialog', async (d) => {
    dialogs.push(d.message());
    if (answers.shift() === false) await d.dismiss();
    else await d.accept();
  });
  await page.goto(`${app.origin}/accounts/`);
  await page.getByTestId('accounts-area').waitFor({ timeout: 20000 });
});
after(async () => { await app?.done(); });

const dashboard = () => page.getByTestId('dashboard');
const tile = (label) => dashboard().locator('.dash-tile').filter({ has: page.getByText(label, { exact: true }) });
const tileValue = (label) => tile(label).locator('.dash-tile__value').textContent();
const message = () => dashboard().getByTestId('fy-message');
const closeDialog = () => page.getByTestId('close-fy-dialog');
const reopenButton = () => dashboard().getByRole('button', { name: 'Re-open Last FY' });
const settled = () => page.waitForTimeout(300);  // fades finish before a screenshot

/** Waits until the page has shown `count` browser dialogs in all. */
async function dialogsShown(count) {
  for (let i = 0; i < 400 && dialogs.length < count; i++) await new Promise((r) => setTimeout(r, 25));
  assert.ok(dialogs.length >= count, `expected ${count} browser dialogs, saw ${dialogs.length}`);
}

/** The dashboard shown afresh (the area always opens on it). */
async function openDashboard() {
  await page.locator('.acc-panel').getByRole('button', { name: 'Dashboard', exact: true }).click();
  await dashboard().getByTestId('dash-tiles').waitFor();
}

/** YYYY-MM-DD moved by whole years (the fiscal year's bounds are never 29 February here). */
const yearsOn = (date, n) => `${Number(date.slice(0, 4)) + n}${date.slice(4)}`;

const voucher = (type, date, debit, credit, amount, narration = '') =>
  core(page, 'addVoucher', { fields: {
    type, date, narration, source: 'manual',
    entries: [{ ledger_id: debit, amount, type: 'debit' }, { ledger_id: credit, amount, type: 'credit' }],
  } });

test('an empty book shows zeros, balanced, no activity, and the tiles switch sections', async () => {
  await openDashboard();
  assert.equal(await dashboard().locator('.acc-screen__sub').first().textContent(), 'Live snapshot of your books');
  assert.equal(await tileValue('Total Income'), '₹0.00');
  assert.equal(await tileValue('Total Expense'), '₹0.00');
  assert.equal(await tileValue('Net Profit'), '₹0.00');
  assert.equal(await tileValue('Balance Sheet'), 'Balanced');
  await dashboard().getByText('No P&L activity yet.').waitFor();
  await dashboard().getByText('No vouchers yet. Create one or wait for POS sales to auto-post.').waitFor();
  assert.equal(await reopenButton().count(), 0);
  const counts = await dashboard().locator('.dash-count').allInnerTexts();
  const groups = (await core(page, 'getGroups')).length;
  const ledgers = (await core(page, 'getLedgers')).length;
  assert.deepEqual(counts.map((t) => t.replace(/\s+/g, ' ').trim()),
    [`Groups ${groups}`, `Ledgers ${ledgers}`, 'Vouchers 0']);
  const fy = await core(page, 'getCurrentFiscalYear');
  assert.equal(await tileValue('Active'), fy.label);
  assert.equal(await tile('Active').locator('.dash-tile__note').textContent(), `${fy.from} → ${fy.to}`);
  await settled();
  await page.screenshot({ path: artifactPath('dashboard-empty.png'), fullPage: true });

  const current = () => page.locator('.acc-panel__item.is-current').textContent();
  for (const [button, section] of [['Groups', 'Groups'], ['Ledgers', 'Ledgers'], ['Vouchers', 'Vouchers'],
    ['New Voucher', 'Vouchers'], ['View Day Book →', 'Day Book']]) {
    await openDashboard();
    await dashboard().getByRole('button', { name: new RegExp(`^${button.replace(/[()→]/g, '.')}`) }).click();
    await page.waitForFunction((s) => document.querySelector('.acc-panel__item.is-current')?.textContent === s, section);
    assert.equal(await current(), section, button);
  }
  assert.equal(await page.getByRole('dialog').count(), 0, '"New Voucher" opens the section, not the editor');
});

test('the year is closed and re-opened from the dashboard with its messages, and the book follows', async () => {
  const fy = await core(page, 'getCurrentFiscalYear');
  const next = { from: yearsOn(fy.from, 1), to: yearsOn(fy.to, 1) };
  const nextLabel = `FY ${Number(fy.from.slice(0, 4)) + 1}-${String((Number(fy.label.slice(-2)) + 1) % 100).padStart(2, '0')}`;
  await voucher('sales', yearsOn(fy.from, -1), 'led-cash', 'led-sales', 200, 'Last year');
  await voucher('sales', fy.from, 'led-cash', 'led-sales', 1000, 'Opening day');
  await voucher('purchase', fy.from, 'led-purchase', 'led-cash', 300);
  await voucher('sales_return', fy.to, 'led-sales-return', 'led-cash', 100, 'Returned jar');
  await openDashboard();

  assert.equal(await tileValue('Total Income'), '₹1100.00');
  assert.equal(await tileValue('Total Expense'), '₹300.00');
  assert.equal(await tileValue('Net Profit'), '₹800.00');
  assert.equal(await tileValue('YTD Income'), '₹900.00');
  assert.equal(await tileValue('YTD Profit'), '₹600.00');
  const recent = await dashboard().getByTestId('dash-recent').locator('li').allInnerTexts();
  assert.equal(recent.length, 4);
  assert.match(recent[0], /SRT-\S+\s+sales_return\s+Returned jar/);
  assert.match(recent[0], new RegExp(`${fy.to}\\s+₹100\\.00`));
  assert.match(recent[1], /purchase\s+—/);

  // The dialog: its texts and the active year's figures.
  await dashboard().getByRole('button', { name: 'Close & Start New FY' }).click();
  const dialog = closeDialog();
  await dialog.waitFor();
  assert.equal(await page.getByRole('dialog', { name: `Close ${fy.label}` }).count(), 1);
  const text = (await dialog.innerText()).replace(/\s+/g, ' ');
  assert.match(text, new RegExp(`You're about to close ${fy.label} \\(${fy.from} → ${fy.to}\\) and start a new fiscal year\\.`));
  assert.match(text, /Period Income ₹900\.00 Period Expense ₹300\.00 Net Profit ₹600\.00/);
  assert.match(text, new RegExp(`Post closing journal Auto-creates a journal voucher dated ${fy.to} that debits every income ledger, credits every expense ledger, and routes the net profit to Owner's Capital A/c\\. Recommended\\.`));
  assert.match(text, new RegExp(`After closing, FY-filtered reports will default to the new year \\(${nextLabel}\\)\\. Past vouchers remain accessible via custom date ranges\\. You can re-open the last FY from the dashboard if needed\\.`));
  assert.equal(await dialog.getByRole('checkbox').isChecked(), true);
  assert.equal(await dialog.locator('strong', { hasText: "Owner's Capital A/c" }).count(), 1);
  await settled();
  await page.screenshot({ path: artifactPath('dashboard-close-dialog.png') });
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal((await core(page, 'getAccountingSettings')).fy_history, undefined, 'Cancel closes nothing');

  await dashboard().getByRole('button', { name: 'Close & Start New FY' }).click();
  await closeDialog().getByRole('button', { name: 'Close FY' }).click();
  await closeDialog().waitFor({ state: 'detached' });
  assert.equal(await message().textContent(), `${fy.label} closed · closing journal posted. New FY started.`);
  const activeTile = () => tile('Active').locator('.dash-tile__value');
  assert.equal(await settledText(activeTile(), nextLabel), nextLabel);
  assert.equal(await tile('Active').locator('.dash-tile__note').textContent(), `${next.from} → ${next.to}`);
  assert.equal(await tileValue('YTD Income'), '₹0.00');
  const closures = await dashboard().getByTestId('dash-closures').locator('li').allInnerTexts();
  assert.equal(closures.length, 1);
  assert.match(closures[0], new RegExp(`${fy.from} → ${fy.to}\\s+closed \\S+\\s+₹600\\.00 P`));
  // The closing journal moved the year's result into capital; last year's sale stays retained.
  const [closing] = await core(page, 'getVouchers');
  assert.equal(closing.type, 'journal');
  assert.equal(closing.date, fy.to);
  assert.equal(closing.narration, `Closing entries for ${fy.label} — net profit 600.00`);
  assert.deepEqual(closing.entries.map((e) => [e.type, e.ledger_id, e.amount]), [
    ['debit', 'led-sales', 1000], ['credit', 'led-sales-return', 100], ['credit', 'led-purchase', 300],
    ['credit', 'led-capital', 600]]);
  const settings = await core(page, 'getAccountingSettings');
  assert.equal(settings.current_fy_start, next.from);
  assert.equal(settings.fy_history[0].closing_voucher_id, closing.id);
  assert.equal(await tileValue('Balance Sheet'), 'Balanced');
  const sheet = (await dashboard().locator('.dash-card', { hasText: 'Total Assets' }).innerText()).replace(/\s+/g, ' ');
  assert.match(sheet, /Total Equity ₹600\.00 Retained P&L ₹200\.00 Diff ₹0\.00/);
  await settled();
  await page.screenshot({ path: artifactPath('dashboard-after-close.png'), fullPage: true });

  // Re-open asks first; declining changes nothing.
  const prompt = `Re-open the most recent FY (${fy.from} to ${fy.to})? This deletes the closing journal voucher and sets the active FY back to that period.`;
  answers.push(false);
  const seen = dialogs.length;
  await reopenButton().click();
  await dialogsShown(seen + 1);
  assert.equal(dialogs.at(-1), prompt);
  assert.equal((await core(page, 'getAccountingSettings')).fy_history.length, 1);
  assert.equal(await message().textContent(), `${fy.label} closed · closing journal posted. New FY started.`);

  await reopenButton().click();
  await page.waitForFunction(() => document.querySelector('[data-testid="fy-message"]')?.textContent === 'Last FY re-opened.');
  assert.equal(dialogs.at(-1), prompt);
  assert.equal(await settledText(activeTile(), fy.label), fy.label);
  assert.equal(await tileValue('YTD Profit'), '₹600.00');
  assert.equal(await reopenButton().count(), 0);
  assert.equal(await dashboard().getByTestId('dash-closures').count(), 0);
  const after = await core(page, 'getVouchers');
  assert.equal(after.find((v) => v.id === closing.id), undefined, 'the closing journal is gone');
  assert.equal(after.length, 4);
  assert.equal((await core(page, 'getAccountingSettings')).current_fy_start, fy.from);

  // Without the journal: nothing is posted, and the check box keeps its value while the
  // dashboard stays open.
  await dashboard().getByRole('button', { name: 'Close & Start New FY' }).click();
  await closeDialog().getByRole('checkbox').uncheck();
  assert.match((await closeDialog().innerText()).replace(/\s+/g, ' '), /routes the net profit to/);
  await closeDialog().getByRole('button', { name: 'Close FY' }).click();
  assert.equal(await message().textContent(), `${fy.label} closed. New FY started.`);
  assert.equal((await core(page, 'getVouchers')).length, 4);
  await dashboard().getByTestId('dash-tiles').waitFor();
  await dashboard().getByRole('button', { name: 'Close & Start New FY' }).click();
  assert.equal(await closeDialog().getByRole('checkbox').isChecked(), false);
  await page.keyboard.press('Escape');
  await closeDialog().waitFor({ state: 'detached' });
  await reopenButton().click();
  await page.waitForFunction(() => document.querySelector('[data-testid="fy-message"]')?.textContent === 'Last FY re-opened.');
  assert.deepEqual(problems, []);
});

test('a close the book refuses is shown in an alert and changes nothing', async () => {
  const fy = await core(page, 'getCurrentFiscalYear');
  // History restored from a backup that already holds the active year.
  await core(page, 'saveAccountingSettings', { patch: {
    fy_history: [{ from: fy.from, to: fy.to, closed_at: '2026-01-01T00:00:00.000Z', net_profit: -50 }],
  } });
  await page.locator('.acc-panel').getByRole('button', { name: 'Groups', exact: true }).click();
  await openDashboard();
  const closures = await dashboard().getByTestId('dash-closures').locator('li').allInnerTexts();
  assert.match(closures[0], /₹50\.00 L\s*$/);
  const before = await core(page, 'getAccountingSettings');
  const seen = dialogs.length;
  await dashboard().getByRole('button', { name: 'Close & Start New FY' }).click();
  await closeDialog().getByRole('button', { name: 'Close FY' }).click();
  await dialogsShown(seen + 1);
  await closeDialog().waitFor({ state: 'detached' });
  assert.equal(dialogs.at(-1), `Failed: ${fy.label} is already closed.`);
  assert.deepEqual(await core(page, 'getAccountingSettings'), before);
  assert.equal(await message().count(), 0);
  assert.deepEqual(problems, []);
});
