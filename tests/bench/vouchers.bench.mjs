// The Vouchers screen with 20,000 vouchers in the browser build: from the click on the
// section to the first painted list, and from one keystroke in the search field to the
// repainted list. Targets: open under 150 ms, keystroke under 50 ms (medians).
//
// 20,000 vouchers encrypt to far more than the browser's local storage holds, so the page
// runs on an in-memory engine handed over through the host storage seam
// (window.quovaneHostStorage), as the desktop host's database engine is.
import { openApp } from '../e2e/lib/browser.mjs';
import { installMemoryEngine } from './lib/memory_engine.mjs';

const VOUCHERS = 20000;
const RUNS = 9;
const OPEN_TARGET_MS = 150;
const KEY_TARGET_MS = 50;

function vouchers(count) {
  const ledgers = ['led-cash', 'led-upi-bank', 'led-sales', 'led-purchase', 'led-debtors-default', 'led-creditors-default'];
  const list = [];
  for (let i = count; i > 0; i--) {
    const day = String(1 + (i % 28)).padStart(2, '0');
    const a = ledgers[i % ledgers.length];
    const b = ledgers[(i + 2) % ledgers.length];
    list.push({
      id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, type: i % 3 ? 'sales' : 'payment',
      number: `SAL-202501${day}-${String(i).padStart(4, '0')}`, date: `2025-01-${day}`,
      narration: `POS 202501${day}-INV-${String(i).padStart(4, '0')} — Customer ${i % 997}`,
      entries: [{ ledger_id: a, amount: 100 + (i % 50), type: 'debit' }, { ledger_id: b, amount: 100 + (i % 50), type: 'credit' }],
      source: i % 2 ? 'pos' : 'manual', source_ref: `tx-${i}`, created_at: '2025-01-02T08:35:00.000Z',
    });
  }
  return list;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)})`;

// Resolves with the time from `act` to the frame after the DOM change `ready` waits for.
function timed(page, act, ready) {
  return page.evaluate(([actText, readyText]) => new Promise((resolve) => {
    const done = new Function(`return (${readyText})()`);
    const start = performance.now();
    const watcher = new MutationObserver(() => {
      if (!done()) return;
      watcher.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    });
    watcher.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
    new Function(actText)();
  }), [act, ready.toString()]);
}

const app = await openApp();
try {
  await app.context.addInitScript(installMemoryEngine);
  const { page } = app;
  await page.goto(`${app.origin}/accounts/`);
  await page.getByTestId('accounts-area').waitFor({ timeout: 30000 });
  await page.evaluate((text) => window.quovaneCore.call('writeRecord', JSON.stringify({ key: 'qv_acc_vouchers', text })),
    JSON.stringify(vouchers(VOUCHERS)));

  const openings = [];
  for (let run = 0; run < RUNS; run++) {
    await page.locator('.acc-panel').getByRole('button', { name: 'Dashboard' }).click();
    await page.waitForTimeout(50);
    openings.push(await timed(page,
      `[...document.querySelectorAll('.acc-panel button')].find((b) => b.textContent.trim() === 'Vouchers').click();`,
      () => document.querySelector('[data-testid="voucher-card"]') !== null));
  }
  const count = await page.locator('[data-testid="voucher-card"]').count();

  const keystrokes = [];
  const search = page.getByLabel('Search vouchers');
  for (let run = 0; run < RUNS; run++) {
    await search.fill('customer 1');
    await page.waitForTimeout(50);
    const next = run % 2 ? '7' : '2';
    await search.focus();
    const query = `customer 1${next}`;
    keystrokes.push(await timed(page,
      `const input = document.querySelector('input[aria-label="Search vouchers"]');
       input.value = 'customer 1${next}'; input.dispatchEvent(new Event('input', { bubbles: true }));`,
      new Function(`return () => document.querySelector('[data-testid="vouchers-screen"]')?.dataset.query === ${JSON.stringify(query)}
        && document.querySelector('[data-testid="voucher-card"]') !== null`)()));
  }
  const coreMs = median(await page.evaluate(() => Array.from({ length: 9 }, () => {
    const start = performance.now();
    window.quovaneCore.call('voucherListView', JSON.stringify({ search: 'customer 12', type: '', limit: 60 }));
    return performance.now() - start;
  })));

  const openOk = median(openings) < OPEN_TARGET_MS;
  const keyOk = median(keystrokes) < KEY_TARGET_MS;
  console.log(`vouchers screen with ${VOUCHERS} vouchers (${count} cards painted): open ${spread(openings)}; ` +
    `target < ${OPEN_TARGET_MS} ms ${openOk ? 'OK' : 'OVER TARGET'}`);
  console.log(`one search keystroke to repaint: ${spread(keystrokes)}; target < ${KEY_TARGET_MS} ms ${keyOk ? 'OK' : 'OVER TARGET'}`);
  console.log(`voucher list view in the core (search over ${VOUCHERS}, first 60): median ${coreMs.toFixed(1)} ms`);
} finally {
  await app.done();
}
