// completeSale of a 10-line cart in the browser build, with 1,000 and 3,000 one-line sales
// already in local storage, encrypted as the program stores them (3,000 such sales are about
// what the browser's 5.2 million characters hold beside the rest of the book, so the earlier
// sales' vouchers are left out here; the native benchmark carries them).
// Prints the median of several checkouts for each and how it grows; target < 100 ms at 1,000.
import { openApp } from '../e2e/lib/browser.mjs';
import { checkoutWithStoredSales } from './lib/checkout_page.mjs';

const SIZES = [1000, 3000];
const RUNS = 9;

const app = await openApp();
try {
  await app.page.goto(`${app.origin}/pos/`);
  await app.page.waitForFunction(() => window.quovaneCore !== undefined, null, { timeout: 20000 });
  const medians = {};
  for (const sales of SIZES) {
    const result = await app.page.evaluate(checkoutWithStoredSales,
      { sales, runs: RUNS, linesPerSale: 1, withVouchers: false });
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
