// One cash sale at the POS screen inside the desktop program, ending with the data file
// holding it: the page seeds a catalogue through the core, bills two teas with F2, and the
// mirror writes the store into the data directory.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { COUNTER_PAGE, hostHome, startHost } from '../lib/host.mjs';
import { openStoredValue } from '../lib/stored_value.mjs';

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

// Runs in every page load; the phase survives the reload in session storage.
const PAGE_SCRIPT = `
  ${COUNTER_PAGE}
  if (!sessionStorage.getItem('pos-phase')) {
    addTea();
    sessionStorage.setItem('pos-phase', 'sell');
    location.reload();
    return;
  }
  const confirm = await sellTwoTeas();
  const [sale] = core('getTransactions');
  report({ confirm: confirm.textContent, sale });
  // The mirror saves 500 ms after the last write.
  await sleep(1500);
  report({
    sales: core('readRecord', { key: 'qv_pos_transactions' }),
    passphrases: core('storagePassphrases'),
    storedWhole: window.quovaneHostStorage.getItem('qv_pos_transactions'),
  });
`;

test('a cash sale in the desktop program is saved into the data file', async () => {
  const home = hostHome();
  const host = startHost(home, PAGE_SCRIPT);
  running.push(host);

  const { confirm, sale, error } = await host.next(60000);
  assert.equal(error, undefined, error);
  assert.match(confirm, /Invoice Saved/);
  assert.equal(sale.total, 150);
  assert.equal(sale.received, 200);
  assert.equal(sale.balance, -50);
  assert.equal(sale.items[0].quantity, 2);
  assert.deepEqual(sale.customer, { name: 'Ravi', phone: '9876543210', address: '' });

  const { sales, passphrases, storedWhole } = await host.next();
  // The sales list is kept as rows in the database, not as one value under its key...
  assert.equal(storedWhole, null);
  const dataFile = join(home.dataDir, 'quovane-data.enc');
  assert.ok(existsSync(dataFile), 'the data file was written');
  const snapshot = JSON.parse(readFileSync(dataFile, 'utf8'));
  // ...and the data file holds it as the one encrypted value it always held, the list the
  // page reads.
  assert.match(snapshot.qv_pos_transactions, /^U2FsdGVkX1/);
  assert.deepEqual(JSON.parse(openStoredValue(snapshot.qv_pos_transactions, passphrases)), JSON.parse(sales));
  assert.equal(JSON.parse(sales).length, 1);
  assert.deepEqual(await host.close(), { code: 0, signal: null });
});
