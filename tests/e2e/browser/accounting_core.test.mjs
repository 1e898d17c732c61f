// The accounting book through the WebAssembly facade, on the page's own encrypted storage:
// the same chart, postings and dates as the native build.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, loadCore, callCore } from '../lib/browser.mjs';

let app;
let page;
before(async () => {
  app = await openApp();
  const context = await app.browser.newContext({ timezoneId: 'Asia/Kolkata' });
  page = await context.newPage();
  await loadCore(page, app.origin);
});
after(async () => { await app?.done(); });

const call = (name, args) => callCore(page, name, args);

const sale = {
  id: 'tx-browser-1',
  invoice_number: '20260116-INV-0001',
  // Recorded at 01:00 on 16 January in UTC+05:30, still the 15th in UTC.
  date: '16/01/2026',
  time: '01:00:00',
  created_at: '2026-01-15T19:30:00.000Z',
  payment_mode: 'UPI',
  subtotal: 500,
  tax_enabled: false,
  tax_amount: 0,
  total: 500,
  received: 200,
  items: [
    { id: 'p1', name: 'Mug', kind: 'product', price: 250, quantity: 2, cost_at_sale: 100 },
  ],
  customer: { name: 'Asha', phone: '', address: '' },
};

const entriesText = (voucher) =>
  voucher.entries.map((e) => `${e.type === 'debit' ? 'D' : 'C'} ${e.ledger_id} ${e.amount.toFixed(2)}`)
    .join(' | ');

test('a sale posts its vouchers on its own local date and re-posting replaces them', async () => {
  assert.deepEqual(await call('seedDefaultsIfNeeded'), { ok: true });
  assert.equal((await call('getLedgers')).length, 12);
  assert.deepEqual(await call('postPOSTransaction', { transaction: sale }), { ok: true });
  assert.deepEqual(await call('postPOSTransaction', { transaction: sale }), { ok: true });

  const vouchers = await call('getVouchers');
  assert.equal(vouchers.length, 2);
  const [cogs, sales] = vouchers;
  assert.equal(sales.number, 'POS-20260116-INV-0001');
  assert.equal(sales.date, '2026-01-16');
  assert.equal(sales.narration, 'POS 20260116-INV-0001 — Asha');
  assert.equal(sales.party_ledger_id, 'led-debtors-default');
  assert.equal(entriesText(sales),
    'D led-upi-bank 200.00 | D led-debtors-default 300.00 | C led-sales 500.00');
  assert.equal(cogs.source_ref, 'tx-browser-1:cogs');
  assert.equal(entriesText(cogs), 'D led-cogs 200.00 | C led-stock 200.00');
  assert.equal((await call('getAccountingSettings')).last_serials.sales, 2);

  // Stored encrypted ("Salted__" in Base64), never as plain JSON.
  const stored = await page.evaluate(() => localStorage.getItem('qv_acc_vouchers'));
  assert.match(stored, /^U2FsdGVkX1/);
});

test('chart rules and numbering answer as natively', async () => {
  assert.deepEqual(await call('deleteLedger', { id: 'led-cash' }),
    { ok: false, reason: 'Cannot delete a default ledger.' });
  assert.deepEqual(await call('validateEntries', {
    entries: [{ ledger_id: 'led-cash', amount: 100, type: 'debit' },
      { ledger_id: 'led-sales', amount: 90, type: 'credit' }],
  }), { ok: false, reason: 'Debit (100.00) ≠ Credit (90.00)' });

  const today = await page.evaluate(() => {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
  });
  assert.equal(await call('todayLocalDate'), today);
  assert.equal(await call('peekNextVoucherNumber', { type: 'contra' }),
    `CTR-${today.replaceAll('-', '')}-0001`);
});

test('statements and the fiscal year read the same book through the facade', async () => {
  // The book holds the sale above: 200 on UPI / Bank and 300 owed against 500 of sales, and
  // 200 of cost of goods, all dated 2026-01-16.
  const trial = await call('computeTrialBalance', {});
  const net = Object.fromEntries(trial.rows.map((r) => [r.ledger_id, r.net_debit - r.net_credit]));
  assert.deepEqual(net, { 'led-upi-bank': 200, 'led-sales': -500, 'led-debtors-default': 300,
    'led-stock': -200, 'led-cogs': 200 });
  assert.deepEqual([trial.debit_total, trial.credit_total], [700, 700]);

  const pl = await call('computeProfitAndLoss', { from: '2026-01-16', to: '2026-01-16' });
  assert.equal(pl.net_profit, 300);
  assert.deepEqual(pl.income[0].ledgers, [{ id: 'led-sales', name: 'Sales A/c', amount: 500 }]);
  assert.equal((await call('computeTradingAccount', { from: '', to: '' })).gross_profit, 300);
  assert.equal((await call('computeProfitAndLoss', { from: '2026-01-17' })).net_profit, 0);

  const before = await call('computeBalanceSheet', { asOf: '2026-01-15' });
  assert.deepEqual([before.total_left, before.total_right], [0, 0]);
  const sheet = await call('computeBalanceSheet', {});
  assert.deepEqual([sheet.asset_total, sheet.retained_pl, sheet.total_right], [300, 300, 300]);

  assert.equal((await call('listDayBook', { from: '2026-01-16', to: '2026-01-16' })).length, 2);
  const statement = await call('buildLedgerStatement', { ledger_id: 'led-sales' });
  assert.equal(statement.group.name, 'Sales Accounts');
  assert.deepEqual(statement.rows.map((r) => [r.voucher_number, r.credit, r.running_balance]),
    [['POS-20260116-INV-0001', 500, -500]]);
  assert.equal(await call('buildLedgerStatement', { ledger_id: 'led-nowhere' }), null);
  const balances = await call('computeLedgerBalances', {});
  assert.equal(balances.length, 12);
  assert.deepEqual(Object.keys(balances[0]),
    ['ledger_id', 'ledger_name', 'group_id', 'group_name', 'nature', 'debit', 'credit', 'net']);

  const year = await call('getCurrentFiscalYear');
  assert.match(year.label, /^FY \d{4}-\d{2}$/);
  const closed = await call('closeFiscalYear', { post_closing_journal: true });
  assert.equal(closed.ok, true);
  assert.deepEqual([closed.closure.from, closed.closure.to], [year.from, year.to]);
  assert.notEqual((await call('getCurrentFiscalYear')).from, year.from);
  assert.deepEqual(await call('reopenLastFiscalYear'), { ok: true });
  assert.deepEqual(await call('getCurrentFiscalYear'), year);
  assert.equal((await call('getVouchers')).length, 2);
  assert.deepEqual(await call('reopenLastFiscalYear'), { ok: false, reason: 'No closures to undo.' });
});
