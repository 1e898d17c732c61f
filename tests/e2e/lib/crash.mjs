// The crash loop shared by the crash test (20 kills) and scripts/soak (as many as asked): the
// desktop program records sales as fast as the counter could, and is killed with SIGKILL, the
// program and its web process together, at a random moment. After each restart every sale
// the page was told was saved must be there, every stored record and the data file must
// parse, and the book must balance. The restarted program then records sales again until the
// next kill.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { alive, descendants, hostHome, startOnPosPage } from './host.mjs';

const PRODUCTS = [
  { name: 'Entry ticket', sku: 'TKT-1', price: 150, icon: '🎟️', description: '' },
  { name: 'Popcorn', sku: 'SNK-1', price: 120, icon: '🍿', description: '',
    track_stock: true, cost_price: 40, opening_qty: 100000, current_qty: 100000 },
  { name: 'Cola', sku: 'BEV-1', price: 60.5, icon: '🥤', description: '',
    track_stock: true, cost_price: 20, opening_qty: 100000, current_qty: 100000 },
];

/** SIGKILL to the program and everything it started, at once, as a power cut would. */
async function killAll(host) {
  const pids = [...descendants(host.child.pid), host.child.pid];
  for (const pid of pids) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
  }
  await host.exited;
  // The web process writes the records; wait until it is gone too.
  for (let i = 0; i < 100 && pids.some((pid) => alive(pid)); i++) await new Promise((r) => setTimeout(r, 50));
}

/** The page's side of one start: check what the last run left, then record until killed. */
function pageScript(expectedIds, seed) {
  return `
    const expected = ${JSON.stringify(expectedIds)};
    if (${seed}) for (const product of ${JSON.stringify(PRODUCTS)}) core('addProduct', { product });
    const sales = core('getTransactions');
    const have = new Set(sales.map((s) => s.id));
    const unreadable = [];
    for (const key of engine.keys()) {
      if (!key.startsWith('qv_') || key.startsWith('qv__')) continue;
      const text = core('readRecord', { key });
      if (typeof text !== 'string') { unreadable.push(key + ': ' + JSON.stringify(text)); continue; }
      try { JSON.parse(text); } catch (e) { unreadable.push(key + ': ' + e.message); }
    }
    const vouchers = core('getVouchers');
    let debit = 0, credit = 0;
    const unbalanced = [];
    for (const v of vouchers) {
      let d = 0, c = 0;
      for (const e of v.entries) (e.type === 'debit' ? (d += e.amount) : (c += e.amount));
      if (Math.abs(d - c) > 0.005) unbalanced.push(v.number);
      debit += d; credit += c;
    }
    const posted = new Set(vouchers.map((v) => v.source_ref).filter(Boolean));
    report({ check: {
      sales: sales.length,
      missing: expected.filter((id) => !have.has(id)),
      unreadable,
      unbalanced,
      bookDifference: Math.round((debit - credit) * 100) / 100,
      unposted: sales.filter((s) => !posted.has(s.id)).length,
    } });

    const products = core('getProducts');
    for (let i = 0; ; i++) {
      let cart = core('emptyCart').cart;
      for (let n = 0; n <= i % 3; n++) {
        cart = core('cartAddByClick', { cart, item: products[(i + n) % products.length], kind: 'product' }).cart;
      }
      cart.customer = { name: 'Guest ' + (i % 7), phone: '98765' + String(i % 7).padStart(5, '0'), address: '' };
      const out = core('completeSale', { cart });
      if (out.ok && out.sale) report({ saved: out.sale.id });
      else report({ refused: out.reason ?? out.event });
      await sleep(Math.random() * 40);
    }
  `;
}

/**
 * Runs `kills` crash rounds in one fresh home. Answers the figures; throws at the first round
 * whose restart finds anything lost or broken.
 */
export async function crashLoop({ kills, log = () => {}, minMs = 300, maxMs = 4000 }) {
  const home = hostHome();
  const saved = [];
  let refused = 0;
  let unposted = 0;
  let last = null;
  for (let round = 0; round <= kills; round++) {
    const host = startOnPosPage(home, pageScript(saved, round === 0));
    try {
      const { check } = await host.next();
      const problems = [];
      if (check.missing.length) problems.push(`sales shown as saved but missing: ${check.missing.join(', ')}`);
      if (check.unreadable.length) problems.push(`records that do not parse: ${check.unreadable.join('; ')}`);
      if (check.unbalanced.length || check.bookDifference !== 0) {
        problems.push(`book out of balance by ${check.bookDifference} (vouchers ${check.unbalanced.join(', ')})`);
      }
      // A sale and its vouchers are one transaction: a crash never leaves one without the other.
      if (check.unposted) problems.push(`${check.unposted} sales stored without their vouchers`);
      const dataFile = join(home.dataDir, 'quovane-data.enc');
      if (existsSync(dataFile)) {
        try {
          const snapshot = JSON.parse(readFileSync(dataFile, 'utf8'));
          if (typeof snapshot !== 'object' || Object.values(snapshot).some((v) => typeof v !== 'string')) {
            problems.push('the data file is not a store snapshot');
          }
        } catch (e) {
          problems.push(`the data file does not parse: ${e.message}`);
        }
      }
      if (problems.length) {
        throw new Error(`after kill ${round}: ${problems.join('; ')}\n${host.output.slice(-30).join('\n')}`);
      }
      unposted = check.unposted;
      last = check;
      log(`start ${round}: ${check.sales} sales stored, ${saved.length} shown as saved, all there`);
      if (round === kills) break;

      // Record until a random moment, then cut the power.
      await new Promise((r) => setTimeout(r, minMs + Math.random() * (maxMs - minMs)));
      await killAll(host);
      // Every report the page sent before it died counts as shown to the cashier.
      for (const report of host.reports.slice(1)) {
        if (report.saved) saved.push(report.saved);
        else if (report.refused) refused++;
      }
    } finally {
      if (host.child.exitCode === null) await killAll(host);
    }
  }
  return { kills, salesShownSaved: saved.length, salesStored: last?.sales ?? 0, refused, unposted };
}
