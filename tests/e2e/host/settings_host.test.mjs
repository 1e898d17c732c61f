// The Settings panel inside the desktop program: the Backup tab with the data folder the host
// reports, and an internal snapshot that brings back an earlier shop name when restored.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostHome, startHost, screenshot, PAGE_WAITS } from '../lib/host.mjs';
import { repoRoot } from '../lib/server.mjs';

const config = JSON.parse(readFileSync(join(repoRoot, 'config', 'build.json'), 'utf8'));

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

const PAGE_SCRIPT = `
  if (location.pathname !== '/pos/') return;
  ${PAGE_WAITS}
  const find = (selector, root = document) => until(selector, () => root.querySelector(selector));
  const button = (text, root = document) =>
    [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
  const type = (input, value) => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const labelled = (root, label) => [...root.querySelectorAll('label.st-field')]
    .find((l) => l.querySelector('.st-field__label').textContent === label).querySelector('input');
  const badge = (text) => until('badge ' + text, () =>
    document.querySelector('[data-testid="settings-badge"]')?.textContent.includes(text));
  window.confirm = () => true;

  await until('the core', () => window.quovaneCore);
  (await find('.qv-header a[href="/admin/"]')).click();
  const login = await find('[data-testid="admin-login"]');
  type(login.querySelector('input[placeholder="Username"]'), 'admin');
  type(login.querySelector('input[placeholder="Password"]'), ${JSON.stringify(config.default_admin_password)});
  await sleep(50);
  button('Login', login).click();
  const dialog = await find('[role="dialog"]');
  type(dialog.querySelector('input[placeholder="New password (min 6 chars)"]'), 'host-pass-1');
  type(dialog.querySelector('input[placeholder="Confirm password"]'), 'host-pass-1');
  await sleep(50);
  button('Set Password & Continue', dialog).click();
  await until('the dialog to close', () => !document.querySelector('[role="dialog"]'));

  const tabs = [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent.trim());
  [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.trim() === 'Backup').click();
  const dataPath = await until('the data path', () => document.querySelector('[data-testid="data-path"]')?.value);
  report({ tabs, dataPath });
  await sleep(1500);  // the test takes its screenshot

  const business = document.querySelector('[data-testid="card-business"]');
  type(labelled(business, 'Display Name (shown in header)'), 'Earlier Shop');
  await sleep(50);
  button('Save', business).click();
  await badge('Business settings saved');
  const snapshots = document.querySelector('[data-testid="card-snapshots"]');
  button('Create Backup', snapshots).click();
  await badge('Backup created');
  const rows = await until('a snapshot row', () => snapshots.querySelectorAll('.st-snapshot').length);

  type(labelled(business, 'Display Name (shown in header)'), 'Later Shop');
  await sleep(50);
  button('Save', business).click();
  await badge('Business settings saved');
  const before = core('getAppSettings').header_title;

  button('Restore', snapshots.querySelector('.st-snapshot')).click();
  await badge('Restored successfully');
  report({
    rows,
    latest: snapshots.querySelector('.st-snapshot')?.textContent.includes('Latest'),
    before,
    after: core('getAppSettings').header_title,
    field: labelled(business, 'Display Name (shown in header)').value,
  });
`;

test('inside the desktop host: the Backup tab shows the data folder and a snapshot restores an earlier shop name', async () => {
  const home = hostHome();
  const host = startHost(home, PAGE_SCRIPT);
  running.push(host);
  const first = await host.next(120000);
  assert.equal(first.error, undefined, first.error);
  assert.deepEqual(first.tabs, ['Receipt', 'Messaging', 'Backup', 'Security']);
  assert.equal(first.dataPath, home.dataDir);
  screenshot('settings-host-backup-tab.png');

  const second = await host.next(120000);
  assert.equal(second.error, undefined, second.error);
  assert.deepEqual(second, { rows: 1, latest: true, before: 'Later Shop', after: 'Earlier Shop', field: 'Earlier Shop' });
});
