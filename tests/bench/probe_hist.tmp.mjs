import { startOnPosPage } from '../e2e/lib/host.mjs';
import { homeFromCache, scaleShop } from './lib/scale_shop.mjs';
const size = Number(process.argv[2] || 1000);
const shop = await scaleShop(size);
const home = homeFromCache(shop.dir);
const host = startOnPosPage(home, `
  const t0 = performance.now();
  const v = window.quovaneCore.call('historyView', JSON.stringify({limit: 3}));
  const t1 = performance.now();
  report({ ms: t1 - t0, view: v.slice(0, 300) });
  const e = window.quovaneHostStorage;
  report({cards: window.quovaneCore.call('historyCards', JSON.stringify({offset: 0, limit: 2})).slice(0, 300), cards2: window.quovaneCore.call('historyCards', JSON.stringify({offset: 5, limit: 2})).slice(0, 300)});
  let r; try { r = e.readRowsPageBytes('qv_pos_transactions', [], 0, 3); report({len: r.length, type: String(r), count: e.countRows('qv_pos_transactions')}); } catch (x) { report({err: String(x)}); }
  const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim().startsWith('History'));
  b.click();
  await sleep(3000);
  report({ html: (document.querySelector('.qv-history') || document.body).outerHTML.slice(0, 1500) });
`);
for (let i = 0; i < 4; i++) console.log(JSON.stringify(await host.next(120000)));
console.log(host.output.filter((l) => /error|warn/i.test(l)).slice(0, 20).join('\n'));
await host.close();
