// The long lists kept as rows in the desktop program's database: a store of the one-value
// layout (as older versions wrote it, with a snapshot, a legacy plain value and a damaged
// value) moves over on its first start with every record as it was, and the data file the
// program writes restores into an empty program with every record equal.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { PAGE_WAITS, hostHome, startHost } from '../lib/host.mjs';
import { openStoredValue } from '../lib/stored_value.mjs';

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

const start = (home, script) => {
  const host = startHost(home, `
    if (location.pathname !== '/pos/') return;
    ${PAGE_WAITS}
    await until('the POS screen', () => document.querySelector('.pos-screen'));
    const engine = window.quovaneHostStorage;
    // Every record of the program as the core reads it, by key.
    const records = () => Object.fromEntries(core('snapshotKeys').filter((k) => !k.startsWith('qv__'))
      .map((key) => [key, core('readRecord', { key })]));
    ${script}
  `);
  running.push(host);
  return host;
};

const DAMAGED = 'U2FsdGVkX1+damagedvaluethatnopassphraseopens0000000000000000000==';

test('a store of the one-value layout moves to rows on its first start, losing nothing', async () => {
  const home = hostHome();
  // The old layout, written straight into the engine: each list one encrypted value (the
  // customers a legacy plain one), a damaged value, and a snapshot taken before.
  const older = start(home, `
    core('addProduct', { product: { name: 'Masala Tea', sku: 'BEV-01', price: 75, description: '' } });
    const [passphrase] = core('storagePassphrases');
    const seal = (value) => core('encryptValueWith', { passphrase, text: JSON.stringify(value) });
    const sales = Array.from({ length: 30 }, (_, n) => ({
      id: 'sale-' + n, invoice_number: '20260114-INV-' + (30 - n), total: 10 + n,
      customer: { name: n % 2 ? 'Åsa — ₹' : 'Ravi', phone: '98765' + n, address: '' },
    }));
    const vouchers = sales.flatMap((s) => [
      { id: 'v-' + s.id, type: 'sales', number: 'POS-' + s.invoice_number, date: '2026-01-14', narration: 'POS',
        entries: [{ ledger_id: 'led-cash', amount: s.total, type: 'debit' }, { ledger_id: 'led-sales', amount: s.total, type: 'credit' }] }]);
    const customers = [{ name: 'Ravi', phone: '9876543210' }, { name: 'Åsa', phone: '9000000001' }];
    core('createSnapshot');
    engine.setItem('qv_pos_transactions', seal(sales));
    engine.setItem('qv_acc_vouchers', seal(vouchers));
    engine.setItem('qv_pos_customers', JSON.stringify(customers));
    engine.setItem('qv_pos_drafts', '${DAMAGED}');
    report({ written: {
      qv_pos_transactions: JSON.stringify(sales), qv_acc_vouchers: JSON.stringify(vouchers),
      qv_pos_customers: JSON.stringify(customers) },
      snapshots: core('listSnapshots').map((s) => s.key), products: core('readRecord', { key: 'qv_pos_products' }) });
  `);
  const before = await older.next();
  assert.equal(before.error, undefined, before.error);
  assert.equal(before.snapshots.length, 1);
  // Ended at once: closing the window would take a snapshot, reading (and so moving) the lists.
  await older.kill();

  const newer = start(home, `
    const read = records();
    const moved = ['qv_pos_transactions', 'qv_acc_vouchers', 'qv_pos_customers'];
    report({
      read,
      whole: Object.fromEntries(moved.map((k) => [k, engine.getItem(k)])),
      rows: Object.fromEntries(moved.map((k) => [k, engine.readRows(k).split('\\n').filter(Boolean).length])),
      damaged: engine.getItem('qv_pos_drafts'),
      snapshots: core('listSnapshots').map((s) => s.key),
    });
    // The snapshot taken before the move still restores.
    const restored = core('restoreSnapshot', { key: core('listSnapshots')[0].key });
    report({ restored, afterRestore: records() });
  `);
  const after = await newer.next();
  assert.equal(after.error, undefined, after.error);
  for (const [key, text] of Object.entries(before.written)) {
    assert.equal(after.read[key], text, `${key} reads as it was stored`);
    assert.equal(after.whole[key], null, `${key} is no longer one value`);
  }
  assert.deepEqual(after.rows, { qv_pos_transactions: 30, qv_acc_vouchers: 30, qv_pos_customers: 2 });
  assert.equal(after.read.qv_pos_products, before.products);
  // What could not be read is left exactly as it was, and reads as nothing, as before.
  assert.equal(after.damaged, DAMAGED);
  assert.equal(after.read.qv_pos_drafts, null);
  assert.deepEqual(after.snapshots, before.snapshots);
  const { restored, afterRestore, error } = await newer.next();
  assert.equal(error, undefined, error);
  assert.equal(restored, true);
  assert.equal(afterRestore.qv_pos_products, before.products);
  assert.equal(afterRestore.qv_pos_transactions ?? '[]', '[]', 'the snapshot was taken before any sale');
  assert.deepEqual(await newer.close(), { code: 0, signal: null });
});

test('the data file of a store kept as rows restores into an empty program with every record equal', async () => {
  const first = hostHome();
  const seller = start(first, `
    core('addProduct', { product: { name: 'Masala Tea', sku: 'BEV-01', price: 75, description: '' } });
    const [tea] = core('getProducts');
    for (let n = 0; n < 12; n++) {
      const { cart } = core('emptyCart');
      cart.lines = [{ ...tea, quantity: 1 + (n % 3), kind: 'product' }];
      cart.customer = { name: 'Customer ' + (n % 4), phone: '90000000' + (n % 4), address: '' };
      cart.receivedText = '500';
      const outcome = core('completeSale', { cart });
      if (outcome.event !== 'sale-recorded') throw new Error('checkout answered ' + outcome.event);
    }
    // A voucher changed in the middle of the book and one deleted: rows changed in place.
    const vouchers = core('getVouchers');
    core('updateVoucher', { id: vouchers[3].id, patch: { narration: 'Corrected — ₹ note' } });
    core('deleteVoucher', { id: vouchers[8].id });
    await sleep(1500);  // the mirror saves 500 ms after the last change
    report({ records: records(), passphrases: core('storagePassphrases'),
      whole: engine.getItem('qv_pos_transactions'), vouchers: [vouchers.length, core('getVouchers').length],
      narration: core('getVouchers').find((v) => v.id === vouchers[3].id).narration });
  `);
  const sold = await seller.next();
  assert.equal(sold.error, undefined, sold.error);
  assert.equal(sold.whole, null, 'the sales are kept as rows');
  assert.equal(JSON.parse(sold.records.qv_pos_transactions).length, 12);
  assert.ok(sold.vouchers[0] >= 12, `${sold.vouchers[0]} vouchers for 12 sales`);
  assert.equal(sold.vouchers[1], sold.vouchers[0] - 1);
  assert.equal(sold.narration, 'Corrected — ₹ note');
  const dataFile = join(first.dataDir, 'quovane-data.enc');
  const file = JSON.parse(readFileSync(dataFile, 'utf8'));
  for (const key of ['qv_pos_transactions', 'qv_acc_vouchers', 'qv_pos_customers']) {
    assert.equal(openStoredValue(file[key], sold.passphrases), sold.records[key], `${key} in the data file`);
  }
  assert.deepEqual(await seller.close(), { code: 0, signal: null });

  // An empty program (a new machine) with the first one's data directory.
  const second = hostHome();
  mkdirSync(second.dataDir, { recursive: true });
  for (const name of ['quovane-data.enc', '.device-id']) {
    if (existsSync(join(first.dataDir, name))) copyFileSync(join(first.dataDir, name), join(second.dataDir, name));
  }
  const reader = start(second, `
    report({ records: records(), whole: engine.getItem('qv_pos_transactions') });
  `);
  const restored = await reader.next();
  assert.equal(restored.error, undefined, restored.error);
  assert.deepEqual(restored.records, sold.records);
  assert.equal(restored.whole, null, 'moved to rows once read');
  assert.deepEqual(await reader.close(), { code: 0, signal: null });
});
