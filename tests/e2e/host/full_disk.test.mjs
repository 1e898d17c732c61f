// The desktop program's data on a small file system (a tmpfs of a few MB, mounted by the test
// as root) that fills up while the cashier bills: a sale that cannot be stored is refused with
// the clear message, nothing stored before is lost, and billing works again once space is
// freed, also after a restart.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync, openSync, writeSync, closeSync, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostHome, startOnPosPage } from '../lib/host.mjs';

const running = [];
let mounted = null;
after(async () => {
  await Promise.all(running.map((h) => h.close()));
  if (mounted) execFileSync('umount', ['-l', mounted]);
});

function start(home, script) {
  const host = startOnPosPage(home, script);
  running.push(host);
  return host;
}

const isRoot = process.getuid?.() === 0;

/** Writes zeros into `file` until the file system refuses (ENOSPC). */
function fillUp(file) {
  const fd = openSync(file, 'w');
  const block = Buffer.alloc(64 * 1024);
  try {
    for (;;) writeSync(fd, block);
  } catch (error) {
    if (error.code !== 'ENOSPC') throw error;
  } finally {
    closeSync(fd);
  }
}

// The page side: sales until told, through files the test creates (read_file answers null
// until a file exists), to go on.
const PAGE = (flags) => `
  const waitFlag = async (name) => {
    while (await window.quovaneHost.invoke('read_file', { path: ${JSON.stringify(flags)} + '/' + name + '.json' }) === null) await sleep(100);
  };
  const sell = (i) => {
    const products = core('getProducts');
    let cart = core('emptyCart').cart;
    cart = core('cartAddByClick', { cart, item: products[i % products.length], kind: 'product' }).cart;
    cart.customer = { name: 'Guest ' + i, phone: '9876500000', address: '' };
    return core('completeSale', { cart });
  };
`;

test('a full disk refuses the sale with the clear message and loses nothing', { skip: !isRoot && 'needs root to mount a tmpfs' }, async () => {
  const home = hostHome();
  const disk = join(home.root, 'disk');
  mkdirSync(disk);
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=12m', 'tmpfs', disk]);
  mounted = disk;
  // The web view's data (the records' database) and the data directory both on the small disk.
  home.env.XDG_DATA_HOME = join(disk, 'xdg-data');
  home.dataHome = home.env.XDG_DATA_HOME;
  home.env.QV_PROGRAM_PATH = join(disk, 'program', 'quovane');
  home.dataDir = join(disk, 'program', 'data');
  mkdirSync(join(disk, 'program'), { recursive: true });
  const flags = join(home.root, 'flags');
  mkdirSync(flags);

  const host = start(home, `${PAGE(flags)}
    core('addProduct', { product: { name: 'Entry ticket', price: 150, icon: '🎟️', track_stock: true,
                                    cost_price: 50, opening_qty: 1000, current_qty: 1000 } });
    const saved = [];
    for (let i = 0; i < 5; i++) { const out = sell(i); if (out.ok) saved.push(out.sale.id); }
    report({ before: saved });
    await waitFlag('full');
    // The disk is full: sell until a sale is refused (a write may still fit in space the
    // database file already holds).
    let refusal = null;
    for (let i = 5; i < 400 && !refusal; i++) {
      const out = sell(i);
      if (out.ok && out.sale) saved.push(out.sale.id);
      else refusal = out.reason ?? out.event;
    }
    const stored = core('getTransactions').map((s) => s.id);
    report({ refusal, saved, missing: saved.filter((id) => !stored.includes(id)) });
    await waitFlag('freed');
    const again = sell(1000);
    if (again.ok) saved.push(again.sale.id);
    report({ againOk: again.ok === true, reason: again.reason ?? null, saved });
  `);
  const before = await host.next();
  assert.equal(before.before.length, 5);
  fillUp(join(disk, 'filler'));
  writeFileSync(join(flags, 'full.json'), '{}');
  const full = await host.next(120000);
  assert.match(full.refusal ?? '', /^The sale was not saved: storage is full or unavailable\./);
  assert.deepEqual(full.missing, []);
  assert.ok(before.before.every((id) => full.saved.includes(id)));

  rmSync(join(disk, 'filler'));
  writeFileSync(join(flags, 'freed.json'), '{}');
  const freed = await host.next();
  assert.equal(freed.againOk, true, freed.reason);
  await host.close();

  // After a restart every sale that was shown as saved is there, and the book balances.
  const check = start(home, `
    await sleep(1500);  // the mirror save the start schedules
    const sales = core('getTransactions').map((s) => s.id);
    let difference = 0;
    for (const v of core('getVouchers')) for (const e of v.entries) difference += e.type === 'debit' ? e.amount : -e.amount;
    report({ missing: ${JSON.stringify(freed.saved)}.filter((id) => !sales.includes(id)), difference: Math.round(difference * 100) / 100 });
  `);
  assert.deepEqual(await check.next(), { missing: [], difference: 0 });
  await check.close();
  const dataFile = join(home.dataDir, 'quovane-data.enc');
  assert.ok(existsSync(dataFile), `no data file in ${home.dataDir}`);
  const snapshot = JSON.parse(readFileSync(dataFile, 'utf8'));
  assert.ok(snapshot.qv_pos_transactions, 'the data file holds the sales');
});
