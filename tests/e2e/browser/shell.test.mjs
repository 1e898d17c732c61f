// The frame every page sits in: routes, start-up, header variants, theme, footer, contact page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';

const config = JSON.parse(await readFile(join(repoRoot, 'config', 'build.json'), 'utf8'));

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

async function newPage(options = {}, setup, arg) {
  const context = await app.browser.newContext(options);
  if (setup) await context.addInitScript(setup, arg);
  const page = await context.newPage();
  return { page, close: () => context.close() };
}

/** Moves the running program to `path` the way Back and Forward do. */
async function showRoute(page, path) {
  await page.evaluate((to) => {
    history.pushState(null, '', to);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

/** Waits until the page of the route (not a start-up gate) is on screen. */
async function pageShown(page) {
  await page.waitForSelector('.qv-frame__main[data-loaded="true"], .qv-contact, .qv-not-found');
}

test('"/" lands on "/pos/" and Back does not return to "/"', async () => {
  const { page, close } = await newPage();
  try {
    await page.goto(`${app.origin}/contact/`);
    await page.goto(`${app.origin}/`);
    await page.waitForURL(`${app.origin}/pos/`);
    await pageShown(page);
    await page.goBack();
    await page.waitForURL(`${app.origin}/contact/`);
  } finally {
    await close();
  }
});

test('no page content shows before the restore and the device identifier have both finished', async () => {
  // A host whose load_db and get_machine_id answer only when the test releases them.
  const slowHost = () => {
    window.hostCalls = [];
    window.release = {};
    window.quovaneHost = {
      invoke: (name, args) => {
        window.hostCalls.push(name);
        if (name !== 'load_db' && name !== 'get_machine_id') return Promise.resolve(null);
        return new Promise((resolve) => { window.release[name] = resolve; });
      },
    };
  };
  const { page, close } = await newPage({}, slowHost);
  const contentShown = () => page.locator('.qv-frame').count();
  try {
    await page.goto(`${app.origin}/pos/`);
    await page.waitForFunction(() => window.release.load_db);
    await page.waitForTimeout(300);
    assert.equal(await contentShown(), 0, 'restore pending');
    // The identifier is asked for at once, so its round trip runs while the core loads.
    assert.deepEqual((await page.evaluate(() => window.hostCalls)).sort(), ['get_machine_id', 'load_db']);

    await page.evaluate(() => window.release.load_db(null));
    await page.waitForFunction(() => window.release.get_machine_id);
    await page.waitForTimeout(300);
    assert.equal(await contentShown(), 0, 'device identifier pending');

    await page.evaluate(() => window.release.get_machine_id('4C4C4544-0042-3510-8052-B4C04F4E4B32'));
    await pageShown(page);
  } finally {
    await close();
  }
});

test('the theme is applied before the first paint and toggled into qv-theme', async () => {
  // What the document shows when the parser is done, before any module script has run.
  const recordFirstPaint = () => {
    document.addEventListener('readystatechange', () => {
      if (document.readyState !== 'interactive' || window.firstPaint) return;
      window.firstPaint = {
        theme: document.documentElement.getAttribute('data-theme'),
        appRendered: document.getElementById('app')?.childElementCount ?? 0,
      };
    });
  };
  const cases = [
    { stored: null, firstPaint: 'dark', background: 'rgb(8, 9, 12)', afterToggle: 'light' },
    { stored: '', firstPaint: 'dark', background: 'rgb(8, 9, 12)', afterToggle: 'light' },
    { stored: 'light', firstPaint: 'light', background: 'rgb(245, 246, 250)', afterToggle: 'dark' },
    { stored: 'sepia', firstPaint: 'sepia', background: 'rgb(8, 9, 12)', afterToggle: 'dark' },
  ];
  for (const c of cases) {
    const { page, close } = await newPage();
    try {
      await page.goto(`${app.origin}/manifest.json`);
      await page.evaluate((stored) => {
        if (stored !== null) localStorage.setItem('qv-theme', stored);
      }, c.stored);
      await page.addInitScript(recordFirstPaint);
      await page.goto(`${app.origin}/pos/`);
      await pageShown(page);
      const seen = await page.evaluate(() => ({
        first: window.firstPaint,
        background: getComputedStyle(document.body).backgroundColor,
      }));
      assert.deepEqual(seen.first, { theme: c.firstPaint, appRendered: 0 }, `stored ${c.stored}`);
      assert.equal(seen.background, c.background, `stored ${c.stored}`);

      const toggle = page.locator('.qv-header button[title^="Switch to"]');
      assert.equal(await toggle.getAttribute('title'),
        c.firstPaint === 'light' ? 'Switch to dark mode' : 'Switch to light mode');
      await toggle.click();
      const after = await page.evaluate(() => ({
        stored: localStorage.getItem('qv-theme'),
        shown: document.documentElement.getAttribute('data-theme'),
      }));
      assert.deepEqual(after, { stored: c.afterToggle, shown: c.afterToggle }, `stored ${c.stored}`);
    } finally {
      await close();
    }
  }
});

test('header variants, moving between pages without reloading, and page titles', async () => {
  const { page, close } = await newPage();
  try {
    await page.goto(`${app.origin}/pos/`);
    await pageShown(page);
    await page.evaluate(() => { window.sameDocument = true; });
    const header = page.locator('.qv-header');
    assert.equal(await header.getAttribute('data-variant'), 'app');
    assert.equal(await page.getByTestId('header-title').textContent(), config.product_name);
    assert.equal(await page.title(), config.product_name);

    for (const [link, path, variant, name] of [
      ['Reports', '/reports/', 'reports', 'Reports'],
      ['Accounts', '/accounts/', 'accounts', 'Accounts'],
      ['Settings', '/admin/', 'admin', 'Settings'],
    ]) {
      await page.locator('.qv-header__nav').getByRole('link', { name: link }).click();
      await page.waitForURL(`${app.origin}${path}`);
      await pageShown(page);
      assert.equal(await header.getAttribute('data-variant'), variant);
      assert.equal((await page.locator('.qv-header__title').textContent()).trim(), name);
      await page.getByRole('link', { name: 'Back' }).click();
      await page.waitForURL(`${app.origin}/pos/`);
      await pageShown(page);
    }
    await page.goBack();
    await page.waitForURL(`${app.origin}/admin/`);
    await pageShown(page);
    assert.equal(await header.getAttribute('data-variant'), 'admin');
    assert.equal(await page.evaluate(() => window.sameDocument), true, 'no reload between routes');

    await showRoute(page, '/nowhere/');
    await page.waitForSelector('.qv-not-found');
    assert.equal(await page.locator('.qv-not-found').innerText(), '404\nThis page could not be found.');
    assert.equal(await page.title(), '404: This page could not be found.');
    assert.equal(await page.locator('.qv-header, .qv-footer').count(), 0);
  } finally {
    await close();
  }
});

test('the header shows the stored display name, read once per mount', async () => {
  const { page, close } = await newPage();
  const saveTitle = (title) => page.evaluate((t) => window.quovaneCore.call('saveAppSettings',
    JSON.stringify({ settings: { header_title: t } })), title);
  const shownTitle = () => page.getByTestId('header-title').textContent();
  const remountPos = async () => {
    await showRoute(page, '/reports/');
    await pageShown(page);
    await showRoute(page, '/pos/');
    await pageShown(page);
  };
  try {
    await page.goto(`${app.origin}/pos/`);
    await pageShown(page);
    await saveTitle('Cafe Aurora');
    assert.equal(await shownTitle(), config.product_name, 'not before the next page change');
    await remountPos();
    assert.equal(await shownTitle(), 'Cafe Aurora');
    await saveTitle('');
    await remountPos();
    assert.equal(await shownTitle(), config.product_name);
  } finally {
    await close();
  }
});

test('the footer: maker link to the contact page, helpline as a tel: link in a browser', async () => {
  const { page, close } = await newPage();
  try {
    await page.goto(`${app.origin}/reports/`);
    await pageShown(page);
    const footer = page.locator('.qv-footer');
    assert.equal(await footer.innerText(), `Built by ${config.maker_name}, Helpline: ${config.helpline}`);
    assert.equal(await footer.locator('a.qv-footer__helpline').getAttribute('href'), `tel:${config.helpline}`);
    await footer.getByRole('link', { name: config.maker_name }).click();
    await page.waitForURL(`${app.origin}/contact/`);
    await pageShown(page);
  } finally {
    await close();
  }
});

test('inside the desktop host the helpline is a button that sends open_url', async () => {
  const fakeHost = () => {
    window.hostCalls = [];
    window.quovaneHost = { invoke: async (name, args) => { window.hostCalls.push([name, args]); return null; } };
  };
  const { page, close } = await newPage({}, fakeHost);
  try {
    await page.goto(`${app.origin}/pos/`);
    await pageShown(page);
    const helpline = page.locator('.qv-footer button.qv-footer__helpline');
    assert.equal(await helpline.textContent(), config.helpline);
    await helpline.click();
    await page.waitForFunction(() => window.hostCalls.some(([name]) => name === 'open_url'));
    const calls = await page.evaluate(() => window.hostCalls.filter(([name]) => name === 'open_url'));
    assert.deepEqual(calls, [['open_url', { url: `tel:${config.helpline}` }]]);
  } finally {
    await close();
  }
});

test('the contact page shows the maker details from the configuration', async () => {
  const { page, close } = await newPage();
  try {
    await page.goto(`${app.origin}/contact/`);
    await pageShown(page);
    assert.equal(await page.title(), config.maker_name);
    const rows = await page.locator('.qv-details__row').evaluateAll((els) =>
      els.map((el) => [el.querySelector('dt').textContent, el.querySelector('dd').textContent,
        el.querySelector('dd a')?.getAttribute('href') ?? null]));
    assert.deepEqual(rows, [
      ['Company', config.maker_name, null],
      ['Helpline', config.helpline, `tel:${config.helpline}`],
      ['Email', config.email, `mailto:${config.email}`],
      ['Address', config.address, null],
      ['Website', config.website, config.website],
    ]);
    assert.equal(await page.locator('.qv-maker__monogram').textContent(), config.maker_monogram);
    assert.equal(await page.locator('.qv-header, .qv-footer').count(), 0);
    await page.getByRole('link', { name: '← Back' }).click();
    await page.waitForURL(`${app.origin}/pos/`);
  } finally {
    await close();
  }
});

test('document metadata, the web manifest and its icons', async () => {
  const { page, close } = await newPage();
  try {
    await page.goto(`${app.origin}/accounts/`);
    const head = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      description: document.querySelector('meta[name="description"]').content,
      viewport: document.querySelector('meta[name="viewport"]').content,
      themeColour: document.querySelector('meta[name="theme-color"]').content,
      manifest: document.querySelector('link[rel="manifest"]').getAttribute('href'),
    }));
    assert.deepEqual(head, {
      lang: 'en',
      description: 'All-in-one venue ticketing and billing — offline, fast, and secure',
      viewport: 'width=device-width, initial-scale=1, maximum-scale=1',
      themeColour: '#08090c',
      manifest: '/manifest.json',
    });
    const manifest = await (await page.request.get(`${app.origin}/manifest.json`)).json();
    const { icons, ...rest } = manifest;
    assert.deepEqual(rest, {
      name: config.product_name, short_name: config.product_name,
      description: 'All-in-one venue ticketing and POS billing — offline, fast, and secure',
      start_url: '/', display: 'standalone', background_color: '#FFF8F0', theme_color: '#8B5E3C',
      orientation: 'portrait-primary',
    });
    for (const size of [192, 512]) {
      const icon = icons.find((i) => i.sizes === `${size}x${size}`);
      assert.equal(icon?.type, 'image/png');
      const png = await (await page.request.get(`${app.origin}${icon.src}`)).body();
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], icon.src);
    }
  } finally {
    await close();
  }
});

test('screenshots of every page, wide and narrow, dark and light', async () => {
  const pages = ['pos', 'reports', 'accounts', 'admin', 'contact', 'nowhere'];
  for (const [size, viewport] of [['wide', { width: 1400, height: 860 }], ['narrow', { width: 390, height: 760 }]]) {
    for (const theme of ['dark', 'light']) {
      const { page, close } = await newPage({ viewport }, (t) => localStorage.setItem('qv-theme', t), theme);
      try {
        await page.goto(`${app.origin}/pos/`);
        for (const name of pages) {
          await showRoute(page, `/${name}/`);
          await pageShown(page);
          await page.screenshot({ path: artifactPath(`shell-${name}-${size}-${theme}.png`), animations: 'disabled' });
        }
      } finally {
        await close();
      }
    }
  }
});
