// Debian's Chromium driven by playwright-core (from web/node_modules), never a downloaded one.
import { createRequire } from 'node:module';
import { mkdtempSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repoRoot, artifactsDir, serveDist } from './server.mjs';

const require = createRequire(join(repoRoot, 'web', 'package.json'));
export const { chromium } = require('playwright-core');

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
];

export async function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
}

/** A served web/dist plus a fresh browser context; call `done()` in an after hook. */
export async function openApp({ viewport = { width: 1400, height: 860 }, colorScheme } = {}) {
  const server = await serveDist();
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport, colorScheme, acceptDownloads: true });
  const page = await context.newPage();
  const consoleLines = [];
  page.on('console', (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => consoleLines.push(`pageerror: ${e.message}`));
  return {
    server, browser, context, page, consoleLines, origin: server.origin,
    async done() { await browser.close(); await server.close(); },
  };
}

/** Opens "/pos/" in `page` and waits until its WebAssembly core has loaded. */
export async function loadCore(page, origin) {
  await page.goto(`${origin}/pos/`);
  await page.waitForFunction(() => window.quovaneCore !== undefined, null, { timeout: 20000 });
}

/** Calls a facade operation of the core in `page`: JSON in, JSON out. */
export function callCore(page, name, args = {}) {
  return page.evaluate(([n, a]) => JSON.parse(window.quovaneCore.call(n, JSON.stringify(a))), [name, args]);
}

export function artifactPath(name) {
  mkdirSync(artifactsDir, { recursive: true });
  return join(artifactsDir, name);
}

export function tempDir(prefix = 'qv-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

/**
 * The text of `locator` once it matches `expected`, or the last text seen after 10 s. Screens that
 * recompute after the next paint may still show the old figures for a moment.
 */
export async function settledText(locator, expected) {
  const matches = (text) => (expected instanceof RegExp ? expected.test(text) : text === expected);
  const deadline = Date.now() + 10_000;
  let text = await locator.textContent();
  while (!matches(text) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    text = await locator.textContent();
  }
  return text;
}
