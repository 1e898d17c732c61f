// The administrator sign-in in Chromium: verifying a password against the stored PBKDF2-HMAC-
// SHA256 hash (600,000 iterations, @noble/hashes) through the core's facade, as the sign-in
// card does. Prints the median and the slowest of a few sign-ins; the target is under 1 s.
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { serveDist } from '../e2e/lib/server.mjs';
import { core } from '../e2e/lib/pos.mjs';

const SIGN_INS = 7;
const TARGET_MS = 1000;

const server = await serveDist();
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`${server.origin}/admin/`);
  await page.waitForFunction(() => window.quovaneCore !== undefined, null, { timeout: 20000 });
  const set = await core(page, 'setInitialAdminCredentials',
    { username: 'owner', password: 'bench-pass-1', confirmation: 'bench-pass-1' });
  if (!set.ok) throw new Error(`credentials not stored: ${set.reason}`);

  const times = await page.evaluate((count) => {
    const out = [];
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      const result = JSON.parse(window.quovaneCore.call('verifyAdminLogin',
        JSON.stringify({ username: 'owner', password: 'bench-pass-1', remember: false })));
      out.push(performance.now() - start);
      if (!result.ok) throw new Error('sign-in refused');
    }
    return out;
  }, SIGN_INS);

  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const slowest = times[times.length - 1];
  console.log(`admin sign-in (PBKDF2-HMAC-SHA256, 600000 iterations, ${SIGN_INS} sign-ins): ` +
    `median ${median.toFixed(0)} ms, slowest ${slowest.toFixed(0)} ms (target < ${TARGET_MS} ms): ` +
    (median < TARGET_MS ? 'met' : 'NOT met'));
} finally {
  await browser.close();
  await server.close();
}
