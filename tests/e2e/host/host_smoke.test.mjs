// The real desktop program under Xvfb: window, embedded UI, command channel, content policy,
// the page's storage across starts, and the start-up migration.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot } from '../lib/server.mjs';
import { hostHome, startHost, findWindow, windowGeometry, screenshot } from '../lib/host.mjs';

const config = JSON.parse(readFileSync(join(repoRoot, 'config', 'build.json'), 'utf8'));
const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

// Shared by the page scripts: waits for the POS page's core and shell, with IndexedDB in
// promises.
const PAGE_HELPERS = `
  if (location.pathname !== '/pos/') return;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const ready = () => window.quovaneCore && document.getElementById('app')?.childElementCount > 0;
  for (let i = 0; i < 300 && !ready(); i++) await sleep(50);
  const request = (r) => new Promise((ok, fail) => { r.onsuccess = () => ok(r.result); r.onerror = () => fail(r.error); });
  const openDb = () => { const r = indexedDB.open('qv-host-test', 1); r.onupgradeneeded = () => r.result.createObjectStore('kv'); return request(r); };
  const invoke = window.quovaneHost.invoke;
`;

async function waitForWindow(title, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const id = findWindow(title);
    if (id) return id;
    if (Date.now() > deadline) throw new Error(`no visible window titled ${title}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

test('first start: window, embedded UI, commands, policy; second start keeps the page storage', async () => {
  const home = hostHome();
  // A data file left by an older version in the roaming application-data folder.
  const olderFolder = join(home.dataHome, config.app_identifier);
  mkdirSync(olderFolder, { recursive: true });
  writeFileSync(join(olderFolder, 'quovane-data.enc'), '{"qv_old":"migrated"}');

  const first = startHost(home, `${PAGE_HELPERS}
    report({ href: location.href, title: document.title, core: window.quovaneCore?.roundMoney(0.125),
             shell: document.getElementById('app').childElementCount > 0 });
    report({ loadedAtStart: await invoke('load_db') });
    await sleep(1500);  // past the mirror's own save after start-up, so the round trip is ours
    report({ saved: await invoke('save_db', { data: '{"qv_sale":"one"}' }) ?? 'no value' });
    report({ loadedAfterSave: await invoke('load_db') });
    const refusals = [];
    for (const [name, args] of [['read_file', { path: 5 }], ['write_file', { path: 'a.json' }],
                                ['format_disk', {}], ['write_file', { path: 'notes.txt', content: '' }],
                                ['read_file', { path: 'a\\u0085.json' }]]) {
      try { await invoke(name, args); refusals.push('answered'); } catch (e) { refusals.push(e); }
    }
    try { await window.webkit.messageHandlers.quovaneHost.postMessage('junk'); } catch (e) { refusals.push(String(e)); }
    report({ refusals });
    const missing = await fetch('/no/such/file.js');
    report({ missingStatus: missing.status, missingPage: await missing.text() });
    const injected = document.createElement('script');
    injected.textContent = 'window.__unhashedInlineRan = true;';
    document.head.appendChild(injected);
    await sleep(300);
    report({ unhashedInlineRan: window.__unhashedInlineRan === true });
    localStorage.setItem('qv_probe', 'kept in local storage');
    addEventListener('beforeunload', () => localStorage.setItem('qv_probe_unload', 'ran on close'));
    const db = await openDb();
    const tx = db.transaction('kv', 'readwrite');
    tx.objectStore('kv').put('kept in IndexedDB', 'probe');
    await new Promise((ok) => { tx.oncomplete = ok; });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    report({ stored: true });
  `);
  running.push(first);

  const page = await first.next();
  assert.equal(page.href, 'quovane://app/pos/', 'the entry page\'s hashed inline script redirected');
  assert.equal(page.title, 'Quovane');
  assert.equal(page.core, 0.13, 'the WebAssembly core loaded from the embedded files');
  assert.equal(page.shell, true, 'the shell rendered');

  const windowId = await waitForWindow('Quovane');
  const geometry = windowGeometry(windowId);
  assert.deepEqual([geometry.WIDTH, geometry.HEIGHT], [1400, 860]);
  assert.deepEqual([geometry.X, geometry.Y], [(1600 - 1400) / 2, (1000 - 860) / 2]);

  assert.deepEqual(await first.next(), { loadedAtStart: '{"qv_old":"migrated"}' });
  assert.equal(readFileSync(join(olderFolder, 'quovane-data.enc'), 'utf8'), '{"qv_old":"migrated"}');
  assert.deepEqual(await first.next(), { saved: 'no value' });
  assert.deepEqual(await first.next(), { loadedAfterSave: '{"qv_sale":"one"}' });
  assert.equal(readFileSync(join(home.dataDir, 'quovane-data.enc'), 'utf8'), '{"qv_sale":"one"}');

  const { refusals } = await first.next();
  assert.deepEqual(refusals.slice(0, 5), [
    'Host command read_file needs the argument path as a text',
    'Host command write_file needs the argument content as a text',
    'Unknown host command: format_disk',
    'Only .json files are writable via this command',
    'Path contains invalid control characters',
  ]);
  assert.match(refusals[5], /Malformed host command request/);

  const missing = await first.next();
  assert.equal(missing.missingStatus, 404);
  assert.match(missing.missingPage, /Not found/);
  assert.deepEqual(await first.next(), { unhashedInlineRan: false });
  assert.deepEqual(await first.next(), { stored: true });
  await new Promise((r) => setTimeout(r, 1000));  // let the compositor reach the X window
  screenshot('host-window.png');
  assert.deepEqual(await first.close(), { code: 0, signal: null });

  const second = startHost(home, `${PAGE_HELPERS}
    const db = await openDb();
    const value = await request(db.transaction('kv').objectStore('kv').get('probe'));
    report({ local: localStorage.getItem('qv_probe'), unload: localStorage.getItem('qv_probe_unload'),
             indexed: value });
  `);
  running.push(second);
  assert.deepEqual(await second.next(), {
    local: 'kept in local storage', unload: 'ran on close', indexed: 'kept in IndexedDB',
  });
  assert.deepEqual(await second.close(), { code: 0, signal: null });
});

test('get_machine_id is computed once, cached in the data directory and stable', async () => {
  const home = hostHome();
  const host = startHost(home, `${PAGE_HELPERS}
    report({ first: await invoke('get_machine_id'), second: await invoke('get_machine_id'),
             path: await invoke('get_data_path') });
  `);
  running.push(host);
  const { first, second, path } = await host.next();
  assert.match(first, /^\S+$/);
  assert.equal(second, first);
  assert.equal(path, home.dataDir);
  assert.equal(readFileSync(join(home.dataDir, '.device-id'), 'utf8'), first);
  await host.close();
});
