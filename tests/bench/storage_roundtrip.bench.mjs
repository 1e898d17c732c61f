// Read + write of one record holding a 1 MB and a 4 MB JSON list: through the record store of
// the browser build (WebAssembly core, @noble AES), side by side in the same page with the
// usual JavaScript way (crypto-js passphrase AES, which writes this same format, plus
// JSON.parse / JSON.stringify); and the native core's figures from record_store_bench.
//
// A 4 MB list encrypts to about 5.6 million Base64 characters, more than the browser's local
// storage holds, so both sides run on one in-memory engine handed to the page through the
// host storage seam (window.quovaneHostStorage); storage cost is the same for both.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { openApp } from '../e2e/lib/browser.mjs';
import { installMemoryEngine } from './lib/memory_engine.mjs';
import { repoRoot } from '../e2e/lib/server.mjs';

const SIZES_MB = [1, 4];
const RUNS = { 1: 7, 4: 3 };
const TARGET_BROWSER = 3;
const TARGET_NATIVE = 30;

/**
 * Native medians per size and mode ("1 cached", "4 fresh", ...) from the Google Benchmark
 * program: wall and CPU milliseconds (on a busy machine the wall time includes waiting).
 */
function nativeFigures() {
  const program = join(repoRoot, 'build/native/core/record_store_bench');
  if (!existsSync(program)) return {};
  const out = execFileSync(program, ['--benchmark_format=json', '--benchmark_repetitions=3',
    '--benchmark_report_aggregates_only=true'], { encoding: 'utf8' });
  const figures = {};
  for (const b of JSON.parse(out).benchmarks) {
    if (b.aggregate_name !== 'median') continue;
    const [, mb, cached] = /MB:(\d+)\/cached:(\d)/.exec(b.name);
    figures[`${mb} ${cached === '1' ? 'cached' : 'fresh'}`] = { wall: b.real_time, cpu: b.cpu_time };
  }
  return figures;
}

const app = await openApp();
try {
  await app.context.addInitScript(installMemoryEngine);
  await app.page.goto(`${app.origin}/pos/`);
  await app.page.waitForFunction(() => window.quovaneCore !== undefined, null, { timeout: 30000 });
  await app.page.addScriptTag({ path: join(repoRoot, 'web/node_modules/crypto-js/crypto-js.js') });
  await app.page.waitForTimeout(1000);  // let start-up's own mirror save pass

  const native = nativeFigures();
  const rows = [];
  for (const mb of SIZES_MB) {
    const result = await app.page.evaluate(async ([mb, runs]) => {
      const engine = window.quovaneHostStorage;
      const core = window.quovaneCore;
      const CryptoJS = window.CryptoJS;
      const list = [];
      let size = 2;
      for (let i = 0; size < mb * 1048576; i++) {
        const sale = {
          id: `6f1c2a4e-0b7d-4c1e-9a55-${100000000000 + i}`, invoice_no: `INV-${10000 + i}`,
          date: '15/01/2026', customer: { name: `Customer ${i % 97}`, phone: '98450 12345' },
          items: [{ name: 'Entry ticket', qty: 2, rate: 150.5 }, { name: 'Locker', qty: 1, rate: 20 }],
          total: 321 + (i % 50),
        };
        size += JSON.stringify(sale).length + 1;
        list.push(sale);
      }
      const text = JSON.stringify(list);
      // The baseline's own passphrase; ours is whatever the core selects.
      const passphrase = 'qvdev:0123456789abcdef01234567';
      const baselineKey = 'qv_bench_baseline';
      engine.setItem(baselineKey, CryptoJS.AES.encrypt(`QV1:${text}`, passphrase).toString());
      const ours = JSON.parse(core.call('writeRecord',
        JSON.stringify({ key: 'qv_bench_core', text })));
      if (ours !== true) throw new Error('the core could not store the record');

      const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      const time = (fn) => { const t = performance.now(); fn(); return performance.now() - t; };
      const baseline = [], fresh = [], cached = [];
      const roundTrip = (withCache) => () => {
        const answer = JSON.parse(core.call('recordRoundTrip',
          JSON.stringify({ key: 'qv_bench_core', cached: withCache })));
        if (!answer.ok) throw new Error(answer.reason);
      };
      for (let r = 0; r < runs; r++) {
        baseline.push(time(() => {
          const plain = CryptoJS.AES.decrypt(engine.getItem(baselineKey), passphrase)
            .toString(CryptoJS.enc.Utf8);
          const value = JSON.parse(plain.slice(4));
          engine.setItem(baselineKey,
            CryptoJS.AES.encrypt(`QV1:${JSON.stringify(value)}`, passphrase).toString());
        }));
        fresh.push(time(roundTrip(false)));
        roundTrip(true)();  // the store now remembers the text it wrote
        cached.push(time(roundTrip(true)));
        await new Promise((r) => setTimeout(r, 50));
      }
      engine.removeItem(baselineKey);
      engine.removeItem('qv_bench_core');
      return { bytes: text.length, baseline: median(baseline), fresh: median(fresh), cached: median(cached) };
    }, [mb, RUNS[mb]]);
    for (const mode of ['fresh', 'cached']) {
      const n = native[`${mb} ${mode}`];
      rows.push({ mb, mode, baseline: result.baseline, core: result[mode], native: n?.wall, nativeCpu: n?.cpu });
    }
    await app.page.waitForTimeout(800);
  }

  console.log('record read + write of one JSON list (median ms); "fresh": decrypted and parsed every');
  console.log('time (the first read after start), "cached": the store remembers the text it last wrote');
  console.log('size  mode    baseline(crypto-js)  browser core  ratio   native core  ratio   native CPU  ratio');
  const met = { fresh: true, cached: true };
  for (const r of rows) {
    const browserRatio = r.baseline / r.core;
    const nativeRatio = r.native ? r.baseline / r.native : NaN;
    met[r.mode] &&= browserRatio >= TARGET_BROWSER && nativeRatio >= TARGET_NATIVE;
    console.log(`${String(r.mb).padStart(2)} MB ${r.mode.padEnd(6)} ${r.baseline.toFixed(0).padStart(12)}  ` +
      `${r.core.toFixed(0).padStart(14)}  ${browserRatio.toFixed(1).padStart(5)}x ` +
      `${r.native ? r.native.toFixed(1).padStart(12) : '         n/a'}  ${nativeRatio.toFixed(1).padStart(5)}x` +
      `${r.nativeCpu ? r.nativeCpu.toFixed(1).padStart(12) : '         n/a'}  ${(r.baseline / r.nativeCpu).toFixed(1).padStart(5)}x`);
  }
  const verdict = (ok) => (ok ? 'met' : 'NOT met');
  console.log(`targets (browser >= ${TARGET_BROWSER}x, native >= ${TARGET_NATIVE}x): ` +
    `fresh ${verdict(met.fresh)}, cached ${verdict(met.cached)}`);
} finally {
  await app.done();
}
