// What the desktop host adds for the WebAssembly core: OpenSSL crypto primitives that give
// exactly what the browser build's @noble ones give, byte operations on the storage engine
// that agree with its text operations, and records written through @noble in an earlier
// version read back through the host's primitives.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { repoRoot } from '../lib/server.mjs';
import { hostHome, startOnPosPage, hostWithoutStorageEngine } from '../lib/host.mjs';

const webRequire = createRequire(join(repoRoot, 'web', 'package.json'));
const { cbc } = await import(webRequire.resolve('@noble/ciphers/aes.js'));
const { md5 } = await import(webRequire.resolve('@noble/hashes/legacy.js'));
const { sha256 } = await import(webRequire.resolve('@noble/hashes/sha2.js'));

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

function start(home, script, options) {
  const host = startOnPosPage(home, `
    const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    ${script}`, options);
  running.push(host);
  return host;
}

// The same inputs on both sides: bytes from a small generator, at odd offsets inside larger
// buffers (the core's arrays are views into its memory).
const LENGTHS = [0, 1, 15, 16, 17, 4101, 200003];
function input(length, seed) {
  const bytes = new Uint8Array(length);
  let x = seed;
  for (let i = 0; i < length; i++) { x = (x * 1103515245 + 12345) >>> 0; bytes[i] = x >>> 24; }
  return bytes;
}
const hex = (bytes) => Buffer.from(bytes).toString('hex');

test('the host primitives give what @noble gives, in place in the caller\'s buffers', async () => {
  const host = start(hostHome(), `
    const input = ${input.toString()};
    const c = window.quovaneHostCrypto;
    const memory = new Uint8Array(700000);
    const view = (at, length) => memory.subarray(at, at + length);
    const results = ${JSON.stringify(LENGTHS)}.map((length) => {
      const key = view(3, 32); key.set(input(32, length + 1));
      const iv = view(41, 16); iv.set(input(16, length + 2));
      const data = view(61, length); data.set(input(length, length + 3));
      const sealedView = view(250001, Math.floor(length / 16) * 16 + 16);
      const sealed = c.aesCbcEncrypt(key, iv, data, sealedView);
      const openedView = view(460007, sealed.length);
      const opened = c.aesCbcDecrypt(key, iv, sealed, openedView);
      return { md5: hex(c.md5(data)), sha256: hex(c.sha256(data)), sealed: hex(sealed),
               sealedInPlace: sealed.buffer === memory.buffer && sealed.byteOffset === 250001,
               opened: hex(opened) === hex(data) && opened.byteOffset === 460007 };
    });
    const errors = [];
    const key = new Uint8Array(32), iv = new Uint8Array(16);
    const sealed = c.aesCbcEncrypt(key, iv, new Uint8Array(5), new Uint8Array(16));
    for (const attempt of [
      () => c.aesCbcDecrypt(new Uint8Array(32).fill(1), iv, sealed, new Uint8Array(16)),  // wrong key: bad padding
      () => c.aesCbcDecrypt(key, iv, sealed.subarray(0, 8), new Uint8Array(16)),
      () => c.aesCbcEncrypt(key, iv, new Uint8Array(16), new Uint8Array(31)),
      () => c.md5('text'),
    ]) {
      try { attempt(); errors.push('no error'); } catch (e) { errors.push(e.name); }
    }
    report({ results, errors });
  `);
  const { results, errors } = await host.next();
  LENGTHS.forEach((length, i) => {
    const key = input(32, length + 1);
    const iv = input(16, length + 2);
    const data = input(length, length + 3);
    assert.deepEqual(results[i], {
      md5: hex(md5(data)), sha256: hex(sha256(data)), sealed: hex(cbc(key, iv).encrypt(data)),
      sealedInPlace: true, opened: true,
    }, `${length} bytes`);
  });
  assert.deepEqual(errors, ['Error', 'Error', 'Error', 'TypeError']);
});

test('byte operations and text operations on the engine agree', async () => {
  const host = start(hostHome(), `
    const encoder = new TextEncoder();
    const text = '\\u20b9 caf\\u00e9 '.repeat(5000) + 'end';  // 55 kB of UTF-8
    engine.setItemBytes('qv_bytes', encoder.encode(text));
    engine.setItem('qv_text', text);
    const length = engine.itemByteLength('qv_text');
    const out = new Uint8Array(length + 4).fill(45);
    const read = engine.readItemBytes('qv_text', out);
    const short = new Uint8Array(5).fill(45);
    engine.setItemBytes('qv_broken', new Uint8Array([0x61, 0xff, 0x62, 0xe2, 0x82]));
    let quota = null;
    try { engine.setItemBytes('qv_too_big', new Uint8Array(400000).fill(120)); } catch (e) { quota = e.name; }
    report({
      bytesAsText: engine.getItem('qv_bytes') === text,
      textAsBytes: read === length && length === encoder.encode(text).length &&
        hex(out.subarray(0, length)) === hex(encoder.encode(text)) && out[length] === 45,
      shortRead: [engine.readItemBytes('qv_text', short), hex(short)],
      missing: [engine.itemByteLength('qv_missing'), engine.readItemBytes('qv_missing', short)],
      broken: engine.getItem('qv_broken') === new TextDecoder().decode(new Uint8Array([0x61, 0xff, 0x62, 0xe2, 0x82])),
      quota, tooBigKept: engine.itemByteLength('qv_too_big'),
    });
  `, { env: { QV_STORE_QUOTA_BYTES: '300000' } });
  const result = await host.next();
  assert.deepEqual(result, {
    bytesAsText: true, textAsBytes: true, shortRead: [result.shortRead[0], '2d2d2d2d2d'],
    missing: [null, null], broken: true, quota: 'QuotaExceededError', tooBigKept: null,
  });
  assert.ok(result.shortRead[0] > 5);
});

test('records an earlier version wrote through @noble read back through the host primitives', async () => {
  const home = hostHome();
  const record = JSON.stringify({ shop: 'Chai Corner', note: '\u20b9 caf\u00e9 '.repeat(2000) });
  const call = `(name, args) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args)))`;
  const earlier = start(home, `
    report({ hostCrypto: typeof window.quovaneHostCrypto,
             stored: (${call})('writeRecord', { key: 'qv_pos_settings', text: ${JSON.stringify(record)} }),
             sealed: localStorage.getItem('qv_pos_settings')?.slice(0, 10) });
  `, { binary: hostWithoutStorageEngine(home) });
  assert.deepEqual(await earlier.next(), { hostCrypto: 'undefined', stored: true, sealed: 'U2FsdGVkX1' });
  await earlier.close();

  const upgraded = start(home, `
    report({ hostCrypto: typeof window.quovaneHostCrypto,
             read: (${call})('readRecord', { key: 'qv_pos_settings' }) });
  `);
  assert.deepEqual(await upgraded.next(), { hostCrypto: 'object', read: record });
  await upgraded.close();
});

test('when the writes pause, the log is copied into the database file; nothing is lost', async () => {
  const home = hostHome();
  const { app_identifier: appId } = JSON.parse(readFileSync(join(repoRoot, 'config', 'build.json'), 'utf8'));
  const database = join(home.dataHome, appId, 'webview', 'quovane-store.sqlite');
  const writer = start(home, `
    for (const n of [1, 2, 3]) engine.setItemBytes('qv_sales', new Uint8Array(2e6).fill(48 + n));
    report({ written: true });
  `);
  await writer.next();
  assert.ok(statSync(database + '-wal').size > 6e6, 'three sets of 2 MB wait in the log');
  let size = statSync(database).size;
  for (let i = 0; i < 100 && size < 2e6; i++) {
    await new Promise((r) => setTimeout(r, 100));
    size = statSync(database).size;
  }
  assert.ok(size >= 2e6, 'the database file holds the value a few seconds after the last write');
  await writer.kill();

  const reader = start(home, `
    const out = new Uint8Array(2e6);
    report({ length: engine.readItemBytes('qv_sales', out), allThrees: out.every((b) => b === 51) });
  `);
  assert.deepEqual(await reader.next(), { length: 2e6, allThrees: true });
});
