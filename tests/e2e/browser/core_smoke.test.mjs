import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, loadCore } from '../lib/browser.mjs';

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

test('the WebAssembly core loads in the page and rounds like fixed-decimal formatting', async () => {
  await loadCore(app.page, app.origin);
  const results = await app.page.evaluate(() => {
    const core = window.quovaneCore;
    return [0.125, -0.125, 1.005, 2.675, 1.1 - 0.2].map((x) => core.roundMoney(x))
      .concat([core.roundQuantity(0.0625), core.roundQuantity(1.0005)]);
  });
  assert.deepEqual(results, [0.13, -0.13, 1, 2.67, 0.9, 0.063, 1]);
});

test('"/" leads to "/pos/"', async () => {
  await app.page.goto(`${app.origin}/`);
  await app.page.waitForURL(/\/pos\/$/);
});
