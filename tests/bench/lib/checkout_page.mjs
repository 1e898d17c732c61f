// Runs in the page: stores `sales` sales of `linesPerSale` lines (and, with `withVouchers`,
// their vouchers) encrypted as the program stores them, then times `runs` checkouts of a
// 10-line cart. Uses the host's storage engine when the page has one, else local storage.
// The benchmarks hand it to the page as a function, so it must not close over anything.
export function checkoutWithStoredSales({ sales, runs, linesPerSale = 2, withVouchers = true }) {
  const call = (name, args = {}) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args)));
  const engine = window.quovaneHostStorage ?? {
    keys: () => Object.keys(localStorage), getItem: (k) => localStorage.getItem(k),
    removeItem: (k) => localStorage.removeItem(k),
  };
  for (const key of engine.keys()) if (key.startsWith('qv_')) engine.removeItem(key);
  const line = (i, quantity) => ({
    id: `product-${i}`, name: `Product ${i}`, sku: `SKU-${1000 + i}`, price: 10 + i * 1.25, icon: '📦',
    description: '', track_stock: true, cost_price: 5 + i * 0.5, current_qty: 1e9,
    quantity, kind: 'product', cost_at_sale: 5 + i * 0.5,
  });
  const products = Array.from({ length: 10 }, (_, i) => {
    const { quantity, kind, cost_at_sale, ...product } = line(i, 0);
    return product;
  });
  const transactions = [];
  const vouchers = [];
  for (let n = 0; n < sales; n++) {
    const id = crypto.randomUUID();
    const invoice = `20260114-INV-${n + 1}`;
    transactions.unshift({
      id, created_at: '2026-01-14T05:00:00.000Z', invoice_number: invoice, date: '14/01/2026',
      time: '10:30:00', items: [line(n % 10, 2), line((n + 3) % 10, 1)].slice(0, linesPerSale), subtotal: 100,
      tax_enabled: false, tax_rate: 0, tax_amount: 0, total: 100, received: 100, balance: 0,
      total_qty: linesPerSale > 1 ? 3 : 2, payment_mode: 'Cash', pay_later: false,
      customer: { name: `Customer ${n % 50}`, phone: String(9000000000 + (n % 50)), address: '' },
      currency: 'INR', currency_symbol: '₹',
    });
    if (!withVouchers) continue;
    const voucher = (type, number, ref, entries) => ({
      id: crypto.randomUUID(), type, number, date: '2026-01-14', narration: `POS ${invoice}`,
      entries, source: 'pos', source_ref: ref, created_at: '2026-01-14T05:00:00.000Z',
    });
    vouchers.unshift(voucher('sales', `POS-${invoice}`, id, [
      { ledger_id: 'led-cash', amount: 100, type: 'debit' },
      { ledger_id: 'led-sales', amount: 100, type: 'credit' }]));
    vouchers.unshift(voucher('journal', `POS-${invoice}-COGS`, `${id}:cogs`, [
      { ledger_id: 'led-cogs', amount: 40, type: 'debit' },
      { ledger_id: 'led-stock', amount: 40, type: 'credit' }]));
  }
  const records = [['qv_pos_products', products], ['qv_pos_transactions', transactions]];
  if (withVouchers) records.push(['qv_acc_vouchers', vouchers]);
  const stored = records.map(([key, value]) => call('writeRecord', { key, text: JSON.stringify(value) }));
  if (stored.includes(false)) return { error: `the ${sales} sales do not fit in the page's storage` };

  const cart = () => {
    const { cart } = call('emptyCart');
    cart.lines = Array.from({ length: 10 }, (_, i) => line(i, 1 + (i % 3)));
    cart.customer = { name: 'Ravi', phone: '9876543210', address: '' };
    cart.receivedText = '2000';
    return cart;
  };
  call('completeSale', { cart: cart() });  // seeds the chart of accounts
  const times = [];
  for (let r = 0; r < runs; r++) {
    const c = cart();
    const start = performance.now();
    const outcome = call('completeSale', { cart: c });
    times.push(performance.now() - start);
    if (outcome.event !== 'sale-recorded') return { error: `checkout answered ${outcome.event}: ${outcome.reason ?? ''}` };
  }
  times.sort((a, b) => a - b);
  let used = 0;
  // A list kept as rows (the desktop engine) counts by its rows' text.
  for (const key of engine.keys()) used += key.length + (engine.getItem(key) ?? engine.readRows?.(key) ?? '').length;
  return { median: times[Math.floor(times.length / 2)], used };
}
