// Backups inside the desktop program: with auto-backup on, a real file lands in the chosen
// folder holding the backup document (members in order, 2-space indentation, no credentials,
// the lists written by the web process from the engine's rows exactly as the core writes them);
// closing the window stores a snapshot that the next start lists; a folder that cannot be
// written records its failure; and a page that hangs while closing does not keep the window.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PAGE_WAITS, hostHome, startHost } from '../lib/host.mjs';

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

const ON_POS = `
  if (location.pathname !== '/pos/') return;
  ${PAGE_WAITS}
  await until('the POS screen', () => window.quovaneCore && document.querySelector('.pos-screen'));
`;

function start(home, script) {
  const host = startHost(home, ON_POS + script);
  running.push(host);
  return host;
}

const MEMBERS = ['timestamp', 'schema', 'app_settings', 'pos_products', 'pos_services', 'pos_transactions',
  'pos_bookings', 'customers', 'receipt_config', 'tax_settings', 'acc_groups', 'acc_ledgers', 'acc_vouchers',
  'acc_settings'];

test('auto-backup writes the backup file; closing the window leaves a snapshot listed at the next start', async () => {
  const home = hostHome();
  const folder = join(home.root, 'Backups', 'Quovane');  // not there yet: the host creates it
  const first = start(home, `
    if (!sessionStorage.getItem('configured')) {
      sessionStorage.setItem('configured', '1');
      core('writeRecord', { key: 'qv_admin_auth', text: JSON.stringify({ username: 'owner', password: 's3cret-pass' }) });
      core('addProduct', { product: { name: 'Filter Coffee', sku: 'BEV-07', price: 40, description: '' } });
      // Enough sales that the close snapshot takes longer than the web view's own 50 ms close.
      const sales = Array.from({ length: 4000 }, (_, n) => ({ id: 'sale-' + n, invoice_number: 'INV-' + n,
        created_at: '2026-01-14T05:00:00.000Z', date: '14/01/2026', time: '10:30:00', total: 40, subtotal: 40,
        items: [{ id: 'p', name: 'Filter Coffee', price: 40, quantity: 1, kind: 'product' }],
        customer: { name: 'Customer ' + n, phone: '', address: '' }, payment_mode: 'Cash' }));
      core('writeRecord', { key: 'qv_pos_transactions', text: JSON.stringify(sales) });
      core('writeRecord', { key: 'qv_pos_customers', text: JSON.stringify([{ name: 'Zoë Ämbér \u{1F600}',
        balance: 10.25, big: 1e21, tiny: 5e-7, note: 'a "quoted"\ttab\u0001', tags: [], extra: {} }]) });
      core('saveAppSettings', { settings: { auto_backup_enabled: true, backup_path: ${JSON.stringify(folder + '/')},
        auto_backup_interval_minutes: 60 } });
      location.reload();  // the runner checks at once when the page starts
      return;
    }
    const status = await until('the backup file', () => core('getAutoBackupStatus').last_success_path && core('getAutoBackupStatus'));
    // The document as the core makes it whole, which the file (written by the web process from
    // the engine's rows) must equal but for its time and the settings' stamp of this backup.
    const fromCore = new TextDecoder().decode(window.quovaneCore.autoBackupFileView());
    report({ status, settings: core('getAppSettings'), snapshots: core('listSnapshots'), fromCore,
      engineWrites: typeof window.quovaneHostStorage.writeBackupFile });
  `);
  const written = await first.next();
  assert.equal(written.error, undefined, written.error);
  const files = readdirSync(folder);
  assert.equal(files.length, 1);
  assert.match(files[0], /^quovane-backup-\d{4}-\d\d-\d\dT\d\d-\d\d\.json$/);
  assert.equal(written.status.last_success_path, join(folder, files[0]));
  assert.equal(written.status.failing, false);
  assert.equal(written.settings.last_auto_backup_at, written.status.last_success_at);

  const text = readFileSync(join(folder, files[0]), 'utf8');
  const document = JSON.parse(text);
  assert.equal(text, JSON.stringify(document, null, 2), 'laid out as JSON with 2-space indentation');
  assert.deepEqual(Object.keys(document), MEMBERS);
  assert.equal(document.schema, 'quovane-backup-v2');
  assert.deepEqual(document.pos_products.map((p) => p.name), ['Filter Coffee']);
  assert.equal(document.pos_transactions.length, 4000);
  assert.equal(document.customers[0].name, 'Zoë Ämbér \u{1F600}');
  const unstamped = (t) => t.replace(/"timestamp": "[^"]*"/, '').replace(/\n  "app_settings": \{[\s\S]*?\n  \},/, '');
  assert.equal(written.engineWrites, 'function', 'the engine writes the file from its rows');
  assert.equal(unstamped(text), unstamped(written.fromCore), 'the same text as the core writes');
  assert.equal(document.app_settings.auto_backup_enabled, true);
  for (const secret of ['s3cret-pass', 'owner', 'credentials', 'password']) {
    assert.ok(!text.includes(secret), `the file holds no credentials (${secret})`);
  }

  const before = written.snapshots.map((s) => s.key);
  const closing = Date.now();
  assert.deepEqual(await first.close(), { code: 0, signal: null });

  const second = start(home, `
    const snapshots = core('listSnapshots');
    core('writeRecord', { key: 'qv_pos_transactions', text: '[]' });
    // The engine keeps versions of its rows: the snapshot names the sales' version, no copy.
    const snapshotBytes = window.quovaneHostStorage.itemByteLength(snapshots[0].key);
    const restored = core('restoreSnapshot', { key: snapshots[0].key });
    report({ snapshots, restored, sales: core('getTransactions').length, snapshotBytes });
  `);
  const { snapshots, restored, sales, snapshotBytes, error } = await second.next();
  assert.equal(error, undefined, error);
  const added = snapshots.filter((s) => !before.includes(s.key));
  assert.equal(added.length, 1, `one snapshot from the close: ${JSON.stringify(snapshots)}`);
  assert.ok(Number(added[0].key.slice('qv_backup_'.length)) >= closing - 1000, 'taken while closing');
  assert.equal(snapshots[0].key, added[0].key, 'listed first');
  assert.equal(restored, true);
  assert.equal(sales, 4000, 'the close snapshot was stored whole');
  assert.ok(snapshotBytes < 64 * 1024, `the 4,000 sales are not copied into the snapshot (${snapshotBytes} bytes)`);
  await second.close();
});

test('a folder that cannot be written records the failure, and the next checks keep trying', async () => {
  const home = hostHome();
  writeFileSync(join(home.root, 'not-a-folder'), 'x');  // even root cannot make a folder inside a file
  const host = start(home, `
    if (!sessionStorage.getItem('configured')) {
      sessionStorage.setItem('configured', '1');
      core('saveAppSettings', { settings: { auto_backup_enabled: true,
        backup_path: ${JSON.stringify(join(home.root, 'not-a-folder', 'Backups'))} } });
      location.reload();
      return;
    }
    const status = await until('the failure', () => core('getAutoBackupStatus').failing && core('getAutoBackupStatus'));
    // The runner's direct writer keeps write_file's rules and texts.
    const refusal = (path) => {
      try { window.quovaneHostFiles.writeJsonBytes(path, new TextEncoder().encode('{}')); return null; } catch (e) { return e.message; }
    };
    report({ status, settings: core('getAppSettings'),
             refusals: [refusal(${JSON.stringify(join(home.root, 'notes.txt'))}), refusal(''), refusal('a\u0007.json')] });
  `);
  const { status, settings, refusals, error } = await host.next();
  assert.equal(error, undefined, error);
  assert.deepEqual(refusals, ['Only .json files are writable via this command', 'Empty path',
    'Path contains invalid control characters']);
  assert.ok(!existsSync(join(home.root, 'notes.txt')));
  assert.equal(status.failing, true);
  assert.ok(status.last_failure_reason.length > 0);
  assert.match(status.last_failure_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.equal(status.last_success_at, undefined);
  assert.equal(settings.last_auto_backup_at, undefined, 'only a written file stamps the time');
  assert.ok(!existsSync(join(home.root, 'not-a-folder', 'Backups')));
  await host.close();
});

test('a page that hangs while closing does not keep the window open', async () => {
  const home = hostHome();
  const host = start(home, `
    report({ ready: true });
    setTimeout(() => { for (;;) {} }, 300);  // the page stops answering
  `);
  assert.deepEqual(await host.next(), { ready: true });
  await new Promise((r) => setTimeout(r, 1500));  // the page is stuck by now
  const closing = Date.now();
  const closed = host.close();  // which then waits for the stuck web process as well
  const exit = await host.exited;
  const took = Date.now() - closing;
  await closed;
  assert.deepEqual(exit, { code: 0, signal: null });
  assert.ok(took < 9000, `closed after ${took} ms`);
  assert.ok(host.output.some((line) => line.includes('did not finish closing')),
    `the forced close is logged (took ${took} ms):\n${host.output.slice(-8).join('\n')}`);
});
