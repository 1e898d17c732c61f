// The database mirror in the page: one save 500 ms after a burst of changes (through the
// desktop host's `save_db`, or into IndexedDB in a plain browser), and the start-up restore
// of an empty store before any page shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, callCore } from '../lib/browser.mjs';

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

/** Runs before any page script: notes what local storage held when the header first showed. */
function watchFirstRender() {
  new MutationObserver((_, observer) => {
    if (!document.querySelector('header')) return;
    observer.disconnect();
    const keys = [];
    for (let i = 0; i < localStorage.length; i++) keys.push(localStorage.key(i));
    window.firstRenderKeys = keys.sort();
  }).observe(document, { childList: true, subtree: true });
}

/** A desktop host that records every command with its time and answers `answers`. */
function fakeHost(answers) {
  window.hostCalls = [];
  window.quovaneHost = {
    async invoke(name, args) {
      window.hostCalls.push({ name, args, at: performance.now() });
      return answers[name] ?? null;
    },
  };
}

async function openPage({ host, seed } = {}) {
  const context = await app.browser.newContext();
  await context.addInitScript(watchFirstRender);
  if (host) await context.addInitScript(fakeHost, host);
  const page = await context.newPage();
  if (seed) {
    // A page of the same origin that runs none of the program, to prepare its storage.
    await page.goto(`${app.origin}/no-such-page`);
    await page.evaluate(seed.fn, seed.arg);
  }
  await page.goto(`${app.origin}/pos/`);
  await page.waitForSelector('header');
  return { page, close: () => context.close() };
}

const call = callCore;

/** Puts a snapshot text into the browser mirror, as an earlier session would have saved it. */
async function seedMirror([snapshot, theme]) {
  localStorage.clear();
  if (theme) localStorage.setItem('qv-theme', theme);
  const db = await new Promise((resolve, reject) => {
    const open = indexedDB.open('quovane-persist', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('kv');
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  await new Promise((resolve, reject) => {
    const tx = db.transaction('kv', 'readwrite');
    tx.objectStore('kv').put(snapshot, 'all_data');
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  });
  db.close();
}

function readMirror(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('quovane-persist', 1);
    open.onsuccess = () => {
      const get = open.result.transaction('kv').objectStore('kv').get('all_data');
      get.onsuccess = () => resolve(get.result ?? null);
      get.onerror = () => reject(get.error);
    };
    open.onerror = () => reject(open.error);
  }));
}

const SAVED = {
  'qv-theme': 'light',
  qv__device_mid: 'dGhpcy1pcy1ub3QtYS1yZWFsLWlk',
  qv_pos_products: 'U2FsdGVkX1+AAAAAAAAAAPz0yC9pa0Fw8oP0p9nW6w8=',
  'qv_backup_1700000000001': 'U2FsdGVkX1+BBBBBBBBBBB0u7b+3YCyE2o4C1N0rJkw=',
};

test('ten writes within 300 ms lead to exactly one save_db, 500 ms after the tenth', async () => {
  const { page, close } = await openPage({ host: { get_machine_id: 'HOST-MACHINE-0001' } });
  try {
    // Start-up: get_machine_id asked as the page starts, restore asks load_db, the device
    // binding adopts the identifier and saves once.
    await page.waitForFunction(() => window.hostCalls.some((c) => c.name === 'save_db'));
    const startup = await page.evaluate(() => window.hostCalls.splice(0).map((c) => c.name));
    assert.deepEqual(startup, ['get_machine_id', 'load_db', 'save_db']);

    const lastWriteAt = await page.evaluate(async () => {
      const write = (i) => window.quovaneCore.call('writeRecord',
        JSON.stringify({ key: `qv_pos_booking_serial_2026011${i}`, text: String(i + 1) }));
      let at = 0;
      for (let i = 0; i < 10; i++) {
        write(i);
        at = performance.now();
        await new Promise((r) => setTimeout(r, 30));
      }
      return at;
    });
    await page.waitForTimeout(1200);
    const saves = await page.evaluate(() => window.hostCalls.filter((c) => c.name === 'save_db'));
    assert.equal(saves.length, 1);
    const delay = saves[0].at - lastWriteAt;
    assert.ok(delay >= 480 && delay < 900, `saved ${delay} ms after the last write`);
    const saved = JSON.parse(saves[0].args.data);
    const local = await page.evaluate(() => Object.fromEntries(
      Object.keys(localStorage).filter((k) => k.startsWith('qv')).map((k) => [k, localStorage.getItem(k)])));
    assert.deepEqual(saved, local);
    for (let i = 0; i < 10; i++) {
      assert.equal(await call(page, 'readRecord', { key: `qv_pos_booking_serial_2026011${i}` }), String(i + 1));
      assert.match(saved[`qv_pos_booking_serial_2026011${i}`], /^U2FsdGVkX1/);
    }
  } finally {
    await close();
  }
});

test('in a plain browser a change reaches IndexedDB; other keys and empty values stay out', async () => {
  const { page, close } = await openPage({ seed: { fn: () => localStorage.clear() } });
  try {
    await page.evaluate(() => {
      localStorage.setItem('someone_else', 'x');
      localStorage.setItem('qv_pos_drafts', '');
    });
    assert.equal(await call(page, 'writeRecord', { key: 'qv_pos_customers', text: '[]' }), true);
    await page.waitForTimeout(900);
    const mirror = JSON.parse(await readMirror(page));
    assert.deepEqual(Object.keys(mirror).sort(), ['qv__device_mid', 'qv_pos_customers']);
    assert.equal(mirror.qv_pos_customers, await page.evaluate(() => localStorage.getItem('qv_pos_customers')));
  } finally {
    await close();
  }
});

test('an empty store is refilled from IndexedDB byte for byte before the page shows', async () => {
  const { page, close } = await openPage({ seed: { fn: seedMirror, arg: [JSON.stringify(SAVED)] } });
  try {
    const firstRenderKeys = await page.evaluate(() => window.firstRenderKeys);
    assert.deepEqual(firstRenderKeys, Object.keys(SAVED).sort());
    const local = await page.evaluate((keys) => keys.map((k) => localStorage.getItem(k)), Object.keys(SAVED));
    assert.deepEqual(local.slice(1), Object.values(SAVED).slice(1));
    // The restored theme is the page's theme.
    assert.equal(await page.evaluate(() => localStorage.getItem('qv-theme')), 'light');
  } finally {
    await close();
  }
});

test('a store holding only qv-theme is not restored over', async () => {
  const { page, close } = await openPage({ seed: { fn: seedMirror, arg: [JSON.stringify(SAVED), 'dark'] } });
  try {
    const keys = await page.evaluate(() => Object.keys(localStorage).sort());
    assert.deepEqual(keys, ['qv-theme', 'qv__device_mid']);
    assert.equal(await page.evaluate(() => localStorage.getItem('qv-theme')), 'dark');
    assert.notEqual(await page.evaluate(() => localStorage.getItem('qv__device_mid')), SAVED.qv__device_mid);
  } finally {
    await close();
  }
});

test('inside the desktop host an empty store is refilled from load_db; unusable files restore nothing', async () => {
  for (const [file, restored] of [[JSON.stringify(SAVED), true], ['{}', false], ['not json', false]]) {
    const { page, close } = await openPage({ host: { load_db: file, get_machine_id: 'HOST-2' } });
    try {
      const has = await page.evaluate(() => localStorage.getItem('qv_pos_products'));
      assert.equal(has, restored ? SAVED.qv_pos_products : null, file);
    } finally {
      await close();
    }
  }
});
