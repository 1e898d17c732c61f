// A year at a busy venue in the desktop program (build/native/host/quovane_test_host under
// Xvfb): every figure of the scale targets at 1,000, 10,000 and 100,000 stored sales (two
// vouchers each, 5,000 customers), side by side with its target. The shops are built once per
// storage layout and cached (tests/bench/lib/scale_shop.mjs); each size then runs the program
// once on a copy of its shop:
// - start-up: from the process start to a usable POS screen, taken as the catalogue's tiles
//   and the History button painted with the core loaded (a cashier can add to the cart and bill);
// - completeSale of a 10-line cart (built with the cart rules, as clicks would), median of 9
//   after one warm-up sale, and its ratio to the same at 1,000 sales;
// - the longest the page's thread is held in the 3 s after a sale (the mirror save 500 ms
//   after it, the log checkpoint after 2 s without writes), worst of 3, and from the start of
//   one automatic backup file (made as the page's backup runner makes it) to a second after it
//   is written or refused (past write_file's 50 MiB limit, as the rules say);
// - open to first paint of History, Reports, Day Book, Trial Balance and Balance Sheet
//   (median of 3; History: its first painted cards; Reports: the report shown, the page shows
//   only a spinner before; statements: their screen as statement_screens.bench takes it);
//   Reports' first opening on its own (the page makes its snapshot ahead, in slices from 2 s
//   after the start while nothing else goes on: said whether that was done by then; the
//   opening reads what the week's view needs), and Reports opened after the sales (the
//   snapshot carried over them);
// - the page's own preparation of Reports: its slices (the longest holds the page's thread),
//   how many, and when it was done (at 100,000 sales the bench's steps leave it little quiet
//   time: "not done");
// - one internal snapshot's size, and whether ten of them fit the engine's quota beside the store;
// - closing the window (SIGTERM, as the window manager's close: the close snapshot, then the
//   web view) to the program's exit;
// - the peak resident memory (VmHWM) of the WebKit web process over the whole run.
// A figure the program cannot reach at a size (out of memory, over a step's time limit) is
// printed as failed with its reason; the rest of that size and the other sizes go on.
// QV_SCALE_SIZES=1000,10000 runs some sizes only. The three sizes take about 4-5 min with their
// shops cached (1,000 and 10,000 about 2 min together), and the shops about 10, 10 and 50 s
// to build when the storage sources change.
import { readFileSync } from 'node:fs';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { alive, descendants, startOnPosPage } from '../e2e/lib/host.mjs';
import { homeFromCache, scaleShop } from './lib/scale_shop.mjs';

const SIZES = (process.env.QV_SCALE_SIZES ?? '1000,10000,100000').split(',').map(Number).filter((n) => n > 0);
const QUOTA = Number(process.env.QV_STORE_QUOTA_BYTES) || 2 ** 30;
const log = (text) => console.log(`[scale] ${text}`);
/** `promise`'s value, or null after `ms`. */
async function within(promise, ms) {
  let timer;
  const late = new Promise((r) => { timer = setTimeout(() => r(null), ms); });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Runs in the page once the POS screen is up; reports one message per step.
const PAGE_SCRIPT = `
  const limitMs = (s) => s * 1000;
  const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const longestHold = async (ms, during = () => {}) => {
    let last = performance.now();
    let longest = 0;
    setTimeout(during, 0);
    for (const end = last + ms; last < end;) {
      await new Promise((r) => setTimeout(r, 0));
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }
    return longest;
  };
  // A C++ exception that leaves the core reaches the page as a bare number.
  const reason = (e) => (typeof e === 'number' ? 'the core threw a C++ exception (its text does not reach the page)'
    : String(e && e.message || e));
  const step = async (name, body) => {
    try {
      const answer = await body();
      // The core's memory only grows: its size after each step shows which step grew it.
      report({ step: name, ...answer, coreMiB: Math.round((window.quovaneCore.HEAP8?.length ?? 0) / 1048576) });
    } catch (e) {
      report({ step: name, error: reason(e) });
    }
  };
  // A screen that failed says so in place of itself.
  const screenError = () => {
    const shown = document.querySelector('[data-testid=section-error]');
    return shown && 'the screen said: ' + shown.querySelector('h1').textContent + ': ' + shown.querySelector('pre').textContent;
  };
  const unlessFailed = (ms) => {
    if (screenError()) throw new Error(screenError());
    return ms;
  };
  // Clicks and resolves with the ms until the frame after ready() first held was painted.
  const clickUntil = (target, ready, seconds) => new Promise((resolve, reject) => {
    if (!target) { reject(new Error('nothing to click')); return; }
    const start = performance.now();
    let done = false;
    const finish = (error) => {
      if (done) return;
      done = true;
      watcher.disconnect();
      clearTimeout(timer);
      if (error) reject(error);
      else requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    };
    const check = () => { if (ready()) finish(); };
    const watcher = new MutationObserver(check);
    watcher.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
    const timer = setTimeout(() => finish(new Error('not painted within ' + seconds + ' s')), limitMs(seconds));
    target.click();
  });
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim().startsWith(text));

  // The page's preparation of Reports, timed slice by slice.
  const scriptStart = performance.now();
  const preparing = { slices: 0, longest: 0, total: 0, median: 0, startAt: null, doneAt: null, slowest: [] };
  const sliceTimes = [];
  // The close: the runner's snapshot is timed and its outcome said (the runner itself ignores it).
  const call = window.quovaneCore.call;
  window.quovaneCore.call = (name, args) => {
    if (name === 'reportsPrepare') {
      const start = performance.now();
      const answer = call(name, args);
      const ms = performance.now() - start;
      preparing.startAt ??= start - scriptStart;
      preparing.slices++;
      preparing.longest = Math.max(preparing.longest, ms);
      preparing.total += ms;
      sliceTimes.push(ms);
      preparing.median = median(sliceTimes);
      // The slowest three, with their place in the run.
      preparing.slowest = [...preparing.slowest, [sliceTimes.length, Math.round(ms)]].sort((a, b) => b[1] - a[1]).slice(0, 3);
      if (JSON.parse(answer).done && preparing.doneAt === null) preparing.doneAt = performance.now() - scriptStart;
      return answer;
    }
    if (name !== 'createSnapshot' || !window.qvBenchClosing) return call(name, args);
    const start = performance.now();
    try {
      const answer = call(name, args);
      report({ step: 'close snapshot', ms: performance.now() - start, outcome: JSON.parse(answer) });
      return answer;
    } catch (e) {
      report({ step: 'close snapshot', ms: performance.now() - start, error: String(e) });
      throw e;
    }
  };

  await sleep(3000);  // the start-up's own writes settle
  const history = async () => {
    const times = [];
    for (let run = 0; run < 3; run++) {
      times.push(unlessFailed(await clickUntil(button('History'), () => document.querySelector('.qv-history .qv-card') || screenError(), 120)));
      document.querySelector('[aria-label="Close transaction history"]').click();
      await painted();
    }
    return times;
  };
  // The header links to Reports and Accounts from the POS page; the other pages have Back.
  const nav = async (label) => {
    const link = () => document.querySelector('a[aria-label="' + label + '"]');
    if (!link()) {
      await clickUntil(document.querySelector('a[aria-label="Back"]'), () => document.querySelector('.pos-screen') && link(), 300);
      await sleep(500);
    }
    return link();
  };
  const reportsOpen = async () => unlessFailed(await clickUntil(await nav('Reports'),
    () => document.querySelector('[data-testid=reports]') || screenError(), 300));
  const toAccounts = async () => {
    const ms = await clickUntil(await nav('Accounts'), () => document.querySelector('[data-testid=accounts-area] .acc-panel__item'), 300);
    await painted();
    return ms;
  };
  const section = async (label) => {
    const times = [];
    const complete = [];
    const item = (text) => {
      const items = [...document.querySelectorAll('.acc-panel__item')];
      const found = items.find((b) => b.textContent.trim() === text);
      if (!found) throw new Error('no section ' + text + ' among ' + items.map((b) => b.textContent.trim()).join(', '));
      return found;
    };
    for (let run = 0; run < 3; run++) {
      item('Dashboard').click();
      await painted();
      const start = performance.now();
      times.push(await clickUntil(item(label), () => document.querySelector('.acc-area__content .st-screen'), 300));
      for (const end = start + limitMs(300); document.querySelector('.acc-area__content [data-testid=statement-computing]');) {
        if (performance.now() > end) throw new Error('not computed within 300 s');
        await sleep(20);
      }
      await painted();
      unlessFailed();
      complete.push(performance.now() - start);
    }
    return { times, complete };
  };

  await step('History', async () => ({ times: await history() }));
  const reports = [];
  await step('Reports', async () => {
    const prepared = preparing.doneAt !== null;
    const at = performance.now() - scriptStart;
    reports.push(await reportsOpen());
    return { times: reports.slice(), first: { ms: reports[0], at, prepared, preparing: { ...preparing } } };
  });
  await step('Accounts', async () => ({ ms: await toAccounts() }));
  for (const label of ['Day Book', 'Trial Balance', 'Balance Sheet']) await step(label, () => section(label));
  await step('Reports again', async () => {
    for (let run = 0; run < 2; run++) {
      await toAccounts();
      reports.push(await reportsOpen());
    }
    return { times: reports };
  });
  // Back to the counter before selling.
  await step('POS again', async () => ({ ms: await clickUntil(document.querySelector('a[aria-label="Back"]'),
    () => document.querySelector('.pos-screen .pos-tile'), 300) }));
  let products = [];
  let customer = null;
  const sale = () => {
    let { cart } = core('emptyCart');
    products.forEach((item, i) => {
      cart = core('cartAddWithQuantity', { cart, item, kind: 'product', quantity: String(1 + (i % 3)) }).cart;
    });
    cart.customer = { name: customer.name, phone: customer.phone, address: customer.address };
    cart.receivedText = '5000';
    const start = performance.now();
    const outcome = core('completeSale', { cart });
    const ms = performance.now() - start;
    if (outcome.ok === false) throw new Error('completeSale failed: ' + outcome.reason);
    if (outcome.event !== 'sale-recorded') throw new Error('checkout answered ' + outcome.event + ' ' + (outcome.message || ''));
    if (cart.lines.length !== 10) throw new Error('the cart held ' + cart.lines.length + ' lines');
    return ms;
  };

  await step('checkout', () => {
    products = core('getProducts');
    customer = core('getCustomers')[17];
    sale();  // warm-up
    const times = Array.from({ length: 9 }, sale);
    return { median: median(times), min: Math.min(...times), max: Math.max(...times) };
  });

  await step('mirror hold', async () => {
    await sleep(4000);
    const holds = [];
    let change = 'a sale';
    for (let run = 0; run < 3; run++) {
      try {
        sale();
      } catch (e) {
        // The sale could not be stored: a product's price changes instead, so the mirror
        // save that follows a change is still measured.
        change = 'a price change (the sale failed: ' + reason(e) + ')';
        core('updateProduct', { id: products[0].id, changes: { price: products[0].price + run + 1 } });
      }
      holds.push(await longestHold(3000));
    }
    return { holds, change };
  });

  // Sales were recorded since Reports' last opening: the snapshot is carried over them.
  await step('Reports after sales', async () => ({ ms: await reportsOpen(), preparing }));

  await step('backup hold', async () => {
    const folder = ${JSON.stringify('@BACKUPS@')};
    core('saveAppSettings', { settings: { auto_backup_enabled: true, backup_path: folder, last_auto_backup_at: null } });
    await sleep(4000);
    // As the page's backup runner does inside the desktop program: plan, the document's pieces
    // from the core, the file written by the web process on a thread of its own (the lists read
    // from the engine's rows), the outcome recorded when it answers. The page's thread is watched
    // from the start until a second after the answer.
    let outcome = null;
    const start = performance.now();
    const written = new Promise((resolve) => {
      const plan = core('planAutoBackup', { desktopHost: true });
      if (!plan.due) throw new Error('no backup due: ' + plan.skipped);
      const engine = window.quovaneHostStorage;
      engine.writeBackupFile(plan.target, core('autoBackupFilePieces'), core('storagePassphrases'), (failure) => {
        const result = failure === null ? { ok: true, resolvedPath: plan.target } : { ok: false, reason: failure };
        core('recordAutoBackupOutcome', result);
        outcome = { ms: performance.now() - start, path: plan.target, refused: failure ?? undefined };
        resolve();
      });
    });
    let hold = 0;
    let done = false;
    written.then(() => { done = true; }, () => { done = true; });
    while (!done) hold = Math.max(hold, await longestHold(1000));
    hold = Math.max(hold, await longestHold(1000));
    await written;
    return { hold, ...outcome };
  });

  await step('snapshot size', async () => {
    await sleep(3000);
    // A list's rows are counted a page at a time: read whole, the count itself would add the
    // list's text to the web process's memory.
    const rowBytes = (key) => {
      let bytes = 0;
      for (let offset = 0, rows = engine.countRows?.(key) ?? 0; offset < rows; offset += 2000) {
        bytes += engine.readRowsPageBytes(key, [], offset, 2000).length;
      }
      return bytes;
    };
    let storeBytes = 0;
    for (const key of engine.keys()) if (!key.startsWith('qv_backup_')) storeBytes += key.length + (engine.itemByteLength(key) ?? rowBytes(key));
    const start = performance.now();
    const made = core('createSnapshot');
    const ms = performance.now() - start;
    if (!made.ok) return { storeBytes, ms, error: 'createSnapshot: ' + made.reason };
    const key = core('listSnapshots')[0].key;
    const snapshotBytes = key.length + engine.itemByteLength(key);
    core('deleteSnapshot', { key });
    return { storeBytes, snapshotBytes, ms };
  });

  await sleep(3000);  // quiet before the close
  const hook = window.quovaneBeforeClose;
  if (hook) window.quovaneBeforeClose = () => { window.qvBenchClosing = true; hook(); };
  report({ step: 'done', hook: Boolean(hook) });
`;

// Each step's time limit, generous: the program at 100,000 sales is slow, not hung. The screens
// come before the writes: a write that runs the core out of memory leaves it too full for them.
const LIMITS = {
  start: 300, History: 600, Reports: 400, Accounts: 400, 'Day Book': 1000, 'Trial Balance': 1000,
  'Balance Sheet': 1000, 'Reports again': 1200, 'POS again': 300,
  checkout: 900, 'mirror hold': 300, 'Reports after sales': 400, 'backup hold': 300, 'snapshot size': 300, done: 60,
};
const STEPS = Object.keys(LIMITS).slice(1);

function webProcess(pid) {
  for (const child of descendants(pid)) {
    try {
      if (readFileSync(`/proc/${child}/comm`, 'utf8').startsWith('WebKitWebProc')) return child;
    } catch { /* gone */ }
  }
  return null;
}

function peakKb(pid) {
  try {
    return Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  } catch {
    return null;
  }
}

// One run of the program on a copy of the shop: {step name: report}, plus start, close, memory.
async function measure(sales, dir) {
  const home = homeFromCache(dir);
  const script = PAGE_SCRIPT.replace('"@BACKUPS@"', JSON.stringify(join(home.root, 'backups')));
  const result = { failed: {} };
  const started = Date.now();
  const host = startOnPosPage(home, `
    // Usable: the core loaded, the catalogue's tiles and the History button painted.
    const usable = () => window.quovaneCore && document.querySelectorAll('.pos-tile').length >= 10 &&
      [...document.querySelectorAll('button')].some((b) => b.textContent.trim().startsWith('History'));
    const startLimit = Date.now() + ${LIMITS.start * 1000};
    while (!usable() && Date.now() < startLimit) await new Promise((r) => requestAnimationFrame(r));
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    report({ step: 'start', at: Date.now(), usable: usable() });
    if (usable()) {` + script + '}');
  let web = null;
  let peak = 0;
  const sampler = setInterval(() => {
    web ??= webProcess(host.child.pid);
    const kb = web && peakKb(web);
    if (kb) peak = Math.max(peak, kb);
  }, 250);
  const fail = (name, reason) => { result.failed[name] = reason; };
  try {
    // startOnPosPage waits up to 15 s for the screen before the script starts; the start
    // report comes once the screen is usable or the start's limit has passed.
    const first = await host.next(LIMITS.start * 1000);
    if (first.error) throw new Error(first.error);
    if (!first.usable) throw new Error(`no usable POS screen within ${LIMITS.start} s`);
    result.start = first.at - started;
    for (const name of STEPS) {
      let r;
      try {
        r = await host.next(LIMITS[name] * 1000);
      } catch {
        fail(name, `no answer within ${LIMITS[name]} s`);
        for (const rest of STEPS.slice(STEPS.indexOf(name) + 1)) fail(rest, `not reached (${name} over its limit)`);
        return result;
      }
      if (r.step !== name) throw new Error(`expected ${name}, the page said ${JSON.stringify(r).slice(0, 300)}`);
      result[name] = r;
      if (r.error) fail(name, r.error);
      // Where the web process's peak comes from, step by step.
      web ??= webProcess(host.child.pid);
      const kb = web && peakKb(web);
      if (kb) log(`${sales} sales: after ${name}: web process peak ${(kb / 1048576).toFixed(2)} GiB, core ${r.coreMiB} MiB`);
    }
    // Close as the window manager would; the page takes its close snapshot first.
    const closing = Date.now();
    web ??= webProcess(host.child.pid);
    host.child.kill('SIGTERM');
    const exited = await within(host.exited, 60_000);
    if (!exited) {
      fail('close', 'the program had not ended 60 s after the close');
    } else {
      result.close = Date.now() - closing;
      const closedIn = `closed in ${ms(result.close)}`;
      // The web process ends after the window (it closes the database).
      while (web && alive(web) && Date.now() - closing < 60_000) await new Promise((r) => setTimeout(r, 50));
      result.webEnded = web && !alive(web) ? Date.now() - closing : null;
      const snapshot = host.reports.find((r) => r.step === 'close snapshot');
      result.closeSnapshot = snapshot;
      if (host.output.some((line) => line.includes('did not finish closing'))) {
        fail('close', `the page's close did not finish within the host's 5 s grace (${closedIn})`);
      } else if (!snapshot) {
        fail('close', `no close snapshot was taken (${closedIn})`);
      } else if (snapshot.error || !snapshot.outcome?.ok) {
        fail('close', `${closedIn}, but its snapshot was not stored: ${snapshot.error ?? snapshot.outcome?.reason}`);
      }
    }
    return result;
  } catch (e) {
    const reason = String(e.message ?? e).split('\n')[0];
    for (const name of ['start', ...STEPS]) if (!(name in result)) fail(name, reason);
    return result;
  } finally {
    clearInterval(sampler);
    result.peakKb = peak || null;
    if (host.child.exitCode === null && host.child.signalCode === null) {
      const web = descendants(host.child.pid);
      await host.kill();
      for (const pid of web) try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
    }
    rmSync(home.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

// ---- the table ----

const ms = (value) => (value >= 10_000 ? `${(value / 1000).toFixed(1)} s` : `${value.toFixed(value < 100 ? 1 : 0)} ms`);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const notes = [];
const failedCell = (reason) => {
  let index = notes.indexOf(reason);
  if (index < 0) index = notes.push(reason) - 1;
  return `failed [${index + 1}]`;
};

const results = new Map();
const runStarted = Date.now();
for (const sales of SIZES) {
  const shop = await scaleShop(sales, log);
  if (shop.error) {
    log(`${sales} sales: the shop could not be built: ${shop.error}`);
    results.set(sales, { shopError: shop.error, failed: {} });
    continue;
  }
  log(`${sales} sales: running the program on ${shop.cached ? 'the cached' : 'the new'} shop`);
  const runStart = Date.now();
  results.set(sales, await measure(sales, shop.dir));
  log(`${sales} sales: measured in ${((Date.now() - runStart) / 1000).toFixed(0)} s`);
}

// Each row: name, target text, and for a size's result a cell {text, met} or {failed}.
const baseline = results.get(1000)?.checkout?.median;
const rows = [
  ['completeSale, 10-line cart, median of 9', '< 50 ms', (r) => r.checkout && !r.checkout.error &&
    { text: ms(r.checkout.median), met: r.checkout.median < 50 }, 'checkout'],
  ['  the same / at 1,000 sales', 'within 2x', (r) => r.checkout && !r.checkout.error && baseline &&
    { text: `x${(r.checkout.median / baseline).toFixed(2)}`, met: r.checkout.median / baseline <= 2 },
  (r) => (r.checkout && !r.checkout.error ? 'ratio' : 'checkout')],
  ['start-up to a usable POS screen', '< 2 s', (r) => r.start !== undefined &&
    { text: ms(r.start), met: r.start < 2000 }, 'start'],
  ...['History', 'Reports', 'Day Book', 'Trial Balance', 'Balance Sheet'].map((name) => [
    `${name}: open to first paint, median`, '< 300 ms', (r) => {
      const times = name === 'Reports' ? r['Reports again']?.times ?? r.Reports?.times : r[name]?.times;
      return times?.length && { text: ms(median(times)), met: median(times) < 300 };
    }, name === 'Reports' ? 'Reports again' : name]),
  // The lists are read where they are first shown, no longer at the start: the first open of
  // History is where a year of sales is read.
  ['  History, first open (not a target)', '', (r) => r.History?.times?.length && { text: ms(r.History.times[0]) }, 'History'],
  // The first opening came `at` seconds into the run: after the page's preparation, or before
  // it was done (the opening then read what its view needs).
  ['Reports: first opening', '< 300 ms', (r) => {
    const first = r.Reports?.first;
    return first && { text: `${ms(first.ms)} (${(first.at / 1000).toFixed(1)} s in, ${first.prepared ? 'prepared' : 'not yet prepared'})`, met: first.ms < 300 };
  }, 'Reports'],
  ['Reports: opened after 13 sales', '< 300 ms', (r) => r['Reports after sales']?.ms !== undefined &&
    { text: ms(r['Reports after sales'].ms), met: r['Reports after sales'].ms < 300 }, 'Reports after sales'],
  ["page's thread held by a slice of Reports' preparation", '<= 50 ms', (r) => {
    const p = r['Reports after sales']?.preparing;
    return p?.slices && { text: ms(p.longest), met: p.longest <= 50 };
  }, 'Reports after sales'],
  ['  its slices: how many, median, all, from-to (not a target)', '', (r) => {
    const p = r['Reports after sales']?.preparing;
    return p?.slices && { text: `${p.slices}, ${ms(p.median)}, ${ms(p.total)}, ${(p.startAt / 1000).toFixed(1)}-${p.doneAt === null ? 'not done' : `${(p.doneAt / 1000).toFixed(1)} s`}` };
  }, 'Reports after sales'],
  ['  statement painted, median (not a target)', '', (r) => {
    const all = ['Day Book', 'Trial Balance', 'Balance Sheet'].map((n) => r[n]?.complete).filter(Boolean);
    return all.length === 3 && { text: all.map((t) => ms(median(t))).join(' / ') };
  }, 'Balance Sheet'],
  ['peak memory of the web process (VmHWM)', '< 1 GiB', (r) => r.peakKb &&
    { text: `${(r.peakKb / 1048576).toFixed(2)} GiB`, met: r.peakKb < 1048576 }, 'memory'],
  ["page's thread held after a sale (mirror), worst of 3", '<= 50 ms', (r) => {
    const m = r['mirror hold'];
    if (!m?.holds) return null;
    // After another change when the sale could not be stored: said in a note.
    const mark = m.change === 'a sale' ? '' : ` [${notes.includes(m.change) ? notes.indexOf(m.change) + 1 : notes.push(`after ${m.change}`)}]`;
    return { text: ms(Math.max(...m.holds)) + mark, met: Math.max(...m.holds) <= 50 };
  }, 'mirror hold'],
  ["page's thread held by an automatic backup", '<= 50 ms', (r) => r['backup hold']?.hold !== undefined &&
    { text: ms(r['backup hold'].hold), met: r['backup hold'].hold <= 50 }, 'backup hold'],
  ['closing the window (close snapshot included)', '< 1 s', (r) => r.close !== undefined && !r.failed.close &&
    { text: ms(r.close), met: r.close < 1000 }, 'close'],
  ['  the web process ended (not a target)', '', (r) => r.webEnded && { text: ms(r.webEnded) }, 'close'],
  ['  the close snapshot in the page (not a target)', '', (r) => r.closeSnapshot?.ms !== undefined &&
    { text: ms(r.closeSnapshot.ms) }, 'close'],
  ['10 kept snapshots fit the quota beside the store', `${(QUOTA / 2 ** 30).toFixed(0)} GiB`, (r) => {
    const s = r['snapshot size'];
    if (!s?.snapshotBytes) return null;
    const total = s.storeBytes + 10 * s.snapshotBytes;
    return { text: `${(total / 2 ** 20).toFixed(0)} MiB`, met: total <= QUOTA };
  }, 'snapshot size'],
  ['  store / one snapshot (not a target)', '', (r) => {
    const s = r['snapshot size'];
    return s?.storeBytes && { text: `${(s.storeBytes / 2 ** 20).toFixed(0)} / ${s.snapshotBytes ? (s.snapshotBytes / 2 ** 20).toFixed(0) : '-'} MiB` };
  }, 'snapshot size'],
];

const header = ['figure (desktop host)', ...SIZES.map((n) => `${n.toLocaleString('en')} sales`), 'target'];
const table = [header];
for (const [name, target, cellOf, stepOf] of rows) {
  table.push([name, ...SIZES.map((sales) => {
    const r = results.get(sales);
    if (r.shopError) return failedCell(`${sales} sales: the shop could not be built: ${r.shopError}`);
    const cell = cellOf(r);
    if (cell) return cell.met === undefined ? cell.text : `${cell.text} ${cell.met ? 'met' : 'MISSED'}`;
    const step = typeof stepOf === 'function' ? stepOf(r) : stepOf;
    const reason = r.failed[step] ?? ({ memory: 'the web process was not found', ratio: 'needs the figure at 1,000 sales' }[step] ?? 'no figure');
    return failedCell(`${sales} sales, ${step}: ${reason}`);
  }), target]);
}
const widths = header.map((_, c) => Math.max(...table.map((row) => row[c].length)));
console.log(`A year at a busy venue: ${SIZES.join(', ')} stored sales (2 vouchers each, 5,000 customers), desktop program`);
for (const row of table) console.log(row.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  '));
notes.forEach((note, i) => console.log(`[${i + 1}] ${note}`));
for (const sales of SIZES) {
  const r = results.get(sales);
  const p = r['Reports after sales']?.preparing;
  if (p?.slices) console.log(`${sales} sales: Reports' preparation, slowest slices (place, ms): ${p.slowest.map(([at, t]) => `${at}: ${t}`).join(', ')}`);
  if (r.checkout?.median) console.log(`${sales} sales: completeSale ${ms(r.checkout.min)}–${ms(r.checkout.max)}; mirror holds ${r['mirror hold']?.holds?.map(ms).join(', ') ?? '-'}; backup file ${r['backup hold']?.refused ? `refused (${r['backup hold'].refused})` : 'written'} in ${r['backup hold']?.ms !== undefined ? ms(r['backup hold'].ms) : '-'}`);
}
log(`whole scenario: ${((Date.now() - runStarted) / 1000).toFixed(0)} s`);
