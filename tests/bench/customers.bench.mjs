// The customer directory with 10,000 stored sales from 5,000 customers (and 20,000 vouchers in
// the book), in the browser build: from the click on "Customers" to the first painted table,
// and from one keystroke in its search to the repainted table. Targets: open < 150 ms,
// keystroke < 50 ms (medians).
//
// The records are far more than the browser's local storage holds, so the page runs on an
// in-memory engine handed to it through the host storage seam (window.quovaneHostStorage);
// records are written through the core, encrypted as the program stores them.
import { openApp } from '../e2e/lib/browser.mjs';
import { installMemoryEngine } from './lib/memory_engine.mjs';

const SALES = 10_000;
const CUSTOMERS = 5_000;
const VOUCHERS = 20_000;
const OPENINGS = 7;
const TARGET_OPEN_MS = 150;
const TARGET_KEY_MS = 50;

function medianOf(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const figures = (values) =>
  `median ${medianOf(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)})`;

/** Runs in the page: stores the customers, the sales and the vouchers through the core. */
function seed([sales, customers, vouchers]) {
  const call = (name, args) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args)));
  const phone = (c) => `98${String(c).padStart(8, '0')}`;
  const people = [];
  for (let c = 0; c < customers; c++) {
    people.push({ id: `cust-${c}`, name: `Customer ${c}`, phone: phone(c), address: `${c} Market Road, Ward ${c % 40}` });
  }
  const list = [];
  for (let i = sales; i > 0; i--) {
    const c = i % customers;
    const total = 50 + (i % 400);
    const payLater = i % 7 === 0;
    list.push({
      id: `sale-${i}`, created_at: new Date(Date.UTC(2025, 0, 1) + i * 600_000).toISOString(),
      invoice_number: `INV-${String(i).padStart(5, '0')}`, date: '01/01/2025', time: '10:00:00',
      items: [{ id: 'p1', name: 'Masala Tea', sku: 'BEV-01', price: total, quantity: 1, kind: 'product', icon: '☕', description: '' }],
      subtotal: total, tax_enabled: false, tax_rate: 0, tax_amount: 0, total,
      received: payLater ? 0 : total, balance: payLater ? total : 0, total_qty: 1,
      payment_mode: payLater ? 'Pay Later' : 'Cash', pay_later: payLater,
      customer: { name: `Customer ${c}`, phone: phone(c), address: '' }, currency: 'INR', currency_symbol: '₹',
    });
  }
  const book = [];
  for (let v = 0; v < vouchers; v++) {
    book.push({ id: `v-${v}`, type: 'sales', number: `SAL-20250101-${v}`, date: '2025-01-01', narration: `Sale ${v}`,
      entries: [{ ledger_id: 'led-cash', amount: 100, type: 'debit' }, { ledger_id: 'led-sales', amount: 100, type: 'credit' }],
      source: 'pos', source_ref: `sale-${v}`, created_at: '2025-01-01T04:30:00.000Z' });
  }
  for (const [key, value] of [['qv_pos_customers', people], ['qv_pos_transactions', list], ['qv_acc_vouchers', book]]) {
    if (call('writeRecord', { key, text: JSON.stringify(value) }) !== true) throw new Error(`could not store ${key}`);
  }
}

/** Runs in the page: clicks a section and waits for the frame after the table appeared. */
function openCustomers() {
  return new Promise((resolve) => {
    const button = [...document.querySelectorAll('.acc-panel button')].find((b) => b.textContent.trim() === 'Customers');
    const start = performance.now();
    const watcher = new MutationObserver(() => {
      if (!document.querySelector('[data-testid="customers-table"] tr[data-customer]')) return;
      watcher.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    });
    watcher.observe(document.body, { childList: true, subtree: true });
    button.click();
  });
}

/** Runs in the page: types `text` one key at a time, timing each until the frame after it. */
async function typeSearch(text) {
  const input = document.querySelector('input[placeholder="Search by name, phone, or address…"]');
  const timings = [];
  for (let i = text ? 1 : 0; i <= text.length; i++) {
    const start = performance.now();
    input.value = text.slice(0, i);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    timings.push(performance.now() - start);
  }
  return { timings, shown: document.querySelectorAll('[data-testid="customers-table"] tr[data-customer]').length };
}

const app = await openApp();
try {
  await app.context.addInitScript(installMemoryEngine);
  const { page } = app;
  await page.goto(`${app.origin}/accounts/`);
  await page.getByTestId('accounts-area').waitFor({ timeout: 30000 });
  await page.evaluate(seed, [SALES, CUSTOMERS, VOUCHERS]);
  await page.waitForTimeout(1500);  // let the mirror's save of the seeded records pass

  const opens = [];
  for (let run = 0; run < OPENINGS; run++) {
    opens.push(await page.evaluate(openCustomers));
    if (run === 0) {
      const heading = await page.locator('[data-testid="customers-screen"] h1').textContent();
      if (heading !== `Customers (${CUSTOMERS})`) throw new Error(`unexpected heading ${heading}`);
    }
    await page.locator('.acc-panel').getByRole('button', { name: 'Groups', exact: true }).click();
  }
  await page.evaluate(openCustomers);
  const keys = [];
  for (const query of ['customer 12', '98000', 'ward 3']) {
    const { timings } = await page.evaluate(typeSearch, query);
    keys.push(...timings);
    await page.evaluate(typeSearch, '');
  }
  const open = medianOf(opens);
  const key = medianOf(keys);
  console.log(`customers directory, ${SALES} sales from ${CUSTOMERS} customers, ${VOUCHERS} vouchers:`);
  console.log(`  open to first painted table: first ${opens[0].toFixed(1)} ms, ${figures(opens)}; ` +
    `target < ${TARGET_OPEN_MS} ms ${open < TARGET_OPEN_MS ? 'OK' : 'OVER TARGET'}`);
  console.log(`  one keystroke of search to repaint: ${figures(keys)} over ${keys.length} keys; ` +
    `target < ${TARGET_KEY_MS} ms ${key < TARGET_KEY_MS ? 'OK' : 'OVER TARGET'}`);
} finally {
  await app.done();
}
