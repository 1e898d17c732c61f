// Reports in the desktop program, where the sales are rows of the database with the engine's
// change stamps: the snapshot is made from the rows, kept from one opening to the next while
// they are unchanged, and carried over a sale at the counter (the sale alone read and put in
// front); made ahead of the first opening, the opening reads only what was sold since.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { COUNTER_PAGE, hostHome, startHost } from '../lib/host.mjs';

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

const PAGE_SCRIPT = `
  ${COUNTER_PAGE}
  if (!sessionStorage.getItem('reports-phase')) {
    addTea();
    const sales = Array.from({ length: 150 }, (_, n) => ({
      id: 'sale-' + n, invoice_number: '20250614-INV-' + String(150 - n).padStart(4, '0'),
      date: '14/06/2025', time: '10:00:00', created_at: '2025-06-14T04:30:00.000Z', payment_mode: 'Cash',
      total: 10 + n, subtotal: 10 + n, received: 10 + n, balance: 0, total_qty: 1, currency_symbol: '₹',
      items: [{ name: 'Masala Tea', sku: 'BEV-01', icon: '☕', price: 10 + n, quantity: 1, kind: 'product' }],
      customer: { name: 'Customer ' + (n % 40), phone: '', address: '' },
    }));
    core('writeRecord', { key: 'qv_pos_transactions', text: JSON.stringify(sales) });
    sessionStorage.setItem('reports-phase', 'sell');
    location.reload();  // a core that has read nothing of the list
    return;
  }
  const ledger = (search) => core('reportsView', { view: 'ledger', search }).groups;
  if (sessionStorage.getItem('reports-phase') === 'sell') {
    const opened = [core('reportsOpen')];
    const before = ledger('');
    core('reportsClose');
    opened.push(core('reportsOpen'));
    core('reportsClose');
    await sellTwoTeas();
    opened.push(core('reportsOpen'));
    const ravi = ledger('Ravi');
    core('reportsClose');
    sessionStorage.setItem('reports-phase', 'prepare');
    report({ opened, before, ravi });
    location.reload();  // again a core that has read nothing of the list
    return;
  }
  // Made ahead in slices (as the page's own runner does after the start), then a sale.
  while (!core('reportsPrepare').done);
  await sellTwoTeas();
  const opened = core('reportsOpen');
  const ravi = ledger('Ravi');
  const invoice = core('reportsView', { view: 'overview', period: 'year', search: 'Ravi' }).list;
  core('reportsClose');
  report({ opened, ravi, invoice });
`;

test('Reports reads the sales rows, keeps its figures and carries them over a sale, made ahead or not', async () => {
  const host = startHost(hostHome(), PAGE_SCRIPT);
  running.push(host);
  const { opened, before, ravi, error } = await host.next(90000);
  assert.equal(error, undefined, error);
  // The sale is put in front by this opening or by the page's own preparation before it.
  assert.deepEqual(opened.map(({ count, built }) => ({ count, built })),
    [{ count: 150, built: true }, { count: 150, built: false }, { count: 151, built: false }]);
  // 40 customers, the one who spent most first: n % 40 == 29 holds 29, 69, 109 and 149.
  assert.equal(before.length, 40);
  assert.deepEqual(before[0], { key: 'Customer 29', name: 'Customer 29', phone: '', spent: '₹396.00', count: '4 invoices' });
  assert.deepEqual(ravi, [{ key: 'Ravi', name: 'Ravi', phone: '9876543210', spent: '₹150.00', count: '1 invoice' }]);

  const prepared = await host.next(90000);
  assert.equal(prepared.error, undefined, prepared.error);
  // Ready before the sale, the opening after it read no more than that sale.
  assert.deepEqual({ count: prepared.opened.count, built: prepared.opened.built }, { count: 152, built: false });
  assert.deepEqual(prepared.ravi, [{ key: 'Ravi', name: 'Ravi', phone: '9876543210', spent: '₹300.00', count: '2 invoices' }]);
  assert.equal(prepared.invoice.rows.length, 2);
  assert.ok(prepared.invoice.rows.every((row) => row.customer === 'Ravi' && row.total === '₹150.00'), JSON.stringify(prepared.invoice));
  assert.deepEqual(await host.close(), { code: 0, signal: null });
});

// Sales in time order (as the counter records them) with History's sums kept beside them: the
// order is kept there too, so an opening reads no sale, a week's view only the first page, and
// the ledger every sale.
const ORDERED_SCRIPT = `
  ${COUNTER_PAGE}
  if (!sessionStorage.getItem('ordered-phase')) {
    // 600 sales two a day, the newest first: today at noon and midnight, then each day before.
    const noon = new Date();
    noon.setHours(12, 0, 0, 0);
    const sales = Array.from({ length: 600 }, (_, n) => {
      const at = new Date(noon);
      at.setHours(12 - 12 * n);
      return {
        id: 'sale-' + n, invoice_number: 'INV-' + String(600 - n).padStart(4, '0'), created_at: at.toISOString(),
        payment_mode: n % 2 ? 'Cash' : 'UPI', total: 10, subtotal: 10, received: 10, balance: 0, total_qty: 1,
        currency_symbol: '₹', customer: { name: 'Customer ' + (n % 3), phone: '', address: '' },
        items: [{ name: 'Masala Tea', sku: 'BEV-01', icon: '☕', price: 10, quantity: 1, kind: 'product' }],
      };
    });
    core('writeRecord', { key: 'qv_pos_transactions', text: JSON.stringify(sales) });
    core('historyView', { limit: 1 });  // History's first opening keeps its sums beside the sales
    sessionStorage.setItem('ordered-phase', 'open');
    location.reload();  // a core that has read nothing of the list
    return;
  }
  // The page's own preparation may have begun (some seconds after the start): said, not stopped.
  let prepared = false;
  const call = window.quovaneCore.call;
  window.quovaneCore.call = (name, args) => {
    prepared ||= name === 'reportsPrepare';
    return call(name, args);
  };
  const holds = (view, period) => core('reportsHolds', { view, period }).holds;
  const opened = core('reportsOpen').count;
  const held = [holds('overview', 'week')];
  const week = core('reportsView', { view: 'overview', period: 'week', search: '' });
  held.push(holds('overview', 'week'), holds('ledger'));
  core('reportsClose');
  const afterWeek = core('reportsOpen').count;
  core('reportsRead', { view: 'ledger' });
  held.push(holds('ledger'));
  const ledger = core('reportsView', { view: 'ledger', search: '' }).groups.map((g) => [g.name, g.count]);
  core('reportsClose');
  report({ prepared, opened, held, afterWeek, whole: core('reportsOpen').count, invoices: week.invoicesText, ledger });
`;

test('Reports opened on sales kept in time order reads only what each view needs', async () => {
  const host = startHost(hostHome(), ORDERED_SCRIPT);
  running.push(host);
  const seen = await host.next(90000);
  assert.equal(seen.error, undefined, seen.error);
  assert.equal(seen.invoices, '14 invoices');
  assert.deepEqual(seen.ledger, [['Customer 0', '200 invoices'], ['Customer 1', '200 invoices'], ['Customer 2', '200 invoices']]);
  assert.equal(seen.whole, 600);
  assert.deepEqual(seen.held.slice(1), seen.prepared ? [true, seen.held[2], true] : [true, false, true]);
  if (!seen.prepared) {
    // Nothing read at the opening; the week's 14 sales in the first page of 100.
    assert.deepEqual({ opened: seen.opened, week: seen.held[0], afterWeek: seen.afterWeek },
      { opened: 0, week: false, afterWeek: 100 });
  }
  assert.deepEqual(await host.close(), { code: 0, signal: null });
});
