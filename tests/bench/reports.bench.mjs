// The Reports view with 1,000 and 10,000 stored sales of 5 lines each, in Chromium: opening
// each view and switching the period (from the click to the painted frame: the core's pass
// over the snapshot plus the page's render), and building each of the six export files (the
// core's document model plus the PDF or XLSX writer, up to the download).
// Targets: a view painted < 150 ms, a period switch < 50 ms, an export < 1 s.
//
// 10,000 sales are about 20 MB of records, more than a page's local storage holds, so the page
// gets an in-memory storage engine through the host storage seam (window.quovaneHostStorage),
// as the desktop host gives it its SQLite one.
import { openApp } from '../e2e/lib/browser.mjs';
import { installMemoryEngine } from './lib/memory_engine.mjs';

const SIZES = (process.env.QV_REPORT_SIZES ?? '1000,10000').split(',').map(Number);
const RUNS = 5;
const TARGETS = { view: 150, period: 50, export: 1000 };

// Runs before the page's scripts: no native save dialog, so workbooks download as PDFs do.
function withoutSaveDialog() {
  delete window.showSaveFilePicker;
}

// Runs in the page: `count` sales over the last 400 days, 5 lines each, 300 customers.
function storeSales(count) {
  const products = Array.from({ length: 40 }, (_, i) => ({
    id: `product-${i}`, name: `Product ${i}`, sku: i % 7 ? `SKU-${100 + i}` : '', price: 10 + i * 2.5,
    icon: '📦', description: 'A catalogue item', track_stock: i % 2 === 0, cost_price: 5 + i, current_qty: 1e6,
  }));
  const modes = ['Cash', 'Cash', 'UPI', 'Pay Later'];
  const now = Date.now();
  const sales = [];
  for (let n = 0; n < count; n++) {
    const at = new Date(now - Math.floor((n / count) * 400 * 86400000) - 60000);
    const items = Array.from({ length: 5 }, (_, k) => ({
      ...products[(n * 3 + k * 7) % 40], quantity: 1 + ((n + k) % 3), kind: 'product',
    }));
    const subtotal = items.reduce((s, l) => s + l.price * l.quantity, 0);
    const mode = modes[n % 4];
    const day = at.toISOString().slice(0, 10).split('-').reverse().join('/');
    sales.push({
      id: crypto.randomUUID(), created_at: at.toISOString(),
      invoice_number: `${at.toISOString().slice(0, 10).replaceAll('-', '')}-INV-${String(n).padStart(5, '0')}`,
      date: day, time: '10:30:00', items, subtotal, tax_enabled: false, tax_rate: 0, tax_amount: 0, total: subtotal,
      received: mode === 'Pay Later' ? 0 : subtotal, balance: mode === 'Pay Later' ? subtotal : 0,
      total_qty: items.reduce((s, l) => s + l.quantity, 0), payment_mode: mode, pay_later: mode === 'Pay Later',
      customer: n % 10 === 0 ? { name: '', phone: '', address: '' }
        : { name: `Customer ${n % 300}`, phone: String(9000000000 + (n % 300)), address: 'Market Road' },
      currency: 'INR', currency_symbol: '₹',
    });
  }
  const text = JSON.stringify(sales);
  const ok = JSON.parse(window.quovaneCore.call('writeRecord', JSON.stringify({ key: 'qv_pos_transactions', text })));
  const engine = window.quovaneHostStorage;
  return { ok, megabytes: text.length / 1048576, entries: engine.keys().map((k) => [k, engine.getItem(k)]) };
}

// Runs in the page: clicks the button and resolves with the milliseconds until the frame
// after the next DOM change has begun (the change painted).
function clickUntilPainted(label) {
  return new Promise((resolve) => {
    const button = [...document.querySelectorAll('.rp-bar button')].find((b) => b.textContent.trim() === label);
    if (button.classList.contains('is-on')) {
      resolve(0);
      return;
    }
    const start = performance.now();
    const watcher = new MutationObserver(() => {
      watcher.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    });
    watcher.observe(document.querySelector('[data-testid="reports"]'), { childList: true, subtree: true, characterData: true, attributes: true });
    button.click();
  });
}

// Runs in the page: clicks an export button and resolves with the milliseconds until the
// finished file is handed to the download link.
function clickUntilDownload(label) {
  return new Promise((resolve) => {
    const click = HTMLAnchorElement.prototype.click;
    const start = performance.now();
    HTMLAnchorElement.prototype.click = function clicked() {
      HTMLAnchorElement.prototype.click = click;
      resolve(performance.now() - start);
    };
    [...document.querySelectorAll('.rp-bar button')].find((b) => b.textContent.trim() === label).click();
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `median ${median(values).toFixed(1)} ms (${Math.min(...values).toFixed(1)}–${Math.max(...values).toFixed(1)})`;
const verdict = (values, target) => (median(values) < target ? 'OK' : 'OVER TARGET');

const app = await openApp();
try {
  for (const size of SIZES) {
    // The sales are stored once as the program stores them, then a fresh page starts with them.
    const seeding = await app.browser.newContext();
    await seeding.addInitScript(installMemoryEngine, []);
    await seeding.addInitScript(withoutSaveDialog);
    const seedPage = await seeding.newPage();
    await seedPage.goto(`${app.origin}/reports/`);
    await seedPage.waitForFunction(() => window.quovaneCore !== undefined, null, { timeout: 20000 });
    const stored = await seedPage.evaluate(storeSales, size);
    await seeding.close();
    if (!stored.ok) throw new Error(`the ${size} sales were not stored`);

    const context = await app.browser.newContext({ viewport: { width: 1400, height: 860 } });
    await context.addInitScript(installMemoryEngine, stored.entries);
    await context.addInitScript(withoutSaveDialog);
    const page = await context.newPage();
    page.on('crash', () => console.error('the page crashed'));
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    // Opening the page: the core loads, reads and decrypts the sales, takes the snapshot and
    // paints Overview (the page's clock starts at navigation).
    await page.goto(`${app.origin}/reports/`);
    await page.getByTestId('reports-overview').waitFor({ timeout: 60000 });
    const loadMs = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now()))));
    // The snapshot alone, from the records already decrypted.
    const snapshot = await page.evaluate((runs) => Array.from({ length: runs }, () => {
      const start = performance.now();
      window.quovaneCore.call('reportsOpen', '{}');
      return performance.now() - start;
    }), RUNS);

    const views = { Overview: [], Products: [], Ledger: [] };
    const periods = { Overview: [], Products: [] };
    for (let r = 0; r < RUNS; r++) {
      for (const view of ['Products', 'Ledger', 'Overview']) views[view].push(await page.evaluate(clickUntilPainted, view));
      for (const view of ['Overview', 'Products']) {
        if (view === 'Products') await page.evaluate(clickUntilPainted, 'Products');
        for (const period of ['Today', 'Month', 'Year', 'Week']) periods[view].push(await page.evaluate(clickUntilPainted, period));
      }
      await page.evaluate(clickUntilPainted, 'Overview');
    }

    const exports = {};
    for (const [view, file] of [['Overview', 'billing'], ['Products', 'product'], ['Ledger', 'ledger']]) {
      await page.evaluate(clickUntilPainted, view);
      if (view !== 'Ledger') await page.evaluate(clickUntilPainted, 'Year');
      for (const format of ['PDF', 'Excel']) {
        const times = [];
        for (let r = 0; r < 3; r++) times.push(await page.evaluate(clickUntilDownload, format));
        exports[`${file} ${format}`] = times;
      }
    }

    console.log(`reports with ${size} sales of 5 lines (${stored.megabytes.toFixed(1)} MB of records):`);
    console.log(`  page load to Overview painted (core load, decrypt, snapshot, paint): ${loadMs.toFixed(0)} ms`);
    console.log(`  snapshot of the stored sales (open or refresh, records already decrypted): ${range(snapshot)}`);
    for (const [view, times] of Object.entries(views)) {
      console.log(`  view ${view} painted: ${range(times)}; target < ${TARGETS.view} ms ${verdict(times, TARGETS.view)}`);
    }
    for (const [view, times] of Object.entries(periods)) {
      console.log(`  period switch in ${view}: ${range(times)}; target < ${TARGETS.period} ms ${verdict(times, TARGETS.period)}`);
    }
    for (const [name, times] of Object.entries(exports)) {
      console.log(`  export ${name} (year / all customers): ${range(times)}; target < ${TARGETS.export} ms ${verdict(times, TARGETS.export)}`);
    }
    await context.close();
  }
} finally {
  await app.done();
}
