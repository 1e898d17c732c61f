import { startOnPosPage } from '../e2e/lib/host.mjs';
import { homeFromCache, scaleShop } from './lib/scale_shop.mjs';
const size = Number(process.argv[2] || 1000);
const shop = await scaleShop(size);
const home = homeFromCache(shop.dir);
const host = startOnPosPage(home, `
  await until('pos', () => document.querySelectorAll('.pos-tile').length >= 10);
  await sleep(3000);
  const out = [];
  const time = (name, args) => { const t = performance.now(); window.quovaneCore.call(name, JSON.stringify(args)); return Math.round(performance.now() - t); };
  const e = window.quovaneHostStorage;
  const tj = (f) => { const t = performance.now(); f(); return Math.round(performance.now() - t); };
  const pass = JSON.parse(window.quovaneCore.call('storagePassphrases', '{}'));
  for (let i = 0; i < 3; i++) out.push({ count: tj(() => e.countRows('qv_pos_transactions')), summary: tj(() => e.readListSummary('qv_pos_transactions')), page: tj(() => e.readRowsPageBytes('qv_pos_transactions', pass, 0, 30)), sumlen: (e.readListSummary('qv_pos_transactions') || '').length });
  for (let i = 0; i < 3; i++) {
    out.push({ historyView: time('historyView', {limit: 30}), cards: time('historyCards', {offset: 30, limit: 30}), returned: time('returnedSaleIds', {}) });
    const b = [...document.querySelectorAll('.pos-screen button')].find((x) => x.textContent.trim().startsWith('History'));
    const t = performance.now();
    b.click();
    await until('cards', () => document.querySelector('.qv-history .qv-card'));
    out.push({ paint: Math.round(performance.now() - t) });
    document.querySelector('[aria-label="Close transaction history"]').click();
    await sleep(500);
  }
  report(out);
`);
console.log(JSON.stringify(await host.next(200000)));
await host.close();
