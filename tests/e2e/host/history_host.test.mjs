// History in the desktop program, where the sales are rows of the database: it shows the
// newest sales a page at a time and its sums from the summary kept beside the rows, the same
// as from the whole list, and a sale made at the counter carries the summary forward.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { COUNTER_PAGE, hostHome, startHost } from '../lib/host.mjs';

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

const PAGE_SCRIPT = `
  ${COUNTER_PAGE}
  const engine = window.quovaneHostStorage;
  if (!sessionStorage.getItem('history-phase')) {
    addTea();
    // Earlier sales written whole, as a list moved from an older store is: rows, no summary yet.
    const modes = ['Cash', 'UPI', 'Pay Later'];
    const sales = Array.from({ length: 150 }, (_, n) => ({
      id: 'sale-' + n, invoice_number: '20260114-INV-' + String(150 - n).padStart(4, '0'),
      date: String(14 - (n % 5)).padStart(2, '0') + '/01/2026', time: '10:00:00',
      created_at: '2026-01-14T04:30:00.000Z', payment_mode: modes[n % 3], total: 10 + n * 0.25,
      subtotal: 10 + n * 0.25, received: 0, balance: 0, total_qty: 1, items: [], currency_symbol: '₹',
      customer: { name: 'Customer ' + n, phone: '', address: '' },
    }));
    core('writeRecord', { key: 'qv_pos_transactions', text: JSON.stringify(sales) });
    sessionStorage.setItem('history-phase', 'sell');
    location.reload();
    return;
  }
  const summaryKept = () => engine.readListSummary('qv_pos_transactions') !== null;
  const before = { kept: summaryKept(), view: core('historyView', { limit: 5 }), keptAfter: summaryKept() };
  await sellTwoTeas();
  const [sale] = core('getTransactions');
  const after = { kept: summaryKept(), view: core('historyView', { limit: 5 }) };
  const whole = JSON.parse(core('readRecord', { key: 'qv_pos_transactions' }));
  const later = core('historyCards', { offset: 140, limit: 20 }).cards.map((c) => c.invoice);
  const detail = core('saleDetail', { id: 'sale-120' }).view !== null;
  [...document.querySelectorAll('.pos-screen button')].find((b) => b.textContent.trim().startsWith('History')).click();
  const cards = await until('the History cards', () => {
    const shown = document.querySelectorAll('.qv-history .qv-card');
    return shown.length ? [...shown].slice(0, 2).map((c) => c.textContent) : null;
  });
  report({ before, after, sale, whole, later, detail, cards });
`;

// History's sums from the whole list, as they have always been made.
function sums(list, field) {
  const totals = new Map();
  for (const s of list) totals.set(s[field], (totals.get(s[field]) ?? 0) + s.total);
  return totals;
}

test('History pages the sales and shows the sums of the whole list, carried forward by a sale', async () => {
  const home = hostHome();
  const host = startHost(home, PAGE_SCRIPT);
  running.push(host);
  const { before, after, sale, whole, later, detail, cards, error } = await host.next(90000);
  assert.equal(error, undefined, error);

  // Written whole, the list had no summary: History's first opening made and kept it.
  assert.equal(before.kept, false);
  assert.equal(before.keptAfter, true);
  assert.equal(before.view.count, 150);
  assert.deepEqual(before.view.cards.map((c) => c.invoice),
    ['20260114-INV-0150', '20260114-INV-0149', '20260114-INV-0148', '20260114-INV-0147', '20260114-INV-0146']);

  // The sale went in front and the summary with it.
  assert.equal(after.kept, true);
  assert.equal(after.view.count, 151);
  assert.equal(whole.length, 151);
  assert.equal(after.view.cards[0].invoice, sale.invoice_number);
  const money = (n) => '₹' + n.toFixed(2);
  const modes = sums(whole, 'payment_mode');
  assert.deepEqual(after.view.modes, [...modes].map(([mode, total]) => ({ mode, total: money(total) })));
  const days = sums(whole, 'date');
  assert.deepEqual(new Set(after.view.days.map((d) => d.date + ' ' + d.total)),
    new Set([...days].map(([date, total]) => date + ' ' + money(total))));

  // Later pages and a sale far down the list read as the list holds them.
  assert.deepEqual(later, whole.slice(140, 160).map((s) => s.invoice_number));
  assert.equal(detail, true);
  assert.match(cards[0], new RegExp(sale.invoice_number));
  assert.match(cards[1], /20260114-INV-0150/);
  assert.deepEqual(await host.close(), { code: 0, signal: null });
});
