// The durable storage engine the host gives its pages (window.quovaneHostStorage): the upgrade
// move from local storage, a write surviving a kill right after it returns, far more than the
// web view's 5 MB, and the record store's storage-full rules at a small quota.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { hostHome, startOnPosPage, hostWithoutStorageEngine } from '../lib/host.mjs';

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

function start(home, script, options) {
  const host = startOnPosPage(home, script, options);
  running.push(host);
  return host;
}

// The same text on both sides of a restart: non-ASCII and a megabyte of it.
const BIG_VALUE = `'\u20b9 caf\u00e9 '.repeat(100000) + 'end'`;

test('records kept in local storage by an earlier version move into the engine once', async () => {
  const home = hostHome();
  const earlier = start(home, `
    localStorage.setItem('qv_pos_settings', 'U2FsdGVkX1+settings');
    localStorage.setItem('qv_big', ${BIG_VALUE});
    localStorage.setItem('qv-theme', 'light');
    report({ engine: typeof engine, keys: Object.keys(localStorage).sort() });
  `, { binary: hostWithoutStorageEngine(home) });
  const before = await earlier.next();
  assert.equal(before.engine, 'undefined');
  assert.ok(['qv-theme', 'qv_big', 'qv_pos_settings'].every((k) => before.keys.includes(k)));
  await earlier.close();

  // The local-storage copies stay behind, so the page can compare every value byte for byte.
  const upgraded = start(home, `
    const keys = ${JSON.stringify(before.keys)};
    report({
      missing: keys.filter((k) => !engine.keys().includes(k)),
      differing: keys.filter((k) => engine.getItem(k) !== localStorage.getItem(k)),
      bigIntact: engine.getItem('qv_big') === ${BIG_VALUE},
      themeBeforePaint: document.documentElement.getAttribute('data-theme'),
    });
    engine.setItem('qv_pos_settings', 'changed in the engine');
    localStorage.setItem('qv_late', 'written to local storage after the move');
    report({ done: true });
  `);
  assert.deepEqual(await upgraded.next(), {
    missing: [], differing: [], bigIntact: true, themeBeforePaint: 'light',
  });
  await upgraded.next();
  await upgraded.close();

  const later = start(home, `
    report({ settings: engine.getItem('qv_pos_settings'), late: engine.getItem('qv_late') });
  `);
  assert.deepEqual(await later.next(), { settings: 'changed in the engine', late: null });
  await later.close();
});

test('a write is on disk when setItem returns: killing the program right after keeps it', async () => {
  const home = hostHome();
  const first = start(home, `
    engine.setItem('qv_pos_transactions', 'sale written just before the crash');
    report({ written: true });
  `);
  assert.deepEqual(await first.next(), { written: true });
  await first.kill();  // within milliseconds of the report

  const second = start(home, `report({ value: engine.getItem('qv_pos_transactions') });`);
  assert.deepEqual(await second.next(), { value: 'sale written just before the crash' });
  await second.close();
});

test('writes in a transaction: a crash before the commit keeps none of them, a commit keeps all', async () => {
  const home = hostHome();
  const first = start(home, `
    engine.setItem('qv_pos_transactions', 'one sale');
    const began = engine.beginTransaction();
    engine.setItem('qv_pos_transactions', 'two sales');
    engine.setItem('qv_acc_vouchers', 'its vouchers');
    report({ began, inside: engine.getItem('qv_acc_vouchers') });
  `);
  assert.deepEqual(await first.next(), { began: true, inside: 'its vouchers' });
  await first.kill();  // the power goes before the commit

  const second = start(home, `
    const after = [engine.getItem('qv_pos_transactions'), engine.getItem('qv_acc_vouchers')];
    engine.beginTransaction();
    engine.setItem('qv_pos_transactions', 'two sales');
    engine.setItem('qv_acc_vouchers', 'its vouchers');
    engine.commitTransaction();
    report({ after });
  `);
  assert.deepEqual(await second.next(), { after: ['one sale', null] });
  await second.kill();

  const third = start(home, `report({ value: [engine.getItem('qv_pos_transactions'), engine.getItem('qv_acc_vouchers')] });`);
  assert.deepEqual(await third.next(), { value: ['two sales', 'its vouchers'] });
  await third.close();
});

test('20,000 sales, far past the 5 MB of local storage, are written and read back', async () => {
  const home = hostHome();
  const SALES = `Array.from({ length: 20000 }, (_, i) => ({
      id: crypto.randomUUID(), invoice_no: 'INV-' + String(i + 1).padStart(6, '0'),
      created_at: new Date(1767225600000 + i * 60000).toISOString(), date: '01/01/2026',
      time: '10:00:00', customer_name: 'Customer ' + i, customer_phone: '98' + String(i).padStart(8, '0'),
      items: [{ product_id: 'p-' + (i % 50), name: 'Entry ticket ' + (i % 50), qty: 2, price: 150, gst_rate: 18,
                line_total: 354 }],
      subtotal: 300, tax_total: 54, grand_total: 354, payment_mode: i % 3 ? 'cash' : 'upi' }))`;
  const writer = start(home, `
    const sales = ${SALES};
    const text = JSON.stringify(sales);
    engine.setItem('qv_pos_transactions', text);
    for (let day = 0; day < 30; day++) engine.setItem('qv_counter_202601' + String(day + 1).padStart(2, '0'), String(day));
    report({ megabytes: Math.round(text.length / 1e6), readBack: engine.getItem('qv_pos_transactions') === text });
  `);
  const written = await writer.next(60000);
  assert.ok(written.megabytes > 5, `${written.megabytes} MB`);
  assert.equal(written.readBack, true);
  await writer.close();

  // Read through the record store: the program keeps a plain record it reads encrypted from
  // then on, so the engine's own text may by now be the encrypted form.
  const reader = start(home, `
    const sales = JSON.parse(core('readRecord', { key: 'qv_pos_transactions' }));
    report({ count: sales.length, last: sales[19999].invoice_no, counters: engine.keys().filter((k) => k.startsWith('qv_counter_')).length });
  `);
  assert.deepEqual(await reader.next(60000), { count: 20000, last: 'INV-020000', counters: 30 });
  await reader.close();
});

test('past the quota the record store evicts internal snapshots oldest first', async () => {
  const home = hostHome();
  const host = start(home, `
    const snapshot = 'x'.repeat(60000);
    for (const time of ['1767225600003', '1767225600001', '1767225600002']) engine.setItem('qv_backup_' + time, snapshot);
    let refusal = null;
    try { engine.setItem('qv_probe', 'y'.repeat(200000)); } catch (e) { refusal = e.name; }
    const record = JSON.stringify({ note: 'z'.repeat(100000) });
    const stored = JSON.parse(window.quovaneCore.call('writeRecord', JSON.stringify({ key: 'qv_pos_settings', text: record })));
    report({ refusal, stored, backups: engine.keys().filter((k) => k.startsWith('qv_backup_')).sort(),
             readBack: JSON.parse(window.quovaneCore.call('readRecord', JSON.stringify({ key: 'qv_pos_settings' }))) === record });
  `, { env: { QV_STORE_QUOTA_BYTES: '300000' } });
  assert.deepEqual(await host.next(), {
    refusal: 'QuotaExceededError',
    stored: true,
    backups: ['qv_backup_1767225600002', 'qv_backup_1767225600003'],
    readBack: true,
  });
  await host.close();
});
