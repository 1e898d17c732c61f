// The cashier's hot path in Chromium: with 500 catalogue items and a 50-line cart, one
// click on a tile until the cart shows the new quantity and the page is laid out again.
// Prints the median and the 95th percentile; the target is a median under 16 ms.
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { serveDist } from '../e2e/lib/server.mjs';
import { core, posReady } from '../e2e/lib/pos.mjs';

const ITEMS = 500;
const LINES = 50;
const CLICKS = 60;
const TARGET_MS = 16;

const server = await serveDist();
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext({ viewport: { width: 1400, height: 860 } })).newPage();
  await page.goto(`${server.origin}/pos/`);
  await posReady(page);
  const catalogue = Array.from({ length: ITEMS }, (_, i) => ({
    name: `Item ${String(i + 1).padStart(3, '0')}`,
    sku: `SKU-${i + 1}`,
    price: 10 + (i % 90),
    icon: '📦',
    description: i % 3 ? 'A catalogue item for the benchmark' : '',
    ...(i % 2 ? { track_stock: true, cost_price: 4, opening_qty: 1000, current_qty: 1000 } : {}),
  }));
  await core(page, 'saveProducts', { products: catalogue.map((p, i) => ({ id: `bench-${i}`, ...p })) });
  await page.reload();
  await posReady(page);
  const tiles = page.locator('.pos-catalogue [data-item]');
  if ((await tiles.count()) !== ITEMS) throw new Error(`expected ${ITEMS} tiles`);
  for (let i = 0; i < LINES; i++) await tiles.nth(i).click();

  const times = await page.evaluate(async ({ clicks, lines }) => {
    const tiles = [...document.querySelectorAll('.pos-catalogue [data-item]')];
    const cart = document.querySelector('.pos-lines');
    const out = [];
    for (let i = 0; i < clicks; i++) {
      const tile = tiles[i % lines];
      const id = tile.getAttribute('data-item');
      const count = () => cart.querySelector(`[data-line="${id}"] .pos-line__count`).textContent;
      const before = count();
      const start = performance.now();
      tile.click();
      // Preact renders on a microtask; wait for the cart to change, then force style+layout.
      for (let spins = 0; count() === before; spins++) {
        await (spins < 1000 ? Promise.resolve() : new Promise((ok) => setTimeout(ok, 0)));
      }
      document.body.getBoundingClientRect();
      out.push(performance.now() - start);
      await new Promise((ok) => setTimeout(ok, 20));
    }
    return out;
  }, { clicks: CLICKS, lines: LINES });

  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const p95 = times[Math.floor(times.length * 0.95)];
  console.log(`pos tile click → repainted cart (${ITEMS} items, ${LINES}-line cart, ${CLICKS} clicks): ` +
    `median ${median.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms (target median < ${TARGET_MS} ms): ` +
    (median < TARGET_MS ? 'met' : 'NOT MET'));
} finally {
  await browser.close();
  await server.close();
}
