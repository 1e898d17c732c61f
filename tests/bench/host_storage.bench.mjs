// The desktop host's storage engine against the web view's local storage, in the real program
// under Xvfb: set and get of a 1 MB and a 10 MB value (median of several), and completeSale
// with 10,000 sales stored on the engine, and how long the page's thread is held while the
// mirror is saved; also the byte operations the WebAssembly core uses.
// Targets: the engine within 2x of local storage for a
// 1 MB value; checkout under 150 ms median at 10,000 sales; the page's thread never held
// 50 ms or more by the work that follows a change.
import { hostHome, startHost } from '../e2e/lib/host.mjs';
import { checkoutWithStoredSales } from './lib/checkout_page.mjs';

const RUNS = 7;
// Operations per timed sample: the page's clock counts whole milliseconds. Fewer for 10 MB,
// whose writes would otherwise fill the log with gigabytes.
const batchFor = (size) => (size < 1e7 ? 20 : 4);

const host = startHost(hostHome(), `
  if (location.pathname !== '/pos/') return;
  while (!window.quovaneCore) await new Promise((r) => setTimeout(r, 50));
  const median = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
  // Each run stores batch values, then reads the last one back batch times. Successive values
  // differ in every byte: SQLite rewrites only the pages that change when the size stays.
  const letter = (n) => 97 + n % 26;
  const time = (engine, size) => {
    const batch = (${batchFor.toString()})(size);
    const sets = [];
    const gets = [];
    for (let run = 0; run < ${RUNS}; run++) {
      const values = Array.from({ length: batch }, (_, i) => String.fromCharCode(letter(run * batch + i)).repeat(size));
      let start = performance.now();
      try { for (const v of values) engine.setItem('qv_bench_value', v); } catch (e) { return { error: e.name }; }
      sets.push((performance.now() - start) / batch);
      start = performance.now();
      for (let i = 0; i < batch; i++) {
        if (engine.getItem('qv_bench_value').length !== size) return { error: 'read back differs' };
      }
      gets.push((performance.now() - start) / batch);
    }
    engine.removeItem('qv_bench_value');
    return { set: median(sets), get: median(gets), batch };
  };
  // The byte operations the WebAssembly core uses, between a buffer and the engine.
  const timeBytes = (engine, size) => {
    const batch = (${batchFor.toString()})(size);
    const values = [new Uint8Array(size).fill(letter(0)), new Uint8Array(size).fill(letter(1))];
    const out = new Uint8Array(size);
    const sets = [];
    const gets = [];
    for (let run = 0; run < ${RUNS}; run++) {
      let start = performance.now();
      for (let i = 0; i < batch; i++) engine.setItemBytes('qv_bench_value', values[(run * batch + i) % 2]);
      sets.push((performance.now() - start) / batch);
      start = performance.now();
      for (let i = 0; i < batch; i++) {
        if (engine.readItemBytes('qv_bench_value', out) !== size) return { error: 'read back differs' };
      }
      gets.push((performance.now() - start) / batch);
    }
    engine.removeItem('qv_bench_value');
    return { set: median(sets), get: median(gets), batch };
  };
  // Checkout first: the hundreds of megabytes the value runs write are still being flushed
  // by the system for a while after them.
  report({ checkout: (${checkoutWithStoredSales.toString()})({ sales: 10000, runs: 9 }) });
  // The counter after a change: the longest the page's thread was held in the next 3 s, which
  // hold the mirror save (500 ms after the change) and the log's checkpoint (after 2 s
  // without writes). The first run also holds what follows the checkouts above.
  const stalls = [];
  for (let run = 0; run < 3; run++) {
    window.quovaneCore.call('addProduct', JSON.stringify({ product: { name: 'Tea ' + run, sku: 'BENCH-' + run, price: 10, description: '' } }));
    let last = performance.now();
    let longest = 0;
    for (const end = last + 3000; last < end;) {
      await new Promise((r) => setTimeout(r, 0));
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }
    stalls.push(longest);
  }
  report({ stalls });
  const results = {};
  for (const size of [1e6, 1e7]) {
    results['engine ' + size / 1e6 + ' MB'] = time(window.quovaneHostStorage, size);
    results['engine bytes ' + size / 1e6 + ' MB'] = timeBytes(window.quovaneHostStorage, size);
    results['local storage ' + size / 1e6 + ' MB'] = time(localStorage, size);
  }
  report({ values: results });
`);

try {
  const { checkout } = await host.next(600000);
  if (checkout.error) throw new Error(checkout.error);
  console.log(`completeSale (desktop host, storage engine), 10-line cart, 10000 sales stored: median ` +
    `${checkout.median.toFixed(1)} ms; the engine holds ${(checkout.used / 1e6).toFixed(2)} M characters; ` +
    `target < 150 ms: ${checkout.median < 150 ? 'met' : 'MISSED'}`);

  const { stalls } = await host.next(60000);
  console.log(`the page's thread in the 3 s after a change (mirror save, log checkpoint), 10000 ` +
    `sales stored: held at most ${stalls.map((ms) => ms.toFixed(0)).join(', ')} ms in 3 runs (the ` +
    `first after the checkouts); target < 50 ms: ${Math.max(...stalls) < 50 ? 'met' : 'MISSED'}`);

  const { values } = await host.next(300000);
  for (const [name, r] of Object.entries(values)) {
    console.log(r.error ? `${name}: does not fit (${r.error})`
      : `${name}: set ${r.set.toFixed(2)} ms, get ${r.get.toFixed(2)} ms (median of ${RUNS} runs of ${r.batch})`);
  }
  const local = values['local storage 1 MB'];
  for (const [name, way] of [['engine 1 MB', 'texts'], ['engine bytes 1 MB', 'bytes, as the core stores']]) {
    const ratio = (values[name].set + values[name].get) / (local.set + local.get);
    console.log(`1 MB set+get, engine (${way}) / local storage: x${ratio.toFixed(2)}; target within 2x: ${ratio <= 2 ? 'met' : 'MISSED'}`);
  }
} finally {
  await host.close();
}
