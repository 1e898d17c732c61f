// The shell inside the real desktop program: the helpline reaches the system's tel: handler
// through open_url, the theme toggles and persists, and the public web fonts are not asked for.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot } from '../lib/server.mjs';
import { hostHome, startHost, screenshot } from '../lib/host.mjs';

const config = JSON.parse(readFileSync(join(repoRoot, 'config', 'build.json'), 'utf8'));
const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

// Each report is followed by a pause in which the test takes its screenshot.
const PAUSE_MS = 2500;
const PAGE_SCRIPT = `
  if (location.pathname !== '/pos/') return;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const find = async (selector) => {
    for (let i = 0; i < 400 && !document.querySelector(selector); i++) await sleep(50);
    // Two frames later the change has been painted.
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return document.querySelector(selector);
  };
  const helpline = await find('.qv-footer button.qv-footer__helpline');
  report({
    helpline: helpline && helpline.textContent,
    theme: document.documentElement.getAttribute('data-theme'),
    webFontRequests: [...document.querySelectorAll('link[rel="stylesheet"]')].filter((l) => !l.href.startsWith(location.origin)).length,
  });
  helpline.click();
  await sleep(${PAUSE_MS});
  document.querySelector('.qv-header button[title="Switch to light mode"]').click();
  await find('html[data-theme="light"]');
  report({ stored: (window.quovaneHostStorage ?? localStorage).getItem('qv-theme'), theme: document.documentElement.getAttribute('data-theme') });
  await sleep(${PAUSE_MS});
  document.querySelector('.qv-header a[href="/reports/"]').click();
  await find('.qv-header[data-variant="reports"] + main[data-loaded="true"]');
  report({ path: location.pathname });
`;

test('inside the desktop host: helpline through open_url, theme toggle, no web-font requests', async () => {
  const home = hostHome();
  // Stands in for the system's URL opener, recording what it was handed.
  const bin = join(home.root, 'bin');
  const opened = join(home.root, 'opened.txt');
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  home.env.PATH = `${bin}:${process.env.PATH}`;

  const host = startHost(home, PAGE_SCRIPT);
  // Let the compositor reach the X window before each screenshot.
  const settledScreenshot = async (name) => {
    await new Promise((r) => setTimeout(r, 1000));
    screenshot(name);
  };
  running.push(host);

  assert.deepEqual(await host.next(), { helpline: config.helpline, theme: 'dark', webFontRequests: 0 });
  await settledScreenshot('shell-host-pos-dark.png');

  assert.deepEqual(await host.next(), { stored: 'light', theme: 'light' });
  await settledScreenshot('shell-host-pos-light.png');
  assert.ok(existsSync(opened), 'the helpline button reached the system opener');
  assert.equal(readFileSync(opened, 'utf8'), `tel:${config.helpline}\n`);

  assert.deepEqual(await host.next(), { path: '/reports/' });
  await settledScreenshot('shell-host-reports-light.png');
});
