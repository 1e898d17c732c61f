// Opening the transaction history with 3,000 stored sales: from the click on "History" to
// the first painted list, in Chromium. Target: under 200 ms (median of several openings).
import { openApp } from '../e2e/lib/browser.mjs';
import { openPos, core } from '../e2e/lib/pos.mjs';

const SALES = 3000;
const RUNS = 7;
const TARGET_MS = 200;
const RUNS_IN_PAGE = 9;

function medianOf(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function sales(count) {
  const list = [];
  for (let i = count; i > 0; i--) {
    const day = String(1 + (i % 28)).padStart(2, '0');
    const items = [0, 1, 2].map((k) => ({
      id: `item-${k}`, name: `Catalogue item ${k}`, sku: `SKU-${k}`, price: 40 + k, quantity: 1 + k,
      kind: k === 2 ? 'service' : 'product', icon: '📦', description: '',
    }));
    const total = items.reduce((s, l) => s + l.price * l.quantity, 0);
    list.push({
      id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, created_at: '2025-01-02T08:35:00.000Z',
      invoice_number: `202501${day}-INV-${String(i).padStart(4, '0')}`, date: `${day}/01/2025`, time: '14:05:09',
      items, subtotal: total, tax_enabled: false, tax_rate: 0, tax_amount: 0, total, received: total, balance: 0,
      total_qty: 6, payment_mode: i % 3 ? 'Cash' : 'UPI', pay_later: false,
      customer: { name: `Customer ${i}`, phone: '9876543210', address: '' }, currency: 'INR', currency_symbol: '₹',
    });
  }
  return list;
}

const app = await openApp();
try {
  const pos = await openPos(app, { seed: {} });
  const { page } = pos;
  await core(page, 'writeRecord', { key: 'qv_pos_transactions', text: JSON.stringify(sales(SALES)) });
  await page.reload();
  await page.waitForSelector('.pos-screen');
  const timings = [];
  for (let run = 0; run < RUNS; run++) {
    const ms = await page.evaluate(() => new Promise((resolve) => {
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim().startsWith('History'));
      const start = performance.now();
      const watcher = new MutationObserver(() => {
        if (!document.querySelector('.qv-history .qv-card')) return;
        watcher.disconnect();
        // The list is painted once the frame after it was committed has begun.
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
      });
      watcher.observe(document.body, { childList: true, subtree: true });
      button.click();
    }));
    timings.push(ms);
    await page.getByRole('button', { name: 'Close transaction history' }).click();
  }
  const median = medianOf(timings);
  // The dialog's own share: the core's view of the first page of cards and the summary.
  const viewMs = medianOf(await page.evaluate((runs) => Array.from({ length: runs }, () => {
    const start = performance.now();
    JSON.parse(window.quovaneCore.call('historyView', JSON.stringify({ limit: 40 })));
    return performance.now() - start;
  }), RUNS_IN_PAGE));
  console.log(`history with ${SALES} sales: first painted list median ${median.toFixed(1)} ms ` +
    `(min ${Math.min(...timings).toFixed(1)}, max ${Math.max(...timings).toFixed(1)}; target < ${TARGET_MS} ms) ` +
    `${median < TARGET_MS ? 'OK' : 'OVER TARGET'}`);
  console.log(`history view in the core (summary + first 40 cards of ${SALES}): median ${viewMs.toFixed(1)} ms`);
  await pos.close();
} finally {
  await app.done();
}
