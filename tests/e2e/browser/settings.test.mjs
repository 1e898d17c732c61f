// The Settings area in Chromium: the sign-in with its forced password replacement and the
// stored hash, the 24-hour remember token and sign-out, the Receipt tab's settings reaching
// the next receipt, invoice number and POS screen, and the messaging records.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';
import { openPos, core, tile, fillCustomer, transactions } from '../lib/pos.mjs';

const config = JSON.parse(readFileSync(join(repoRoot, 'config', 'build.json'), 'utf8'));
const DEFAULT_PASSWORD = config.default_admin_password;
const NEW_PASSWORD = 'counter-77';
// Signing in derives a slow password hash; on a busy machine that takes seconds.
const SLOW = { timeout: 60000 };

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

/** A fresh context on the POS page (catalogue seeded), then the Settings page. */
async function openSettings() {
  const pos = await openPos(app);
  await pos.page.goto(`${app.origin}/admin/`);
  await pos.page.locator('main[data-loaded="true"]').waitFor();
  return pos;
}

async function signIn(page, username, password, { remember = false } = {}) {
  const card = page.getByTestId('admin-login');
  await card.getByPlaceholder('Username').fill(username);
  await card.getByPlaceholder('Password').fill(password);
  if (remember) await card.getByLabel('Stay logged in for 24 hours').check();
  await card.getByRole('button', { name: 'Login' }).click();
}

/** Signs in with the defaults and completes the forced replacement. */
async function signInFirstTime(page, options) {
  await signIn(page, 'admin', DEFAULT_PASSWORD, options);
  const dialog = page.getByRole('dialog', { name: 'Set a Secure Password' });
  await dialog.waitFor(SLOW);
  await dialog.getByPlaceholder('New password (min 6 chars)').fill(NEW_PASSWORD);
  await dialog.getByPlaceholder('Confirm password').fill(NEW_PASSWORD);
  await dialog.getByRole('button', { name: 'Set Password & Continue' }).click();
  await dialog.waitFor({ state: 'detached', ...SLOW });
}

const panel = (page) => page.getByTestId('settings-panel');
const badge = (page) => page.getByTestId('settings-badge');
const tab = (page, name) => page.getByRole('tab', { name });

test('the first sign-in forces a new password, and the stored record then holds only its hash', async () => {
  const { page, close } = await openSettings();
  try {
    const card = page.getByTestId('admin-login');
    await page.screenshot({ path: artifactPath('settings-signin.png') });
    assert.equal(await card.innerText().then((t) => t.includes(DEFAULT_PASSWORD)), false);

    // With a field empty the button is disabled, yet Enter still submits.
    await card.getByPlaceholder('Username').fill('admin');
    assert.equal(await card.getByRole('button', { name: 'Login' }).isDisabled(), true);
    await card.getByPlaceholder('Username').press('Enter');
    await card.getByText('Invalid username or password').waitFor(SLOW);
    // Any edit clears the error; names are compared exactly.
    await card.getByPlaceholder('Username').fill('Admin');
    assert.equal(await card.getByText('Invalid username or password').count(), 0);
    await card.getByPlaceholder('Password').fill(DEFAULT_PASSWORD);
    await card.getByRole('button', { name: 'Login' }).click();
    await card.getByText('Invalid username or password').waitFor(SLOW);

    await signIn(page, 'admin', DEFAULT_PASSWORD);
    const dialog = page.getByRole('dialog', { name: 'Set a Secure Password' });
    await dialog.waitFor(SLOW);
    assert.equal(await dialog.getByPlaceholder('Username').inputValue(), 'admin');
    await page.screenshot({ path: artifactPath('settings-forced-password.png') });
    // The checks in order: a short password first, then the confirmation.
    await dialog.getByPlaceholder('New password (min 6 chars)').fill('12345');
    await dialog.getByRole('button', { name: 'Set Password & Continue' }).click();
    await dialog.getByText('Password must be at least 6 characters').waitFor();
    await dialog.getByPlaceholder('New password (min 6 chars)').fill(NEW_PASSWORD);
    await dialog.getByPlaceholder('Confirm password').fill('counter-78');
    await dialog.getByRole('button', { name: 'Set Password & Continue' }).click();
    await dialog.getByText('Passwords do not match').waitFor();
    await dialog.getByPlaceholder('Username').fill('  owner  ');
    await dialog.getByPlaceholder('Confirm password').fill(NEW_PASSWORD);
    await dialog.getByRole('button', { name: 'Set Password & Continue' }).click();
    await dialog.waitFor({ state: 'detached', ...SLOW });
    await panel(page).waitFor();

    // Decrypted through the record store: a user name and a salted hash, no password.
    const text = await core(page, 'readRecord', { key: 'qv_admin_auth' });
    assert.ok(text, 'a credential record is stored');
    assert.equal(text.includes(NEW_PASSWORD), false);
    const record = JSON.parse(text);
    assert.equal(record.username, 'owner');
    assert.equal(record.password, undefined);
    assert.equal(record.password_hash.algorithm, 'pbkdf2-sha256');
    assert.equal(record.password_hash.iterations, 600000);
    const raw = await page.evaluate(() => JSON.stringify(Object.entries(localStorage)));
    assert.equal(raw.includes(NEW_PASSWORD), false);

    // The Security tab's name field holds the stored name; the session goes on without the dialog.
    await tab(page, 'Security').click();
    assert.equal(await page.getByLabel('New Username').inputValue(), 'owner');
    await page.reload();
    await panel(page).waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0);

    // The Backup tab exists only inside the desktop host.
    const tabs = await page.getByRole('tab').allInnerTexts();
    assert.deepEqual(tabs.map((t) => t.trim()), ['Receipt', 'Messaging', 'Security']);
  } finally {
    await close();
  }
});

test('"Stay logged in for 24 hours" survives a new window and "Logout" removes it everywhere', async () => {
  const { page, context, close } = await openSettings();
  try {
    await signInFirstTime(page, { remember: true });
    const token = JSON.parse(await core(page, 'readRecord', { key: 'qv_admin_token' }));
    assert.ok(token.expires > Date.now() + 86400000 - 120000 && token.expires <= Date.now() + 86400000);

    // A new tab has no session flag: the token signs it in.
    const second = await context.newPage();
    await second.goto(`${app.origin}/admin/`);
    await second.locator('[data-testid="settings-panel"], [data-testid="admin-login"]').first().waitFor(SLOW);
    assert.equal(await second.getByTestId('admin-login').count(), 0);
    assert.equal(await second.evaluate(() => sessionStorage.getItem('qv_admin_session')), '1');

    await second.getByRole('button', { name: 'Logout' }).click();
    await second.getByTestId('admin-login').waitFor();
    assert.equal(await second.evaluate(() => localStorage.getItem('qv_admin_token')), null);
    // The mirror is saved 500 ms after the change, without the token.
    await second.waitForFunction(() => new Promise((resolve) => {
      const open = indexedDB.open('quovane-persist');
      open.onsuccess = () => {
        const get = open.result.transaction('kv').objectStore('kv').get('all_data');
        get.onsuccess = () => {
          const all = typeof get.result === 'string' ? JSON.parse(get.result) : get.result;
          resolve(all && !('qv_admin_token' in all) && 'qv_admin_auth' in all);
        };
        get.onerror = () => resolve(false);
      };
      open.onerror = () => resolve(false);
    }), null, { timeout: 10000, polling: 250 });

    const third = await context.newPage();
    await third.goto(`${app.origin}/admin/`);
    await third.getByTestId('admin-login').waitFor();
    // Signing in without the box writes no token.
    await signIn(third, 'admin', NEW_PASSWORD);
    await panel(third).waitFor(SLOW);
    assert.equal(await core(third, 'readRecord', { key: 'qv_admin_token' }), null);
  } finally {
    await close();
  }
});

/** A PNG of `size` bytes (a real 1×1 image, padded after its end chunk). */
function png(size = 0) {
  const image = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
  return Buffer.concat([image, Buffer.alloc(Math.max(0, size - image.length))]);
}

test('shop name, GSTIN, logo and numbering reach the next receipt and invoice number; hidden Services leave the POS', async () => {
  const { page, alerts, close } = await openSettings();
  try {
    await signInFirstTime(page);
    const business = page.getByTestId('card-business');
    await business.getByLabel('Display Name (shown in header)').fill('Sunrise Cafe');
    // A logo one byte over the limit is refused and changes nothing.
    await business.getByLabel('logo image').setInputFiles({ name: 'big.png', mimeType: 'image/png', buffer: png(300001) });
    for (let i = 0; i < 100 && alerts.length === 0; i++) await page.waitForTimeout(50);
    assert.deepEqual(alerts, ['Pick an image under 300 KB.']);
    assert.equal(await business.getByAltText('logo preview').count(), 0);
    await business.getByLabel('logo image').setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: png() });
    await business.getByAltText('logo preview').waitFor();
    await business.getByRole('button', { name: 'Save', exact: true }).click();
    await badge(page).getByText('Business settings saved').waitFor();

    const receipt = page.getByTestId('card-receipt');
    await receipt.getByLabel('Shop / Business Name').fill('Sunrise Cafe Pvt Ltd');
    await receipt.getByLabel('GSTIN / TIN').fill('29ABCDE1234F1Z5');
    for (const name of ['Show Logo on Receipt', 'Show GSTIN on Receipt']) {
      const toggle = receipt.getByRole('switch', { name });
      if (!(await toggle.isChecked())) await toggle.check({ force: true });
    }
    await receipt.getByRole('button', { name: 'Save Receipt Config' }).click();
    await badge(page).getByText('Receipt config saved').waitFor();

    const numbering = page.getByTestId('card-numbering');
    const now = new Date();
    const yy = String(now.getFullYear()).slice(2);
    const mm = String(now.getMonth() + 1).padStart(2, '0');
    await numbering.getByLabel('Format Template').fill('SUN-{YY}{MM}-{SEQ:3}');
    assert.equal(await page.getByTestId('numbering-preview').innerText(), `Preview: SUN-${yy}${mm}-001`);
    await numbering.getByLabel('Format Template').fill('');
    assert.equal((await page.getByTestId('numbering-preview').innerText()).trim(), 'Preview:');
    await numbering.getByLabel('Format Template').fill('SUN-{YY}{MM}-{SEQ:3}');
    await numbering.getByRole('radio', { name: 'Continuous' }).click();
    await numbering.getByText('A single counter keeps incrementing across days.').waitFor();
    await numbering.getByRole('button', { name: 'Save Numbering' }).click();
    await badge(page).getByText('Invoice numbering saved').waitFor();

    // One save of the shared settings copy stores the display name edit as well.
    await business.getByLabel('Display Name (shown in header)').fill('Sunrise Cafe & Bakery');
    const visibility = page.getByTestId('card-visibility');
    await visibility.getByRole('switch', { name: 'Show Services' }).uncheck({ force: true });
    await visibility.getByRole('button', { name: 'Save Visibility' }).click();
    await badge(page).getByText('Visibility settings saved').waitFor();
    await page.screenshot({ path: artifactPath('settings-receipt-tab.png'), fullPage: true });

    // At the POS: the header's name, no Services section, and the next sale's documents.
    await page.getByRole('link', { name: 'Back' }).click();
    await page.locator('.pos-screen').waitFor();
    assert.equal(await page.getByTestId('header-title').innerText(), 'Sunrise Cafe & Bakery');
    assert.equal(await page.locator('.pos-catalogue').getByText('Home Delivery').count(), 0);
    await tile(page, 'Masala Tea').waitFor();

    await tile(page, 'Masala Tea').click();
    await fillCustomer(page, { phone: '9876543210', name: 'Ravi' });
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Preview & Print' }).click();
    const [sale] = await transactions(page);
    assert.equal(sale.invoice_number, `SUN-${yy}${mm}-001`);
    const frame = page.frameLocator('.qv-print__frame');
    await frame.locator('body').waitFor();
    const text = await frame.locator('body').innerText();
    assert.match(text, /Sunrise Cafe Pvt Ltd/);
    assert.match(text, /29ABCDE1234F1Z5/);
    assert.equal(await frame.locator('img[alt="Logo"]').getAttribute('src'), `data:image/png;base64,${png().toString('base64')}`);
    await page.screenshot({ path: artifactPath('settings-receipt-on-invoice.png') });
  } finally {
    await close();
  }
});

test('messaging records round-trip, stay disabled, and keep fields of another provider', async () => {
  const { page, close } = await openSettings();
  try {
    await signInFirstTime(page);
    await tab(page, 'Messaging').click();
    await page.getByText('Coming Soon — Messaging Channels').waitFor();
    assert.match(await page.locator('.st-banner').innerText(), /Nothing is sent while channels remain disabled\./);

    const email = page.getByTestId('channel-email');
    await email.getByLabel('Email provider').selectOption('smtp');
    await email.getByPlaceholder('smtp.yourdomain.com').fill('smtp.sunrise.example');
    await email.getByPlaceholder('Port (587)').fill('465');
    await email.getByPlaceholder('Password').fill('mail-secret');
    assert.equal(await email.getByPlaceholder('Password').getAttribute('type'), 'password');
    await email.getByLabel('Email provider').selectOption('sendgrid');
    await email.getByPlaceholder('API key').fill('SG.secret-key');
    await email.getByPlaceholder('From name').fill('Sunrise Cafe');
    await email.getByRole('button', { name: 'Save Email Config' }).click();
    await email.getByRole('button', { name: 'Saved' }).waitFor();

    const sms = page.getByTestId('channel-sms');
    await sms.getByPlaceholder('Sender ID (6-char, e.g. QUOVAN)').pressSequentially('sunrs12');
    assert.equal(await sms.getByPlaceholder('Sender ID (6-char, e.g. QUOVAN)').inputValue(), 'SUNRS1');
    await sms.getByRole('button', { name: 'Save SMS Config' }).click();
    // One indicator for the three cards: it moves to the latest save.
    await sms.getByRole('button', { name: 'Saved' }).waitFor();
    assert.equal(await email.getByRole('button', { name: 'Save Email Config' }).count(), 1);

    const whatsapp = page.getByTestId('channel-whatsapp');
    await whatsapp.getByLabel('WhatsApp provider').selectOption('cloud_api');
    await whatsapp.getByPlaceholder('Phone Number ID').fill('10987654321');
    await whatsapp.getByPlaceholder('From number (+91XXXXXXXXXX)').fill('+919800000000');
    await whatsapp.getByRole('button', { name: 'Save WhatsApp Config' }).click();
    await whatsapp.getByRole('button', { name: 'Saved' }).waitFor();
    await page.screenshot({ path: artifactPath('settings-messaging-tab.png'), fullPage: true });

    const stored = async (key) => JSON.parse(await core(page, 'readRecord', { key }));
    const emailRecord = await stored('qv_msg_email');
    assert.equal(emailRecord.enabled, false);
    assert.equal(emailRecord.provider, 'sendgrid');
    assert.equal(emailRecord.host, 'smtp.sunrise.example');
    assert.equal(emailRecord.port, 465);
    assert.equal(emailRecord.apiKey, 'SG.secret-key');
    assert.equal((await stored('qv_msg_sms')).senderId, 'SUNRS1');
    assert.equal((await stored('qv_msg_whatsapp')).phoneNumberId, '10987654321');
    // Encrypted at rest: no secret in local storage's text.
    const raw = await page.evaluate(() => JSON.stringify(Object.entries(localStorage)));
    assert.equal(raw.includes('SG.secret-key') || raw.includes('mail-secret'), false);

    // After a reload the forms show the stored records, secrets masked until asked.
    await page.reload();
    await panel(page).waitFor();
    await tab(page, 'Messaging').click();
    assert.equal(await email.getByLabel('Email provider').inputValue(), 'sendgrid');
    const apiKey = email.getByPlaceholder('API key');
    assert.equal(await apiKey.inputValue(), 'SG.secret-key');
    assert.equal(await apiKey.getAttribute('type'), 'password');
    await email.getByRole('button', { name: 'Show' }).click();
    assert.equal(await apiKey.getAttribute('type'), 'text');
    assert.equal(await whatsapp.getByPlaceholder('Phone Number ID').inputValue(), '10987654321');
  } finally {
    await close();
  }
});

test('the Security tab checks the current password first, and a save storage refuses is reported', async () => {
  const { page, close } = await openSettings();
  try {
    await signInFirstTime(page);
    await tab(page, 'Security').click();
    const card = page.getByTestId('card-credentials');
    await card.getByRole('button', { name: 'Update Credentials' }).click();
    await card.getByText('Current password is incorrect').waitFor(SLOW);
    await card.getByLabel('Current Password (to confirm)').fill(NEW_PASSWORD);
    assert.equal(await card.getByText('Current password is incorrect').count(), 0);
    await card.getByLabel('New Password', { exact: true }).fill('second-pass');
    await card.getByLabel('Confirm New Password').fill('second-pass');
    await card.getByRole('button', { name: 'Update Credentials' }).click();
    await card.getByText('✓ Credentials updated successfully').waitFor(SLOW);
    assert.equal(await card.getByLabel('New Password', { exact: true }).inputValue(), '');
    await page.screenshot({ path: artifactPath('settings-security-tab.png') });

    // Storage refuses the next write: the badge says so and the edit stays in the form.
    await tab(page, 'Receipt').click();
    const receipt = page.getByTestId('card-receipt');
    await receipt.getByLabel('Shop / Business Name').fill('Not Stored Ltd');
    await page.evaluate(() => {
      const original = Storage.prototype.setItem;
      window.restoreStorage = () => { Storage.prototype.setItem = original; };
      Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
    });
    await receipt.getByRole('button', { name: 'Save Receipt Config' }).click();
    await badge(page).getByText(/Not saved/).waitFor();
    await page.evaluate(() => window.restoreStorage());
    assert.equal(await receipt.getByLabel('Shop / Business Name').inputValue(), 'Not Stored Ltd');
    const stored = await core(page, 'readRecord', { key: 'qv_pos_receipt_config' });
    assert.equal(stored === null || !stored.includes('Not Stored Ltd'), true);
  } finally {
    await close();
  }
});
