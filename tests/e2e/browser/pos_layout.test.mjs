// The POS screen's layouts and keyboard: the narrow cart panel and bottom bar, Escape's
// order, F2 on an empty cart, and screenshots of both layouts in both themes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { openPos, tile, line, fillCustomer, transactions, SYMBOL } from '../lib/pos.mjs';

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

const NARROW = { width: 390, height: 844 };

test('narrow screens: bottom bar, sliding cart panel, Escape closes only the top layer', async () => {
  const pos = await openPos(app, { viewport: NARROW });
  const { page } = pos;
  try {
    const bar = page.locator('.pos-bottombar');
    const panel = page.locator('aside.pos-cart');
    assert.equal(await bar.locator('.pos-bottombar__qty').textContent(), 'Cart empty');
    assert.equal(await panel.isVisible(), false);

    await tile(page, 'Samosa').click();
    assert.equal(await bar.locator('.pos-bottombar__qty').textContent(), '1 item');
    await tile(page, 'Masala Tea').click();
    assert.equal(await bar.locator('.pos-bottombar__qty').textContent(), '2 items');
    assert.equal(await bar.locator('.pos-bottombar__badge').textContent(), '2');
    assert.equal(await bar.locator('.pos-bottombar__total').textContent(), `${SYMBOL}87.00`);

    await bar.getByRole('button', { name: 'View Cart' }).click();
    await panel.getByRole('heading', { name: 'Cart' }).waitFor();
    // The bottom bar gives way to the panel.
    assert.equal(await bar.count(), 0);
    assert.equal(await line(page, 'Samosa').count(), 1);

    await panel.getByRole('button', { name: 'Close cart' }).click();
    await panel.waitFor({ state: 'hidden' });
    assert.equal(await bar.count(), 1);

    // The quantity dialog over the open panel: Escape closes the dialog, then the panel.
    await bar.getByRole('button', { name: 'View Cart' }).click();
    await panel.getByRole('heading', { name: 'Cart' }).waitFor();
    await tile(page, 'Brownie').dispatchEvent('contextmenu');
    await page.getByLabel('Quantity to add').waitFor();
    await page.keyboard.press('Escape');
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal(await panel.isVisible(), true);
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'hidden' });
  } finally {
    await pos.close();
  }
});

test('the booking dialog closes on Escape before the panel; F2 with an empty cart does nothing', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await page.keyboard.press('F2');
    assert.equal(await page.getByRole('dialog').count(), 0);

    await tile(page, 'Samosa').click();
    await fillCustomer(page, { phone: '9000000003', name: 'Dev' });
    await page.getByRole('button', { name: 'Booking', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Save as Booking' });
    await dialog.waitFor();
    // The name is preset to the customer's and focused.
    assert.equal(await dialog.getByPlaceholder('e.g. Table 5, John Doe, Pending payment').inputValue(), 'Dev');
    assert.equal(await page.evaluate(() => document.activeElement?.placeholder), 'e.g. Table 5, John Doe, Pending payment');
    assert.match(await dialog.locator('.pos-booking__summary').innerText(), /^1 item · 1 unit · ₹12\.00$/);
    await page.keyboard.press('Escape');
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal(await line(page, 'Samosa').count(), 1);
    assert.deepEqual(await transactions(page), []);
  } finally {
    await pos.close();
  }
});

test('screenshots: wide and narrow, dark and light', async () => {
  for (const theme of ['dark', 'light']) {
    for (const [layout, viewport] of [['wide', { width: 1400, height: 860 }], ['narrow', NARROW]]) {
      const pos = await openPos(app, { viewport, theme });
      const { page } = pos;
      try {
        await tile(page, 'Masala Tea').click();
        await tile(page, 'Samosa').click({ button: 'right' });
        await page.getByLabel('Quantity to add').fill('3');
        await page.keyboard.press('Enter');
        await tile(page, 'Paneer Roll').click();
        await tile(page, 'Paneer Roll').click();
        await tile(page, 'Home Delivery').click();
        if (layout === 'narrow') {
          await page.screenshot({ path: artifactPath(`pos-${layout}-${theme}-catalogue.png`) });
          await page.getByRole('button', { name: 'View Cart' }).click();
          await page.waitForTimeout(350);
        }
        await fillCustomer(page, { phone: '9876543210', name: 'Ravi Kumar' });
        await page.getByLabel('Discount amount').fill('20');
        await page.getByLabel(`Amount received in ${SYMBOL}`).fill('500');
        await page.screenshot({ path: artifactPath(`pos-${layout}-${theme}.png`) });
      } finally {
        await pos.close();
      }
    }
  }
});
