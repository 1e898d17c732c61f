// The shop of the scale benchmark: `sales` sales over the last year at 300 a day (ten
// stock-tracked products, one to four lines each, cash or UPI, each sale for one of 5,000
// customers), each with the two vouchers the program posts for it (the sales voucher and the
// cost-of-goods journal), built once per size in the desktop program and kept under
// build/bench-cache/scale-<size>-<key>/ (the whole temporary home: the web view's data with
// the storage engine's database, and the data directory with the data file and the device
// identifier). The key is a hash of this file and of the storage sources, so a change of the
// stored layout builds the shop again.
//
// How it is stored: the page builds the lists as the program stores them (shapes and ledgers
// as completeSale writes them) and stores each list whole with the core's writeRecord, which
// encrypts it as every record is; the day counters and the voucher serials follow. That takes
// the same path as any write of the program, so the database and the data file are exactly
// what the program itself would have stored after those sales. At 100,000 sales (a 137 MB
// sales list, 110 MB of vouchers once encrypted) it fits the core's memory and takes under a minute.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { hostHome, startOnPosPage } from '../../e2e/lib/host.mjs';
import { repoRoot } from '../../e2e/lib/server.mjs';

export const CUSTOMERS = 5000;
export const cacheRoot = join(repoRoot, 'build', 'bench-cache');

// What the stored shop depends on: this file, how the program stores records, and what it
// keeps beside the sales (History's sums, the sales' time order).
function storageSources() {
  const files = [join(repoRoot, 'tests', 'bench', 'lib', 'scale_shop.mjs')];
  const storage = join(repoRoot, 'core', 'storage');
  for (const name of readdirSync(storage).sort()) {
    if (/\.(cpp|h)$/.test(name) && !/_(test|bench)\.cpp$/.test(name)) files.push(join(storage, name));
  }
  for (const file of ['host/src/durable_store.cpp', 'host/src/durable_store.h', 'host/src/mirror_file.cpp',
    'host/extension/web_extension.cpp', 'core/pos/history.cpp', 'core/admin/sales_reports.cpp', 'core/wasm/services.cpp']) {
    if (existsSync(join(repoRoot, file))) files.push(join(repoRoot, file));
  }
  return files;
}

export function shopKey() {
  const hash = createHash('sha256');
  for (const file of storageSources()) hash.update(file.slice(repoRoot.length)).update(readFileSync(file));
  return hash.digest('hex').slice(0, 16);
}

// Runs in the page (handed over as text, so it closes over nothing): stores the shop.
// Answers what was stored, or {error}.
export function storeShop({ sales, customers }) {
  const call = (name, args = {}) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args)));
  let seed = 20261216;
  const random = () => {  // mulberry32: the same shop on every build
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const pick = (list) => list[Math.floor(random() * list.length)];
  const two = (n) => String(n).padStart(2, '0');

  call('seedDefaultsIfNeeded');
  const catalogue = [
    ['Masala Tea', 'BEV-01', 20, 8, '☕'], ['Filter Coffee', 'BEV-02', 30, 11, '☕'],
    ['Samosa (2 pc)', 'SNK-01', 40, 15, '🥟'], ['Veg Puff', 'SNK-02', 35, 14, '🥐'],
    ['Paneer Sandwich', 'SNK-03', 90, 38, '🥪'], ['Butter Biscuits 200 g', 'PKG-01', 55, 41, '🍪'],
    ['Mineral Water 1 L', 'PKG-02', 20, 12, '💧'], ['Mango Lassi', 'BEV-03', 70, 27, '🥭'],
    ['Plum Cake Slice', 'BAK-01', 60, 24, '🍰'], ['Dry Fruit Laddu 250 g', 'SWT-01', 240, 150, '🍬'],
  ];
  for (const [name, sku, price, cost, icon] of catalogue) {
    call('addProduct', { product: { name, sku, price, description: '', track_stock: true, cost_price: cost, current_qty: 100000, icon } });
  }
  const products = call('getProducts');
  if (products.length !== catalogue.length) return { error: `${products.length} products stored of ${catalogue.length}` };

  const first = ['Asha', 'Ravi', 'Priya', 'Arjun', 'Meera', 'Vikram', 'Lakshmi', 'Suresh', 'Anita', 'Rahul',
    'Deepa', 'Karthik', 'Fatima', 'Imran', 'Joseph', 'Mary', 'Gurpreet', 'Harish', 'Nisha', 'Sanjay', 'Kavya',
    'Manoj', 'Pooja', 'Abdul', 'Divya', 'Rohan', 'Sneha', 'Venkat', 'Farhan', 'Leela', 'Naveen', 'Shreya',
    'Thomas', 'Usha', 'Yusuf', 'Zoya', 'Bhavna', 'Chetan', 'Elango', 'Gayatri'];
  const last = ['Menon', 'Kumar', 'Sharma', 'Iyer', 'Nair', 'Reddy', 'Patel', 'Singh', 'Das', 'Khan',
    'Fernandes', 'Pillai', 'Gupta', 'Rao', 'Joshi', 'Banerjee', 'Mathew', 'Sheikh', 'Verma', 'Kulkarni',
    'Chatterjee', 'Varghese', 'Shetty', 'Naidu', 'Bose', 'Hegde', 'Qureshi', 'Mishra', 'Pandey', 'Thakur'];
  const streets = ['MG Road', 'Church Street', 'Temple Road', 'Station Road', 'Gandhi Nagar', 'Park Avenue',
    'Market Lane', 'Nehru Street', 'Lake View Road', '4th Cross, Indiranagar', 'Hill Road', 'Ring Road'];
  const cities = ['Kochi', 'Bengaluru', 'Chennai', 'Pune', 'Hyderabad', 'Mumbai', 'Mysuru', 'Kozhikode'];
  const people = Array.from({ length: customers }, (_, i) => ({
    id: crypto.randomUUID(),
    name: `${pick(first)} ${pick(last)}`,
    phone: String(9000000000 + 1000003 * i % 999999937),
    address: random() < 0.6 ? `${1 + Math.floor(random() * 300)} ${pick(streets)}, ${pick(cities)}` : '',
  }));

  // 300 sales a day from today backwards, 09:00 to 21:00, newest first as stored.
  const PER_DAY = 300;
  const today = new Date();
  today.setHours(0, 0, 0, 0);
  const transactions = [];
  const vouchers = [];
  const perDay = new Map();
  for (let n = 0; n < sales; n++) {
    const dayIndex = Math.floor(n / PER_DAY);
    const inDay = PER_DAY - 1 - (n % PER_DAY);  // 0 is the day's first sale
    const at = new Date(today.getTime() - dayIndex * 86_400_000 + 9 * 3_600_000 + inDay * 144_000);
    const ymd = `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}`;
    const isoDate = `${ymd.slice(0, 4)}-${ymd.slice(4, 6)}-${ymd.slice(6)}`;
    perDay.set(ymd, Math.max(perDay.get(ymd) ?? 0, inDay + 1));
    const invoice = `${ymd}-INV-${String(inDay + 1).padStart(4, '0')}`;
    const id = crypto.randomUUID();
    const count = 1 + Math.floor(random() * 4);
    const chosen = new Set();
    while (chosen.size < count) chosen.add(Math.floor(random() * products.length));
    const items = [...chosen].map((p) => ({
      ...products[p], current_qty: 100000 - n, quantity: 1 + Math.floor(random() * 3), kind: 'product',
      cost_at_sale: products[p].cost_price,
    }));
    const total = items.reduce((sum, line) => sum + line.price * line.quantity, 0);
    const cost = items.reduce((sum, line) => sum + line.cost_at_sale * line.quantity, 0);
    const cash = random() < 0.65;
    const received = cash ? Math.ceil(total / 50) * 50 : total;
    const person = people[Math.floor(random() * people.length)];
    const customer = { name: person.name, phone: person.phone, address: person.address };
    const createdAt = at.toISOString();
    transactions.push({
      id, created_at: createdAt, invoice_number: invoice, date: `${ymd.slice(6)}/${ymd.slice(4, 6)}/${ymd.slice(0, 4)}`,
      time: `${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`, items, subtotal: total,
      tax_enabled: false, tax_rate: 0, tax_amount: 0, total, received, balance: total - received,
      total_qty: items.reduce((sum, line) => sum + line.quantity, 0), payment_mode: cash ? 'Cash' : 'UPI',
      pay_later: false, customer, currency: 'INR', currency_symbol: '₹',
    });
    const postedAt = new Date(at.getTime() + 9).toISOString();
    const money = cash ? 'led-cash' : 'led-upi-bank';
    vouchers.push({
      id: crypto.randomUUID(), type: 'journal', number: `POS-${invoice}-COGS`, date: isoDate,
      narration: `Cost of goods sold for POS ${invoice}`,
      entries: [{ ledger_id: 'led-cogs', amount: cost, type: 'debit' }, { ledger_id: 'led-stock', amount: cost, type: 'credit' }],
      source: 'pos', source_ref: `${id}:cogs`, created_at: postedAt,
    }, {
      id: crypto.randomUUID(), type: 'sales', number: `POS-${invoice}`, date: isoDate,
      narration: `POS ${invoice} — ${customer.name}`,
      entries: [{ ledger_id: money, amount: total, type: 'debit' }, { ledger_id: 'led-sales', amount: total, type: 'credit' }],
      party_ledger_id: money, source: 'pos', source_ref: id, created_at: postedAt,
    });
  }
  const write = (key, value) => call('writeRecord', { key, text: typeof value === 'string' ? value : JSON.stringify(value) });
  // Biggest first, each let go of before the next is built into text.
  if (!write('qv_acc_vouchers', vouchers)) return { error: `the ${sales * 2} vouchers could not be stored` };
  vouchers.length = 0;
  if (!write('qv_pos_transactions', transactions)) return { error: `the ${sales} sales could not be stored` };
  transactions.length = 0;
  if (!write('qv_pos_customers', people)) return { error: 'the customers could not be stored' };
  for (const [ymd, serial] of perDay) write(`qv_pos_serial_${ymd}`, String(serial));
  const settings = JSON.parse(call('readRecord', { key: 'qv_acc_settings' }) ?? '{}');
  settings.last_serials = { ...settings.last_serials, sales: sales, journal: sales };
  write('qv_acc_settings', settings);
  // A shop that has been selling with this program has the sums History shows kept beside its
  // sales: made at History's first opening and carried by every sale since. (The first
  // opening after the lists were written whole reads every sale once.)
  if (call('historyView', { limit: 1 }).ok === false) return { error: 'History could not be opened' };
  const engine = window.quovaneHostStorage;
  let bytes = 0;
  // A list kept as rows counts by its rows' text.
  for (const key of engine.keys()) bytes += key.length + (engine.itemByteLength(key) ?? (engine.readRows?.(key) ?? '').length);
  return { bytes, keys: engine.keys().length };
}

const SEED_LIMIT_MS = 30 * 60_000;

/**
 * The cached home of the `sales`-sale shop, built now when there is none for this key:
 * {dir} or {error}. `log` reports progress.
 */
export async function scaleShop(sales, log = () => {}) {
  const key = shopKey();
  const dir = join(cacheRoot, `scale-${sales}-${key}`);
  if (existsSync(join(dir, 'complete'))) return { dir, cached: true };
  mkdirSync(cacheRoot, { recursive: true });
  for (const old of readdirSync(cacheRoot)) {
    if (old.startsWith(`scale-${sales}-`)) rmSync(join(cacheRoot, old), { recursive: true, force: true });
  }
  log(`building the ${sales}-sale shop (once for this storage layout; cached in ${dir})`);
  const started = Date.now();
  const home = hostHome();
  const host = startOnPosPage(home, `
    await until('the POS screen', () => document.querySelector('.pos-screen'));
    // No close snapshot while the shop is built: the cached store holds the shop alone.
    const call = window.quovaneCore.call;
    window.quovaneCore.call = (name, args) => (name === 'createSnapshot'
      ? JSON.stringify({ ok: false, reason: 'not while the bench shop is built' }) : call(name, args));
    try {
      report({ stored: (${storeShop.toString()})(${JSON.stringify({ sales, customers: CUSTOMERS })}) });
    } catch (e) {
      report({ stored: { error: String(e) } });
    }`);
  try {
    const { stored, error } = await host.next(SEED_LIMIT_MS);
    if (error || stored.error) return { error: error ?? stored.error };
    // The data file follows the last change off the page's thread: wait until it holds as
    // much as the store before the window closes.
    const dataFile = join(home.dataDir, 'quovane-data.enc');
    let last = -1;
    for (const until = Date.now() + 10 * 60_000; ;) {
      const size = existsSync(dataFile) ? statSync(dataFile).size : 0;
      // Lists kept as rows take a little more room as rows (a salt and padding per element)
      // than sealed whole in the file.
      if (size >= stored.bytes * 0.8 && size === last) break;
      if (Date.now() > until) return { error: `the data file holds ${size} bytes of ${stored.bytes} after 10 min` };
      last = size;
      await new Promise((r) => setTimeout(r, 2000));
    }
    let timer;
    const closed = await Promise.race([host.close(), new Promise((r) => { timer = setTimeout(() => r(null), 120_000); })]);
    clearTimeout(timer);
    if (!closed || closed.code !== 0) return { error: `the program did not close cleanly: ${JSON.stringify(closed)}` };
    const building = `${dir}.building`;
    rmSync(building, { recursive: true, force: true });
    mkdirSync(building, { recursive: true });
    for (const entry of readdirSync(home.root)) {
      if (!entry.startsWith('page-script-')) execFileSync('cp', ['-a', join(home.root, entry), building]);
    }
    execFileSync('touch', [join(building, 'complete')]);
    renameSync(building, dir);
    log(`built in ${((Date.now() - started) / 1000).toFixed(0)} s: ${(stored.bytes / 1e6).toFixed(0)} MB stored in ${stored.keys} keys`);
    return { dir, cached: false, seconds: (Date.now() - started) / 1000 };
  } catch (e) {
    return { error: String(e.message ?? e).split('\n')[0] };
  } finally {
    await host.kill();
    rmSync(home.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

/** A fresh temporary home holding a copy of the cached shop, for one run of the program. */
export function homeFromCache(dir) {
  const home = hostHome();
  for (const entry of readdirSync(dir)) {
    if (entry !== 'complete') execFileSync('cp', ['-a', join(dir, entry), home.root]);
  }
  return home;
}
