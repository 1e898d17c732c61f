// The database mirror inside the desktop program: a change reaches the data file through
// save_db after the 500 ms quiet period, and a fresh web view store (a new machine, or a
// wiped profile) is refilled from that data file byte for byte before the page reads it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { PAGE_WAITS, hostHome, startHost } from '../lib/host.mjs';

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

const PAGE_HELPERS = `
  if (location.pathname !== '/pos/') return;
  ${PAGE_WAITS}
  const storage = window.quovaneHostStorage ?? localStorage;
  await until('the POS screen', () => document.querySelector('.pos-screen'));
`;

const WRITE_SCRIPT = PAGE_HELPERS + `
  // Let the start-up saves settle, so the only pending change is ours.
  await sleep(1500);
  const before = Date.now();
  core('addProduct', { product: { name: 'Filter Coffee', sku: 'BEV-07', price: 40, description: '' } });
  const stored = storage.getItem('qv_pos_products');
  const onDisk = async () => {
    const text = await window.quovaneHost.invoke('load_db', {});
    return text && JSON.parse(text).qv_pos_products === stored;
  };
  const immediately = await onDisk();
  await until('the data file to hold the change', onDisk);
  report({ stored, immediately, elapsed: Date.now() - before });
`;

const READ_SCRIPT = PAGE_HELPERS + `
  report({
    products: core('getProducts').map((p) => p.name),
    stored: storage.getItem('qv_pos_products'),
  });
`;

test('a change reaches the data file after the quiet period; an empty store is restored from it', async () => {
  const first = hostHome();
  const writer = startHost(first, WRITE_SCRIPT);
  running.push(writer);
  const written = await writer.next();
  assert.equal(written.error, undefined, written.error);
  assert.equal(written.immediately, false, 'the mirror waits for the quiet period');
  assert.ok(written.elapsed >= 450, `saved after ${written.elapsed} ms, not before the 500 ms debounce`);
  assert.ok(written.elapsed < 10000, `saved after ${written.elapsed} ms`);
  assert.deepEqual(await writer.close(), { code: 0, signal: null });

  // A second machine: empty web view storage, the first one's data directory copied over.
  const second = hostHome();
  mkdirSync(second.dataDir, { recursive: true });
  for (const file of ['quovane-data.enc', '.device-id']) {
    if (existsSync(join(first.dataDir, file))) {
      copyFileSync(join(first.dataDir, file), join(second.dataDir, file));
    }
  }
  const snapshot = JSON.parse(readFileSync(join(second.dataDir, 'quovane-data.enc'), 'utf8'));
  const reader = startHost(second, READ_SCRIPT);
  running.push(reader);
  const restored = await reader.next();
  assert.equal(restored.error, undefined, restored.error);
  assert.deepEqual(restored.products, ['Filter Coffee']);
  assert.equal(restored.stored, snapshot.qv_pos_products, 'restored byte for byte');
  assert.deepEqual(await reader.close(), { code: 0, signal: null });
});
