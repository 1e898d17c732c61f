// The statement screens on a large book: from the click on a section of the Accounts area to
// the first painted frame of its screen (heading, controls and the "Computing…" line), and to
// the painted statement, in Chromium. Book: 10,000 POS sales with their 10,000 receipts over
// 60 ledgers. Target: first paint under 150 ms for every screen (median of several openings).
//
// 20,000 encrypted vouchers do not fit in Chromium's local storage (about 5 MB), so the page
// gets an in-memory storage engine through the same pluggable hook the desktop host uses.
import { openApp } from '../e2e/lib/browser.mjs';
import { installMemoryEngine } from './lib/memory_engine.mjs';

const SALES = 10_000;
const RUNS = 5;
const TARGET_MS = 150;
const SECTIONS = ['Day Book', 'Ledger Statement', 'Trial Balance', 'Trading Account', 'Profit & Loss', 'Balance Sheet'];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Runs in the page: 48 customer ledgers (with the 12 default ones, 60), then for each sale
// a sales voucher on a customer and its receipt into cash or the bank, dated through the
// active fiscal year up to today.
function storeBook(sales) {
  const call = (name, args = {}) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args)));
  call('seedDefaultsIfNeeded');
  const customers = Array.from({ length: 48 }, (_, i) =>
    call('addLedger', { fields: { name: `Customer ${i + 1}`, group_id: 'grp-debtors', opening_balance: 0, opening_type: 'debit' } }));
  const fy = call('getCurrentFiscalYear');
  const start = new Date(`${fy.from}T00:00:00`);
  const days = Math.max(1, Math.floor((Date.now() - start.getTime()) / 86_400_000));
  const date = (n) => {
    const d = new Date(start.getTime() + (n % days) * 86_400_000);
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  };
  const vouchers = [];
  for (let n = 0; n < sales; n++) {
    const customer = customers[n % customers.length];
    const amount = 100 + (n % 37) * 5;
    const on = date(n);
    const created = new Date(start.getTime() + n * 60_000).toISOString();
    vouchers.push({
      id: crypto.randomUUID(), type: 'sales', number: `POS-INV-${n + 1}`, date: on,
      narration: `POS INV-${n + 1} — ${customer.name}`, source: 'pos', source_ref: `tx-${n}`, created_at: created,
      entries: [{ ledger_id: customer.id, amount, type: 'debit' }, { ledger_id: 'led-sales', amount, type: 'credit' }],
    });
    vouchers.push({
      id: crypto.randomUUID(), type: 'receipt', number: `RCT-${n + 1}`, date: on,
      narration: `Received from ${customer.name}`, source: 'manual', created_at: created,
      entries: [{ ledger_id: n % 3 ? 'led-cash' : 'led-upi-bank', amount, type: 'debit' },
        { ledger_id: customer.id, amount, type: 'credit' }],
    });
  }
  vouchers.reverse();  // newest first, as stored
  return call('writeRecord', { key: 'qv_acc_vouchers', text: JSON.stringify(vouchers) });
}

// Runs in the page: clicks a section and times its first painted frame and its painted statement.
function openSection(label) {
  return new Promise((resolve) => {
    const button = [...document.querySelectorAll('.acc-panel__item')].find((b) => b.textContent === label);
    const start = performance.now();
    let firstPaint = null;
    const painted = (then) => requestAnimationFrame(() => setTimeout(then, 0));
    const check = () => {
      const screen = document.querySelector('.acc-area__content .st-screen');
      if (!screen) return;
      if (firstPaint === null) {
        firstPaint = 0;
        painted(() => { firstPaint = performance.now() - start; check(); });
        return;
      }
      if (firstPaint > 0 && !screen.querySelector('[data-testid=statement-computing]')) {
        watcher.disconnect();
        painted(() => resolve({ firstPaint, complete: performance.now() - start }));
      }
    };
    const watcher = new MutationObserver(check);
    watcher.observe(document.body, { childList: true, subtree: true });
    button.click();
  });
}

const app = await openApp();
try {
  const context = await app.browser.newContext({ viewport: { width: 1400, height: 900 } });
  await context.addInitScript(installMemoryEngine);
  const page = await context.newPage();
  await page.goto(`${app.origin}/accounts/`);
  await page.waitForSelector('[data-testid=accounts-area]');
  if (!(await page.evaluate(storeBook, SALES))) throw new Error('the book could not be stored');

  let over = 0;
  for (const label of SECTIONS) {
    const runs = [];
    for (let r = 0; r < RUNS; r++) {
      await page.locator('.acc-panel').getByRole('button', { name: 'Dashboard', exact: true }).click();
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
      runs.push(await page.evaluate(openSection, label));
    }
    const first = runs.map((t) => t.firstPaint);
    const complete = runs.map((t) => t.complete);
    const ok = median(first) < TARGET_MS;
    if (!ok) over++;
    console.log(`${label.padEnd(17)} first paint median ${median(first).toFixed(1)} ms ` +
      `(${Math.min(...first).toFixed(1)}–${Math.max(...first).toFixed(1)}; target < ${TARGET_MS} ms) ${ok ? 'OK' : 'OVER TARGET'}` +
      ` · statement painted median ${median(complete).toFixed(1)} ms (${Math.min(...complete).toFixed(1)}–${Math.max(...complete).toFixed(1)})`);
  }
  console.log(`statement screens on ${SALES * 2} vouchers: ${over ? `${over} over target` : 'every first paint within target'}`);
} finally {
  await app.done();
}
