// A page that hangs (a script that never returns) must not keep the window from closing: after
// a short grace period the program quits anyway, and what the page had stored is all there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hostHome, startOnPosPage } from '../lib/host.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('a hung page does not keep the program from closing, and loses nothing', async () => {
  const home = hostHome();
  const host = startOnPosPage(home, `
    const stored = core('writeRecord', { key: 'qv_pos_customers', text: '[{"name":"Asha"}]' });
    report({ stored });
    setTimeout(() => { for (;;) {} }, 200);  // the page stops answering
  `);
  try {
    assert.deepEqual(await host.next(), { stored: true });
    await sleep(1000);
    const started = Date.now();
    const exit = await Promise.race([host.close(), sleep(30000).then(() => null)]);
    assert.ok(exit, 'the program is still running 30 s after it was asked to close');
    assert.ok(Date.now() - started < 20000, `closing took ${Date.now() - started} ms`);
  } finally {
    await host.kill();
  }
  const again = startOnPosPage(home, `
    report({ customers: core('readRecord', { key: 'qv_pos_customers' }) });
  `);
  try {
    assert.deepEqual(await again.next(), { customers: '[{"name":"Asha"}]' });
  } finally {
    await again.close();
  }
});
