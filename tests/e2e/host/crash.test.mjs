// The desktop program killed with SIGKILL at random moments while it records sales: nothing
// shown as saved is lost, and what is stored stays whole (tests/e2e/lib/crash.mjs). 20 kills
// here; scripts/soak runs as many as asked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { crashLoop } from '../lib/crash.mjs';

test('20 kills while recording sales lose nothing shown as saved', { timeout: 30 * 60 * 1000 }, async () => {
  const result = await crashLoop({ kills: 20, log: (line) => console.log(line) });
  console.log(JSON.stringify(result));
  assert.ok(result.salesShownSaved > 20, `only ${result.salesShownSaved} sales were recorded`);
  assert.equal(result.salesStored >= result.salesShownSaved, true);
});
