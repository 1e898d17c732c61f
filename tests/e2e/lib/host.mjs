// Drives the desktop program under the X display the tests run on (xvfb-run): its test build
// (build/native/host/quovane_test_host), the same program with the test-only switches of
// host/src/test_hooks.h, which the program users run (quovane) does not have. Every start gets
// its own temporary home: XDG folders (so the web view's storage and the older-file locations
// are private) and a program path (QV_PROGRAM_PATH) whose folder holds the data directory.
// The page reports back through QV_TEST_SCRIPT: a script injected into each page whose
// console lines the program writes out.
import { spawn, execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot, artifactsDir } from './server.mjs';
import { tempDir } from './browser.mjs';

export const hostBinary = join(repoRoot, 'build', 'native', 'host', 'quovane_test_host');
/** The program as users run it: no test switches. */
export const productBinary = join(repoRoot, 'build', 'native', 'host', 'quovane');

/** Every process below `pid` (the web process, the network process, ...), deepest first. */
export function descendants(pid) {
  let children = [];
  try {
    children = execFileSync('ps', ['-o', 'pid=', '--ppid', String(pid)], { encoding: 'utf8' })
      .split('\n').map((s) => Number(s.trim())).filter(Boolean);
  } catch { /* none */ }
  return children.flatMap((child) => [...descendants(child), child]);
}

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** Fresh folders for one simulated user and program location. */
export function hostHome() {
  const root = tempDir('qv-host-');
  const home = {
    root,
    programPath: join(root, 'program', 'quovane'),
    dataDir: join(root, 'program', 'data'),
    dataHome: join(root, 'xdg-data'),
    env: {
      HOME: root,
      XDG_DATA_HOME: join(root, 'xdg-data'),
      XDG_CONFIG_HOME: join(root, 'xdg-config'),
      XDG_CACHE_HOME: join(root, 'xdg-cache'),
      QV_PROGRAM_PATH: join(root, 'program', 'quovane'),
    },
  };
  mkdirSync(join(root, 'program'), { recursive: true });
  return home;
}

/**
 * Starts the program with `pageScript` injected into every page. The script reports with
 * `report(value)` (defined for it), which the test reads with `next()`.
 */
export function startHost(home, pageScript, { binary = hostBinary, env = {} } = {}) {
  const scriptPath = join(home.root, `page-script-${Date.now()}.js`);
  writeFileSync(scriptPath,
    `(() => { const report = (value) => console.log('QVTEST ' + JSON.stringify(value));\n` +
    `(async () => { ${pageScript} })().catch((e) => report({ error: String(e) })); })();`);
  const child = spawn(binary, [], {
    env: { ...process.env, ...home.env, ...env, QV_TEST_SCRIPT: scriptPath },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const reports = [];
  const waiters = [];
  const output = [];
  // WebKit writes the page's console to standard error; both streams are read alike.
  const readLines = (stream) => {
    // Decoded as one stream: a character whose bytes straddle two chunks stays whole.
    stream.setEncoding('utf8');
    let buffered = '';
    stream.on('data', (chunk) => {
      buffered += chunk;
      let newline;
      while ((newline = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, newline);
        buffered = buffered.slice(newline + 1);
        if (line) output.push(line);
        const match = /QVTEST (.*)$/.exec(line);
        if (match) {
          reports.push(JSON.parse(match[1]));
          waiters.splice(0).forEach((wake) => wake());
        }
      }
    });
  };
  readLines(child.stdout);
  readLines(child.stderr);
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  let read = 0;
  return {
    child, output, exited,
    /** Every report so far, in order (whether or not `next()` has returned it). */
    reports,
    /** The next report of the page, in order. */
    async next(timeoutMs = 90000) {  // a cold web view under a loaded machine is slow
      const deadline = Date.now() + timeoutMs;
      while (read >= reports.length) {
        if (Date.now() > deadline) {
          throw new Error(`no report from the page within ${timeoutMs} ms; output:\n${output.join('\n')}`);
        }
        await Promise.race([new Promise((r) => waiters.push(r)), new Promise((r) => setTimeout(r, 200))]);
      }
      return reports[read++];
    },
    /** Ends the program at once, as a crash or power cut would, and waits. */
    async kill() {
      if (child.exitCode === null) child.kill('SIGKILL');
      return exited;
    },
    /**
     * Closes the window the way the window manager would (through the page) and waits, for the
     * web process too: it holds the database open and writes it back as it ends.
     */
    async close() {
      const web = child.exitCode === null ? descendants(child.pid) : [];
      if (child.exitCode === null) child.kill('SIGTERM');
      const result = await exited;
      for (let i = 0; i < 200 && web.some(alive); i++) await new Promise((r) => setTimeout(r, 50));
      return result;
    },
  };
}

/**
 * Page-script helpers for host tests: `sleep(ms)`, `until(what, test)` (polls `test`, sync or
 * async, every 50 ms for up to 30 s) and `core(name, args)` (a facade call, parsed).
 */
export const PAGE_WAITS = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (what, test) => {
    for (let i = 0; i < 600; i++) { const found = await test(); if (found) return found; await sleep(50); }
    throw new Error('timed out waiting for ' + what);
  };
  const core = (name, args) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args ?? {})));
`;

/**
 * Page-script helper for host tests on the POS page: `sellTwoTeas()` bills two of the
 * "Masala Tea" tile to Ravi (9876543210), 200 received, with F2, as a cashier would, and
 * waits for the print confirmation, which it answers. Needs PAGE_WAITS.
 */
export const COUNTER_SALE = `
  const sellTwoTeas = async () => {
    const type = (input, value) => {
      input.value = value;
      input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    const tile = await until('the tile', () => [...document.querySelectorAll('[data-item]')]
      .find((el) => el.textContent.includes('Masala Tea')));
    tile.click();
    await sleep(50);
    tile.click();
    await sleep(50);
    document.querySelector('.pos-customer__head').click();
    await until('the customer fields', () => document.querySelector('.pos-customer input[type=tel]'));
    type(document.querySelector('.pos-customer input[type=tel]'), '9876543210');
    type(document.querySelectorAll('.pos-customer input[type=text]')[0], 'Ravi');
    type(document.querySelector('input[aria-label^="Amount received"]'), '200');
    await sleep(100);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F2', bubbles: true }));
    return until('the print confirmation', () => document.querySelector('[role=dialog][aria-label="Invoice Saved"]'));
  };
`;

/**
 * The opening of a page script for a sale at the counter: on the POS page only, with PAGE_WAITS
 * and COUNTER_SALE, once the POS screen shows; `addTea()` puts the "Masala Tea" tile that
 * `sellTwoTeas()` bills into the catalogue.
 */
export const COUNTER_PAGE = `
  if (location.pathname !== '/pos/') return;
  ${PAGE_WAITS}
  ${COUNTER_SALE}
  await until('the POS screen', () => document.querySelector('.pos-screen'));
  const addTea = () => core('addProduct', {
    product: { name: 'Masala Tea', sku: 'BEV-01', price: 75, icon: '☕', description: '' },
  });
`;

/**
 * Starts the program with `script` run on the POS page once the core and the screen are up,
 * with `engine` naming the host's storage engine (undefined without one) and the helpers of
 * PAGE_WAITS (`sleep`, `until`, `core`).
 */
export function startOnPosPage(home, script, options) {
  return startHost(home, `
    if (location.pathname !== '/pos/') return;
    ${PAGE_WAITS}
    for (let i = 0; i < 300 && !(window.quovaneCore && document.getElementById('app')?.childElementCount); i++) await sleep(50);
    const engine = window.quovaneHostStorage;
    ${script}`, options);
}

/**
 * A copy of the program without the web process extension beside it: the program as an
 * earlier version ran, with the page's records in the web view's local storage.
 */
export function hostWithoutStorageEngine(home) {
  const copy = join(home.root, 'earlier', 'quovane');
  mkdirSync(join(home.root, 'earlier'), { recursive: true });
  copyFileSync(hostBinary, copy);
  chmodSync(copy, 0o755);
  return copy;
}

/** The visible top-level window titled exactly `title`, or null. */
export function findWindow(title) {
  try {
    const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`],
      { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
    return ids[0] ?? null;
  } catch {
    return null;
  }
}

export function windowGeometry(id) {
  const text = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
  return Object.fromEntries(text.trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
}

export function screenshot(name) {
  mkdirSync(artifactsDir, { recursive: true });
  const file = join(artifactsDir, name);
  execFileSync('import', ['-window', 'root', file]);
  return file;
}
