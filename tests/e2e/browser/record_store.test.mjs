// The stored-value format in the browser build (@noble primitives behind the core's framing),
// proven against the openssl command in both directions, and the record store on the page's
// real local storage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openApp, loadCore, callCore } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';

const vectors = JSON.parse(
  readFileSync(join(repoRoot, 'core/testdata/storage/openssl_vectors.json'), 'utf8'),
).vectors;
const config = JSON.parse(readFileSync(join(repoRoot, 'config/build.json'), 'utf8'));

let app;
before(async () => {
  app = await openApp();
  await loadCore(app.page, app.origin);
});
after(async () => { await app?.done(); });

const call = (name, args) => callCore(app.page, name, args);

function opensslDecrypt(stored, passphrase) {
  return execFileSync('openssl',
    ['enc', '-d', '-aes-256-cbc', '-md', 'md5', '-a', '-A', '-pass', `pass:${passphrase}`],
    { input: stored, stdio: ['pipe', 'pipe', 'ignore'] }).toString('utf8');
}

test('vectors made with the openssl command decrypt in the browser build', async () => {
  for (const v of vectors) {
    const text = await call('decryptValueWith', { stored: v.stored, passphrases: [v.passphrase] });
    assert.equal(text === null ? null : `QV1:${text}`, v.decrypts ? v.plaintext : null, v.name);
  }
});

test('values the browser build writes decrypt with openssl enc -d', async () => {
  for (const text of ['[1,2,3]', '', '{"n":"Café ₹ 🎫"}', 'z'.repeat(5000)]) {
    const stored = await call('encryptValueWith', { text, passphrase: 'qvdev:browser-made' });
    assert.equal(opensslDecrypt(stored, 'qvdev:browser-made'), `QV1:${text}`);
  }
});

test('records written through the page are encrypted under the current passphrase', async () => {
  await app.page.evaluate(() => localStorage.removeItem('qv__device_mid'));
  assert.equal(await call('writeRecord', { key: 'qv_pos_products', text: '[{"name":"Tea"}]' }), true);
  const stored = await app.page.evaluate(() => localStorage.getItem('qv_pos_products'));
  assert.equal(opensslDecrypt(stored, config.fallback_passphrase), 'QV1:[{"name":"Tea"}]');
  assert.equal(await call('readRecord', { key: 'qv_pos_products' }), '[{"name":"Tea"}]');
});

test('legacy plain JSON is upgraded in place; "hello" stays unreadable and in place', async () => {
  await app.page.evaluate(() => {
    localStorage.setItem('qv_pos_services', '[{"name":"Hall"}]');
    localStorage.setItem('qv_pos_customers', 'hello');
    localStorage.setItem('qv_msg_email', '{"host":"smtp"}');
  });
  assert.equal(await call('readRecord', { key: 'qv_pos_services' }), '[{"name":"Hall"}]');
  assert.equal(await call('readRecord', { key: 'qv_pos_customers' }), null);
  assert.equal(await call('readRecord', { key: 'qv_msg_email' }), null);
  const raw = await app.page.evaluate(() => [
    localStorage.getItem('qv_pos_services'), localStorage.getItem('qv_pos_customers'),
    localStorage.getItem('qv_msg_email')]);
  assert.match(raw[0], /^U2FsdGVkX1/);
  assert.deepEqual(raw.slice(1), ['hello', '{"host":"smtp"}']);
});

test('a full local storage evicts internal snapshots oldest first', async () => {
  const outcome = await app.page.evaluate(() => {
    const core = window.quovaneCore;
    const call = (n, a) => JSON.parse(core.call(n, JSON.stringify(a)));
    localStorage.clear();
    // Fill the origin's quota with two old snapshots and filler outside the program's keys.
    const chunk = 'f'.repeat(1 << 20);
    localStorage.setItem('qv_backup_1700000000001', 'a'.repeat(400000));
    localStorage.setItem('qv_backup_1700000000002', 'b'.repeat(400000));
    for (let i = 0; ; i++) {
      try { localStorage.setItem(`filler${i}`, chunk); } catch { break; }
    }
    for (let size = 1 << 19; size >= 16; size >>= 1) {
      try { localStorage.setItem(`fill${size}`, 'f'.repeat(size)); } catch { /* next smaller */ }
    }
    const written = call('writeRecord', { key: 'qv_pos_transactions', text: JSON.stringify('t'.repeat(200000)) });
    const result = {
      written,
      oldest: localStorage.getItem('qv_backup_1700000000001') !== null,
      newer: localStorage.getItem('qv_backup_1700000000002') !== null,
    };
    localStorage.clear();
    return result;
  });
  assert.deepEqual(outcome, { written: true, oldest: false, newer: true });
});
