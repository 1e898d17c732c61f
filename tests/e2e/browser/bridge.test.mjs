// The platform bridge in its three settings: a plain browser, a mobile runtime (a fake runtime
// object) and the desktop host (a fake command bridge answering like the host does).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { openApp } from '../lib/browser.mjs';

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

/** A fresh page on /pos/ with `setup(arg)` run before any page script; alerts are collected. */
async function openPage(setup, arg) {
  const context = await app.browser.newContext({ acceptDownloads: true });
  if (setup) await context.addInitScript(setup, arg);
  const page = await context.newPage();
  const alerts = [];
  const warnings = [];
  page.on('dialog', (dialog) => { alerts.push(dialog.message()); dialog.accept(); });
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
  await page.goto(`${app.origin}/pos/`);
  await page.waitForFunction(() => window.quovaneBridge !== undefined);
  const call = (name, ...args) =>
    page.evaluate(([n, a]) => window.quovaneBridge[n](...a), [name, args]);
  return { page, alerts, warnings, call, close: () => context.close() };
}

// Host commands answer like the host: results by name, refusals as rejected error texts (or
// Error objects, which the bridge must read the same way).
function fakeHost(answers) {
  window.hostCalls = [];
  window.quovaneHost = {
    async invoke(name, args) {
      window.hostCalls.push([name, args]);
      const answer = answers[name];
      if (answer?.error) throw answer.error;
      if (answer?.errorObject) throw new Error(answer.errorObject);
      if (name === 'write_file' && !/\.json$/i.test(args.path)) {
        throw 'Only .json files are writable via this command';
      }
      return answer ?? null;
    },
  };
}

function fakeMobile({ facility, failWith }) {
  window.mobileWrites = [];
  window.quovaneMobile = {
    isNativePlatform: () => true,
    async loadFileSystem() {
      if (!facility) return undefined;
      return {
        async writeDocumentsFile(name, text) {
          if (failWith) throw new Error(failWith);
          window.mobileWrites.push([name, text]);
        },
      };
    },
  };
}

test('a plain browser: no host, no mobile runtime, downloads instead of file writes', async () => {
  const { page, alerts, call, close } = await openPage();
  try {
    assert.equal(await call('isDesktopHost'), false);
    assert.equal(await call('isMobileRuntime'), false);
    assert.equal(await call('getDataPath'), '');

    for (const path of ['C:\\Backups', '   ', '']) await call('openFolder', path);
    assert.deepEqual(alerts, Array(3).fill('Folder open is only available in the desktop app.'));

    const cases = [
      ['C:\\Backups\\quovane-backup-2025-01-31.json', 'quovane-backup-2025-01-31.json'],
      ['/home/u/bk/b.json', 'b.json'],
      ['plain.json', 'plain.json'],
      ['D:\\Backups\\', 'backup.json'],
    ];
    for (const [path, expectedName] of cases) {
      const text = `{"from":${JSON.stringify(path)},"é":"₹"}`;
      const [download, result] = await Promise.all([
        page.waitForEvent('download'),
        call('writeTextFile', path, text),
      ]);
      assert.deepEqual(result, { ok: true, resolvedPath: 'Downloaded' }, path);
      assert.equal(download.suggestedFilename(), expectedName, path);
      assert.equal(await readFile(await download.path(), 'utf8'), text, path);
    }

    // Without a host, a URL is opened by navigating this page.
    await call('openUrl', `${app.origin}/contact/`);
    await page.waitForURL(/\/contact\/$/);
  } finally {
    await close();
  }
});

test('a mobile runtime writes UTF-8 into Documents by file name', async () => {
  const mobile = await openPage(fakeMobile, { facility: true });
  try {
    assert.equal(await mobile.call('isDesktopHost'), false);
    assert.equal(await mobile.call('isMobileRuntime'), true);
    assert.equal(await mobile.call('getDataPath'), '');
    const cases = [
      ['C:\\Backups\\quovane-backup-2025-01-31.json', 'quovane-backup-2025-01-31.json'],
      ['/data/x/y.json', 'y.json'],
      ['z.json', 'z.json'],
    ];
    for (const [path, name] of cases) {
      assert.deepEqual(await mobile.call('writeTextFile', path, 'café ₹'), { ok: true, resolvedPath: `Documents/${name}` });
    }
    assert.deepEqual(await mobile.page.evaluate(() => window.mobileWrites), cases.map(([, name]) => [name, 'café ₹']));

    await mobile.call('openFolder', 'C:\\Backups');
    assert.deepEqual(mobile.alerts, [
      "Folder navigation is desktop-only. On mobile, use the Backup tab's Backup Now button to save a file.",
    ]);
  } finally {
    await mobile.close();
  }

  for (const [setup, reason] of [
    [{ facility: false }, 'The mobile file-system facility is not installed'],
    [{ facility: true, failWith: 'Disk full' }, 'Disk full'],
  ]) {
    const { call, close } = await openPage(fakeMobile, setup);
    try {
      assert.deepEqual(await call('writeTextFile', 'a/b.json', '{}'), { ok: false, reason });
    } finally {
      await close();
    }
  }
});

test('the desktop host: commands sent with their arguments, refusals passed on unchanged', async () => {
  const { page, alerts, warnings, call, close } = await openPage(fakeHost, {
    get_data_path: 'C:\\Program Files\\Quovane\\data',
    open_url: { error: 'Only tel: URLs are supported' },
  });
  // The start-up's own traffic (mirror restore and save, device identifier) is not under test.
  const startup = ['load_db', 'save_db', 'get_machine_id'];
  const hostCalls = () => page.evaluate(
    (skip) => window.hostCalls.splice(0).filter(([name]) => !skip.includes(name)), startup);
  try {
    assert.equal(await call('isDesktopHost'), true);
    await hostCalls();

    assert.equal(await call('getDataPath'), 'C:\\Program Files\\Quovane\\data');
    assert.deepEqual(await hostCalls(), [['get_data_path', {}]]);

    await call('openFolder', '   ');
    assert.deepEqual(alerts.splice(0), ['Pick a folder path first.']);
    assert.deepEqual(await hostCalls(), []);
    await call('openFolder', ' D:\\Backups ');
    assert.deepEqual(alerts.splice(0), []);
    assert.deepEqual(await hostCalls(), [['open_folder', { path: ' D:\\Backups ' }]]);

    assert.deepEqual(await call('writeTextFile', 'D:\\bk\\x.json', '{"a":1}'), { ok: true, resolvedPath: 'D:\\bk\\x.json' });
    assert.deepEqual(await call('writeTextFile', 'notes.txt', 'x'), {
      ok: false, reason: 'Only .json files are writable via this command',
    });
    assert.deepEqual(await hostCalls(), [
      ['write_file', { path: 'D:\\bk\\x.json', content: '{"a":1}' }],
      ['write_file', { path: 'notes.txt', content: 'x' }],
    ]);

    await call('openUrl', 'http://example.invalid/');
    assert.deepEqual(await hostCalls(), [['open_url', { url: 'http://example.invalid/' }]]);
    assert.ok(warnings.some((w) => w.startsWith('[platform] openUrl failed:') && w.includes('Only tel: URLs are supported')), warnings.join('\n'));
    assert.match(page.url(), /\/pos\/$/, 'the page stays where it was');
  } finally {
    await close();
  }
});

test('host failures degrade: empty data path, folder alert with the host text', async () => {
  const { alerts, call, close } = await openPage(fakeHost, {
    get_data_path: { error: 'Could not resolve the data directory' },
    open_folder: { errorObject: 'Path is not a directory' },
  });
  try {
    assert.equal(await call('getDataPath'), '');
    await call('openFolder', 'C:\\file.json');
    assert.deepEqual(alerts, ['Failed to open folder: Path is not a directory']);
  } finally {
    await close();
  }
});
