// axe-core over every page and every dialog built so far, in both themes: no violation of
// impact "serious" or "critical" (contrast, names, roles, ARIA). Each state is also kept as a
// screenshot under build/artifacts/a11y/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';
import { openPos, core, tile, fillCustomer, CATALOGUE } from '../lib/pos.mjs';

const require = createRequire(join(repoRoot, 'web', 'package.json'));
const AXE_SOURCE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const config = JSON.parse(readFileSync(join(repoRoot, 'config', 'build.json'), 'utf8'));
const SLOW = { timeout: 60000 };

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

/** Runs axe on the page as it is now; answers "state: rule (impact) — targets" lines. */
async function audit(page, state, theme) {
  await page.evaluate(AXE_SOURCE);
  // Dialogs animate in; the check reads colours once they have settled.
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    // A catalogue tile's name is the fixed "Add <name> to cart, <price>": it holds the item's
    // visible name and price (WCAG 2.5.3), not the stock badge, description and SKU around them.
    const tileLabel = (v, n) =>
      v.id === 'label-content-name-mismatch' && document.querySelector(n.target[0])?.hasAttribute('data-item') === true;
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => ({ ...v, nodes: v.nodes.filter((n) => !tileLabel(v, n)) }))
      .filter((v) => v.nodes.length > 0)
      .map((v) => ({
        id: v.id, impact: v.impact,
        nodes: v.nodes.slice(0, 6).map((n) => `${n.target.join(' ')} ${n.any.map((c) => c.message).join('; ')}`),
      }));
  });
  mkdirSync(artifactPath('a11y'), { recursive: true });
  await page.screenshot({ path: artifactPath(`a11y/${theme}-${state.replace(/[^a-z0-9]+/gi, '-')}.png`) });
  return violations.map((v) => `${state}: ${v.id} (${v.impact})\n    ${v.nodes.join('\n    ')}`);
}

const dialog = (page, name) => page.getByRole('dialog', { name });

async function posStates(theme, found) {
  const pos = await openPos(app, { theme });
  const { page } = pos;
  try {
    // A recorded sale and a saved booking, so the lists have rows.
    await tile(page, 'Samosa').click();
    await fillCustomer(page, { phone: '9876543210', name: 'Ravi' });
    await page.getByRole('button', { name: 'Booking', exact: true }).click();
    await dialog(page, 'Save as Booking').waitFor();
    found.push(...await audit(page, 'pos booking dialog', theme));
    await dialog(page, 'Save as Booking').getByRole('button', { name: 'Save', exact: true }).click();

    await tile(page, 'Masala Tea').click();
    await tile(page, 'Paneer Roll').click();
    await fillCustomer(page, { phone: '9876543210', name: 'Ravi' });
    await page.getByLabel('Discount amount').fill('5');
    found.push(...await audit(page, 'pos cart with customer', theme));
    await page.keyboard.press('F2');
    await dialog(page, 'Invoice Saved').waitFor();
    found.push(...await audit(page, 'pos print confirmation', theme));
    await page.getByRole('button', { name: 'Preview & Print' }).click();
    await page.locator('.qv-print').waitFor();
    found.push(...await audit(page, 'pos print preview', theme));
    await page.getByRole('button', { name: 'Close (Print Later)' }).click();

    await tile(page, 'Brownie').click({ button: 'right' });
    await dialog(page, 'Add quantity').waitFor();
    found.push(...await audit(page, 'pos quantity dialog', theme));
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: /^History/ }).click();
    await dialog(page, 'Transaction History').waitFor();
    found.push(...await audit(page, 'pos history', theme));
    await page.getByRole('tab', { name: 'Summary' }).click();
    found.push(...await audit(page, 'pos history summary', theme));
    await page.getByRole('tab', { name: 'List' }).click();
    await page.locator('.qv-card').first().click();
    await page.locator('.qv-detail').waitFor();
    found.push(...await audit(page, 'pos sale detail', theme));
    await page.getByRole('button', { name: 'Return Items' }).click();
    await page.getByTestId('return-dialog').waitFor();
    found.push(...await audit(page, 'pos return items', theme));
    await page.keyboard.press('Escape');
    await page.getByTestId('return-dialog').waitFor({ state: 'detached' });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await dialog(page, 'Transaction History').waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Close Day' }).click();
    await page.getByTestId('day-close-dialog').waitFor();
    found.push(...await audit(page, 'pos close day', theme));
    await page.keyboard.press('Escape');
    await page.getByTestId('day-close-dialog').waitFor({ state: 'detached' });

    await page.getByRole('button', { name: /^Bookings/ }).click();
    await dialog(page, 'Saved Bookings').waitFor();
    found.push(...await audit(page, 'pos bookings list', theme));
    await page.keyboard.press('Escape');

    await page.getByLabel('List view').click();
    found.push(...await audit(page, 'pos list view', theme));
  } finally {
    await pos.close();
  }

  const empty = await openPos(app, { theme, seed: {} });
  try {
    found.push(...await audit(empty.page, 'pos empty catalogue', theme));
  } finally {
    await empty.close();
  }
}

async function otherPages(theme, found) {
  const pos = await openPos(app, { theme, seed: { ...CATALOGUE, customers: [{ name: 'Ravi', phone: '9876543210' }] } });
  const { page } = pos;
  try {
    await tile(page, 'Samosa').click();
    await fillCustomer(page, { phone: '9876543210', name: 'Ravi' });
    await page.keyboard.press('F2');
    await dialog(page, 'Invoice Saved').waitFor();
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();

    await page.goto(`${app.origin}/reports/`);
    await page.locator('main').getByRole('heading').first().waitFor();
    found.push(...await audit(page, 'reports', theme));

    await page.goto(`${app.origin}/accounts/`);
    await page.getByTestId('accounts-area').waitFor();
    const panel = page.locator('.acc-panel');
    const sections = await panel.getByRole('button').allTextContents();
    for (const name of sections) {
      await panel.getByRole('button', { name: name.trim(), exact: true }).click();
      await page.locator('.acc-area__content').waitFor();
      found.push(...await audit(page, `accounts ${name.trim()}`, theme));
    }
    const editors = [
      ['Groups', 'New Group'], ['Ledgers', 'New Ledger'], ['Products', 'Add Product'], ['Services', 'Add Service'],
      ['Groups', 'Reset Chart'],
    ];
    for (const [section, button] of editors) {
      await panel.getByRole('button', { name: section, exact: true }).click();
      await page.getByRole('button', { name: button, exact: true }).click();
      await page.getByRole('dialog').waitFor();
      found.push(...await audit(page, `accounts ${section} ${button} dialog`, theme));
      await page.keyboard.press('Escape');
      await page.getByRole('dialog').waitFor({ state: 'detached' });
    }
    await panel.getByRole('button', { name: 'Vouchers', exact: true }).click();
    await page.getByRole('group', { name: 'New voucher' }).getByRole('button').first().click();
    await page.getByRole('dialog').waitFor();
    found.push(...await audit(page, 'accounts voucher editor', theme));
    await page.keyboard.press('Escape');

    await page.goto(`${app.origin}/admin/`);
    await page.locator('main[data-loaded="true"]').waitFor();
    found.push(...await audit(page, 'settings sign-in', theme));
    const card = page.getByTestId('admin-login');
    await card.getByPlaceholder('Username').fill('admin');
    await card.getByPlaceholder('Password').fill(config.default_admin_password);
    await card.getByRole('button', { name: 'Login' }).click();
    const secure = dialog(page, 'Set a Secure Password');
    await secure.waitFor(SLOW);
    found.push(...await audit(page, 'settings set a secure password', theme));
    await secure.getByPlaceholder('New password (min 6 chars)').fill('counter-77');
    await secure.getByPlaceholder('Confirm password').fill('counter-77');
    await secure.getByRole('button', { name: 'Set Password & Continue' }).click();
    const tabs = page.getByRole('tab');
    await tabs.first().waitFor(SLOW);
    for (const name of await tabs.allTextContents()) {
      await page.getByRole('tab', { name: name.trim() }).click();
      found.push(...await audit(page, `settings ${name.trim()}`, theme));
    }

    await page.goto(`${app.origin}/contact/`);
    await page.getByText('Contact Details').waitFor();
    found.push(...await audit(page, 'contact', theme));
  } finally {
    await pos.close();
  }
}

for (const theme of ['dark', 'light']) {
  test(`no serious or critical accessibility violations in the ${theme} theme`, { timeout: 600000 }, async () => {
    const found = [];
    try {
      await posStates(theme, found);
      await otherPages(theme, found);
    } finally {
      writeFileSync(artifactPath(`a11y/${theme}-violations.txt`), found.join('\n'));
    }
    assert.deepEqual(found, [], `\n${found.join('\n')}`);
  });
}
