// The desktop program where its storage could once be lost or faked: stale local-storage
// copies after the move into the engine, and test switches in the program users run.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, symlinkSync, copyFileSync, chmodSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import {
  hostHome, startOnPosPage, startHost, hostWithoutStorageEngine, productBinary, PAGE_WAITS,
} from '../lib/host.mjs';
import { repoRoot } from '../lib/server.mjs';

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

function start(home, script, options) {
  const host = startOnPosPage(home, script, options);
  running.push(host);
  return host;
}

const { app_identifier: appId } = JSON.parse(readFileSync(join(repoRoot, 'config', 'build.json'), 'utf8'));
const databaseOf = (home) => join(home.dataHome, appId, 'webview', 'quovane-store.sqlite');
const dataFileOf = (home) => join(home.dataDir, 'quovane-data.enc');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** An earlier version's local storage with stale records, then the move and a newer sale. */
async function movedHome() {
  const home = hostHome();
  const earlier = start(home, `
    localStorage.setItem('qv_pos_products', 'STALE-COPY-FROM-BEFORE-THE-MOVE');
    report({ engine: typeof engine });
  `, { binary: hostWithoutStorageEngine(home) });
  assert.deepEqual(await earlier.next(), { engine: 'undefined' });
  await earlier.close();

  const moved = start(home, `
    const stored = core('writeRecord', { key: 'qv_pos_products', text: '[{"id":"fresh","name":"Fresh"}]' });
    await sleep(1500);  // the mirror saves 500 ms after the last change
    report({ stored, moved: engine.getItem('qv_pos_products') !== 'STALE-COPY-FROM-BEFORE-THE-MOVE' });
  `);
  assert.deepEqual(await moved.next(), { stored: true, moved: true });
  await moved.close();
  assert.ok(existsSync(dataFileOf(home)));
  return home;
}

test('a database that cannot be opened after the move is reported, and nothing runs on stale copies', async () => {
  const home = await movedHome();
  const dataFile = readFileSync(dataFileOf(home));
  assert.match(dataFile.toString(), /qv_pos_products/);
  const database = databaseOf(home);
  for (const suffix of ['-wal', '-shm']) rmSync(database + suffix, { force: true });
  writeFileSync(database, 'this is not a database file '.repeat(200));

  // The page the program opens (the POS screen never appears in its place).
  const host = startHost(home, `${PAGE_WAITS}
    await until('a page', () => document.getElementById('app')?.childElementCount);
    await sleep(300);
    report({
      engine: typeof window.quovaneHostStorage,
      unavailable: window.quovaneHostStorageUnavailable ?? null,
      heading: document.querySelector('main h1')?.textContent ?? null,
      path: document.querySelector('[data-testid="database-path"]')?.textContent ?? null,
      stale: localStorage.getItem('qv_pos_products'),
    });
  `);
  running.push(host);
  const seen = await host.next();
  assert.equal(seen.engine, 'undefined');
  assert.equal(seen.unavailable?.path, database);
  assert.equal(seen.heading, 'The database could not be opened');
  assert.equal(seen.path, database);
  assert.equal(seen.stale, 'STALE-COPY-FROM-BEFORE-THE-MOVE');  // left alone
  await sleep(2500);  // long past any mirror save
  await host.close();
  assert.deepEqual(readFileSync(dataFileOf(home)), dataFile, 'the data file is unchanged');
});

test('a lost database is refilled from the data file, never from the stale local-storage copies', async () => {
  const home = await movedHome();
  const database = databaseOf(home);
  for (const suffix of ['', '-wal', '-shm']) rmSync(database + suffix, { force: true });
  const host = start(home, `
    report({ products: core('readRecord', { key: 'qv_pos_products' }) });
  `);
  assert.deepEqual(await host.next(), { products: '[{"id":"fresh","name":"Fresh"}]' });
  await host.close();
});

test('the program users run takes no test switches', async () => {
  const home = hostHome();
  // The program as installed: its own folder, with the web process extension beside it.
  const folder = join(home.root, 'installed');
  mkdirSync(folder, { recursive: true });
  const program = join(folder, 'quovane');
  copyFileSync(productBinary, program);
  chmodSync(program, 0o755);
  symlinkSync(join(dirname(productBinary), 'web-extensions'), join(folder, 'web-extensions'));
  const injectedProof = join(home.root, 'injected.json');
  const host = startHost(home, `
    await window.quovaneHost.invoke('write_file', { path: ${JSON.stringify(injectedProof)}, content: '{}' });
    report({ injected: true });
  `, { binary: program });
  running.push(host);
  // The page has started once the device identifier is cached in the program's data folder.
  const ownData = join(folder, 'data', '.device-id');
  for (let i = 0; i < 900 && !existsSync(ownData); i++) await sleep(100);
  assert.ok(existsSync(ownData), `the program's own data folder is used:\n${host.output.join('\n')}`);
  await sleep(2000);
  await host.close();
  assert.equal(existsSync(join(home.dataDir, '.device-id')), false, 'QV_PROGRAM_PATH is ignored');
  assert.equal(existsSync(injectedProof), false, 'QV_TEST_SCRIPT is not injected');
  assert.ok(!host.output.some((l) => l.includes('QVTEST')));
});
