// Backups in a plain browser: internal snapshots work as inside the desktop program (taken,
// listed, restored, deleted, and one taken whenever the page closes or reloads), while an
// automatic backup file is never attempted, even with auto-backup switched on. A backup whose
// document cannot be made is recorded as failed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, loadCore, callCore } from '../lib/browser.mjs';

let app;
before(async () => {
  app = await openApp();
  await loadCore(app.page, app.origin);
});
after(async () => { await app?.done(); });

const call = (name, args) => callCore(app.page, name, args);

test('snapshots are taken, listed, restored and deleted, and one is taken on every reload', async () => {
  for (const { key } of await call('listSnapshots')) await call('deleteSnapshot', { key });
  await call('addProduct', { product: { name: 'Masala Chai', sku: 'BEV-01', price: 30, description: '' } });
  assert.deepEqual(await call('createSnapshot'), { ok: true });
  const [entry] = await call('listSnapshots');
  assert.match(entry.key, /^qv_backup_\d{13}$/);
  assert.equal(entry.timestamp, new Date(Number(entry.key.slice(10))).toISOString());
  assert.match(entry.label, /^\d\d-[A-Z][a-z]{2}-\d{4}, \d\d:\d\d:\d\d [ap]m$/);

  await call('addProduct', { product: { name: 'Samosa', sku: 'SN-02', price: 15, description: '' } });
  assert.equal(await call('restoreSnapshot', { key: entry.key }), true);
  assert.deepEqual((await call('getProducts')).map((p) => p.name), ['Masala Chai']);
  assert.equal(await call('restoreSnapshot', { key: 'qv_backup_1' }), false);

  await app.page.reload();
  await app.page.waitForFunction(() => window.quovaneCore !== undefined);
  const afterReload = await call('listSnapshots');
  assert.equal(afterReload.length, 2, 'the reload took a snapshot');
  assert.ok(afterReload[0].key > entry.key, 'the newest first');

  for (const { key } of afterReload) await call('deleteSnapshot', { key });
  assert.deepEqual(await call('listSnapshots'), []);
});

test('with auto-backup on, a plain browser never attempts a backup file', async () => {
  const downloads = [];
  app.page.on('download', (d) => downloads.push(d.suggestedFilename()));
  await call('saveAppSettings', {
    settings: { auto_backup_enabled: true, backup_path: '/tmp/qv-backups', auto_backup_interval_minutes: 1 },
  });
  await app.page.reload();  // the runner checks at once when the page starts
  await app.page.waitForFunction(() => window.quovaneCore !== undefined);
  await app.page.waitForSelector('header');
  await app.page.waitForTimeout(1500);

  assert.deepEqual(downloads, []);
  assert.equal((await call('getAppSettings')).last_auto_backup_at, undefined);
  assert.deepEqual(await call('getAutoBackupStatus'), { failing: false });
  assert.deepEqual(await call('planAutoBackup', { desktopHost: false, mobileRuntime: false }),
    { due: false, skipped: 'automatic backups run only in the desktop program or the mobile runtime' });
});

test('a backup whose document cannot be made is recorded as failed, not left as the last success', async () => {
  // The mobile runtime, with a core that runs out of memory making the document.
  await app.context.addInitScript(() => {
    window.quovaneMobile = { isNativePlatform: () => true, loadFileSystem: async () => ({ writeDocumentsFile: async () => {} }) };
    Object.defineProperty(window, 'quovaneCore', {
      configurable: true,
      get: () => undefined,
      set(core) {
        core.autoBackupFileView = () => { throw new Error('Cannot enlarge memory arrays'); };
        Object.defineProperty(window, 'quovaneCore', { value: core, writable: true, configurable: true });
      },
    });
  });
  await call('saveAppSettings', { settings: { auto_backup_enabled: true, backup_path: '', last_auto_backup_at: null } });
  await app.page.reload();  // the runner checks at once when the page starts
  await app.page.waitForFunction(() => window.quovaneCore !== undefined);
  await app.page.waitForFunction(() => JSON.parse(window.quovaneCore.call('getAutoBackupStatus', '{}')).failing,
    null, { timeout: 10000 });
  const status = await call('getAutoBackupStatus');
  assert.equal(status.last_failure_reason, 'Cannot enlarge memory arrays');
  assert.equal((await call('getAppSettings')).last_auto_backup_at, null, 'only a written file stamps the time');
});
