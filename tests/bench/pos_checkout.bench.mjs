// completeSale of a 10-line cart in the browser build, with 1,000 and 3,000 one-line sales
// already in local storage, encrypted as the program stores them (3,000 such sales are about
// what the browser's 5.2 million characters hold beside the rest of the book, so the earlier
// sales' vouchers are left out here; the native benchmark carries them).
// Prints the median of several checkouts for each and how it grows; target < 100 ms at 1,000.
import { openApp } from '../e2e/lib/browser.mjs';

const SIZES = [1000, 3000];
const RUNS = 9;

const app = await openApp();
try {
  await app.page.goto(`${app.origin}/pos/`);
  await app.page.waitForFunction(() => window.quovaneCore !== undefined, null, { timeout: 20000 });
  const medians = {};
  for (const sales of SIZES) {
    const result = await app.page.evaluate(({ sales, runs }) => {
      const call = (name, args = {}) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args)));
      for (const key of Object.keys(localStorage)) if (key.startsWith('qv_')) localStorage.removeItem(key);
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
      for (let n = 0; n < sales; n++) {
        const id = crypto.randomUUID();
        transactions.unshift({
          id, created_at: '2026-01-14T05:00:00.000Z', invoice_number: `20260114-INV-${n + 1}`, date: '14/01/2026',
          time: '10:30:00', items: [line(n % 10, 2)], subtotal: 100,
          tax_enabled: false, tax_rate: 0, tax_amount: 0, total: 100, received: 100, balance: 0,
          total_qty: 2, payment_mode: 'Cash', pay_later: false,
          customer: { name: `Customer ${n % 50}`, phone: String(9000000000 + (n % 50)), address: '' },
          currency: 'INR', currency_symbol: '₹',
        });
      }
      const stored = [['qv_pos_products', products], ['qv_pos_transactions', transactions]].map(
        ([key, value]) => call('writeRecord', { key, text: JSON.stringify(value) }));
      if (stored.includes(false)) return { error: `the ${sales} sales do not fit in local storage` };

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
      for (const key of Object.keys(localStorage)) used += key.length + localStorage.getItem(key).length;
      return { median: times[Math.floor(times.length / 2)], used };
    }, { sales, runs: RUNS });
    if (result.error) throw new Error(result.error);
    medians[sales] = result.median;
    console.log(`completeSale (browser), 10-line cart, ${sales} sales stored: median ${result.median.toFixed(1)} ms ` +
      `over ${RUNS} checkouts; local storage holds ${(result.used / 1e6).toFixed(2)} M characters`);
  }
  const [small, large] = SIZES.map((n) => medians[n]);
  console.log(`growth from ${SIZES[0]} to ${SIZES[1]} sales: x${(large / small).toFixed(1)}; ` +
    `target < 100 ms at ${SIZES[0]}: ${small < 100 ? 'met' : 'MISSED'}`);
} finally {
  await app.done();
}
