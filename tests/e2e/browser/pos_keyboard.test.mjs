// The counter without a mouse: a whole sale by keyboard with the focus checked at each step,
// F2 while the history is open, the booking dialog's replace-on-type and Enter, and the
// smallest window (1024 × 680) with the customer section open and an invoice being edited;
// a dialog that has the focus the moment it is on screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { openPos, tile, line, fillCustomer, transactions, bookings } from '../lib/pos.mjs';

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

/** The focused element: its accessible label (or text) and whether it is inside a dialog. */
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return {
    label: el?.getAttribute('aria-label') || el?.textContent?.trim() || el?.tagName,
    tag: el?.tagName,
    dialog: el?.closest('[role="dialog"]')?.getAttribute('aria-label') ?? el?.closest('[role="dialog"]')?.textContent?.slice(0, 30) ?? null,
    inCart: el?.closest('.pos-cart') !== null,
  };
});

/** Waits until the focus is inside the open dialog named `name` (it moves there once painted). */
const focusIn = (page, name) => page.waitForFunction(
  (n) => document.activeElement?.closest('[role="dialog"]')?.getAttribute('aria-label') === n, name);

/** Waits until the focused element's accessible label is `label` (focus moves once painted). */
const focusOn = (page, label) => page.waitForFunction((l) => document.activeElement?.getAttribute('aria-label') === l, label);

/** Presses Tab (or Shift+Tab) until the focused element's label matches, as a cashier would. */
async function tabTo(page, pattern, { back = false, most = 60 } = {}) {
  for (let i = 0; i < most; i++) {
    if (pattern.test((await focused(page)).label)) return;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  assert.fail(`Tab never reached ${pattern}; focus is on ${JSON.stringify(await focused(page))}`);
}

test('a whole sale by keyboard alone, the focus followed at each step', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    // The search has focus when the screen opens.
    assert.match((await focused(page)).label, /^Search products and services/);
    await page.keyboard.type('samosa');
    await page.locator('.pos-section[data-section="service"] .pos-count', { hasText: '0 / 1' }).waitFor();
    await tabTo(page, /^Add Samosa to cart/);
    await page.keyboard.press('Enter');
    assert.equal(await line(page, 'Samosa').locator('.pos-line__count').textContent(), '1');
    assert.match((await focused(page)).label, /^Add Samosa to cart/);

    // Quantity by its button: Enter edits, Enter applies, focus comes back to the button.
    await tabTo(page, /^Quantity of Samosa: 1$/);
    await page.keyboard.press('Enter');
    await focusOn(page, 'Quantity of Samosa');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('3');
    await page.keyboard.press('Enter');
    await focusOn(page, 'Quantity of Samosa: 3');
    // Escape ends an edit without a change and leaves the focus in the cart too.
    await page.keyboard.press('Enter');
    await focusOn(page, 'Quantity of Samosa');
    await page.keyboard.type('9');
    await page.keyboard.press('Escape');
    await focusOn(page, 'Quantity of Samosa: 3');
    assert.deepEqual(await focused(page), { label: 'Quantity of Samosa: 3', tag: 'BUTTON', dialog: null, inCart: true });

    // The delivery date is typed the shop's way, DD/MM/YYYY.
    await tabTo(page, /^Delivery date$/);
    await page.keyboard.type('05/01/2027');

    // The customer: open the section from its header, then type into its fields.
    await tabTo(page, /^Customer/, { back: true });
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.type), 'tel');
    await page.keyboard.type('9876543210');
    await page.keyboard.press('Tab');
    await page.keyboard.type('Ravi');

    // F2 records the sale; the confirmation takes the focus and keeps Tab inside.
    await page.keyboard.press('F2');
    const confirm = page.getByRole('dialog', { name: 'Invoice Saved' });
    await confirm.waitFor();
    await focusIn(page, 'Invoice Saved');
    assert.deepEqual(await focused(page), { label: 'Preview & Print', tag: 'BUTTON', dialog: 'Invoice Saved', inCart: false });
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Tab');
      assert.equal((await focused(page)).dialog, 'Invoice Saved');
    }
    await tabTo(page, /^Preview & Print$/);
    await page.keyboard.press('Enter');

    // The preview opens on "Print Now"; Tab stays in it; its close button is reached backwards.
    const preview = page.locator('.qv-print');
    await preview.waitFor();
    const title = await preview.getAttribute('aria-label');
    await focusIn(page, title);
    assert.deepEqual(await focused(page), { label: 'Print Now', tag: 'BUTTON', dialog: title, inCart: false });
    await page.keyboard.press('Tab');
    assert.equal((await focused(page)).dialog, title, 'Tab past the last button wraps inside the preview');
    await tabTo(page, /^Close \(Print Later\)$/, { back: true });
    await page.keyboard.press('Enter');
    await preview.waitFor({ state: 'detached' });
    // Back in the cart, which the sale emptied (the customer fields closed with it).
    assert.deepEqual(await focused(page), {
      label: 'Cart is emptyClick any product or service to add it', tag: 'DIV', dialog: null, inCart: true,
    });

    const [sale] = await transactions(page);
    assert.equal(sale.items[0].quantity, 3);
    assert.deepEqual(sale.customer, { name: 'Ravi', phone: '9876543210', address: '' });
    assert.equal(sale.delivery_date, '2027-01-05');
    await page.screenshot({ path: artifactPath('pos-keyboard-sale.png') });
  } finally {
    await pos.close();
  }
});

test('F2 with the history open records nothing; after closing it the confirmation comes to the front', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await tile(page, 'Samosa').click();
    await fillCustomer(page, { phone: '9876543210', name: 'Ravi' });
    const historyButton = page.getByRole('button', { name: /^History/ });
    await historyButton.focus();
    await page.keyboard.press('Enter');
    const history = page.getByRole('dialog', { name: 'Transaction History' });
    await history.waitFor();
    await focusIn(page, 'Transaction History');

    await page.keyboard.press('F2');
    // Give a sale that would be recorded every chance to show itself.
    await page.evaluate(() => new Promise((ok) => setTimeout(ok, 300)));
    assert.equal((await transactions(page)).length, 0);
    assert.equal(await page.getByRole('dialog', { name: 'Invoice Saved' }).count(), 0);
    assert.equal(await line(page, 'Samosa').count(), 1, 'the cart is kept');

    // Tab stays inside the history; Escape closes it and gives the focus back to its button.
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press('Tab');
      assert.equal((await focused(page)).dialog, 'Transaction History');
    }
    await page.keyboard.press('Escape');
    await history.waitFor({ state: 'detached' });
    assert.match((await focused(page)).label, /^History \(0\)/);

    await page.keyboard.press('F2');
    const confirm = page.getByRole('dialog', { name: 'Invoice Saved' });
    await confirm.waitFor();
    assert.equal((await transactions(page)).length, 1);
    // Its buttons are the topmost thing where they are drawn.
    const onTop = await page.getByRole('button', { name: 'Preview & Print' }).evaluate((button) => {
      const r = button.getBoundingClientRect();
      return button.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
    });
    assert.equal(onTop, true);
  } finally {
    await pos.close();
  }
});

test('the booking dialog: the preset name is selected, typing replaces it, Enter saves', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await tile(page, 'Masala Tea').click();
    await fillCustomer(page, { phone: '9876543210', name: 'Ravi' });
    const bookingButton = page.getByRole('button', { name: 'Booking', exact: true });
    await bookingButton.click();
    const dialog = page.getByRole('dialog', { name: 'Save as Booking' });
    await dialog.waitFor();
    const name = dialog.getByPlaceholder('e.g. Table 5, John Doe, Pending payment');
    const selection = await name.evaluate((el) => ({
      focused: el === document.activeElement, start: el.selectionStart, end: el.selectionEnd, length: el.value.length,
    }));
    assert.ok(selection.length > 0, 'the name is preset');
    assert.deepEqual(selection, { focused: true, start: 0, end: selection.length, length: selection.length });

    await page.keyboard.type('Table 5');
    assert.equal(await name.inputValue(), 'Table 5');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    const [booking] = await bookings(page);
    assert.equal(booking.name, 'Table 5');
    assert.equal(booking.items[0].name, 'Masala Tea');
    assert.equal(await bookingButton.evaluate((el) => el === document.activeElement), true, 'focus back on Booking');
  } finally {
    await pos.close();
  }
});

test('1024 × 680: customer section open, an invoice being edited, three cart lines in view', async () => {
  const pos = await openPos(app, { viewport: { width: 1024, height: 680 } });
  const { page } = pos;
  try {
    for (const name of ['Samosa', 'Masala Tea', 'Paneer Roll', 'Brownie']) await tile(page, name).click();
    await fillCustomer(page, { phone: '9876543210', name: 'Ravi', address: '14 MG Road' });
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
    const [sale] = await transactions(page);

    await page.getByRole('button', { name: /^History/ }).click();
    await page.locator('.qv-card').first().click();
    await page.getByRole('button', { name: 'Edit' }).click();
    const banner = page.locator('.pos-banner');
    await banner.waitFor();
    await page.locator('.pos-customer.is-open').waitFor();
    await page.screenshot({ path: artifactPath('pos-1024x680-editing.png') });

    // The whole invoice number is shown, not cut short.
    const shown = await banner.locator('span').evaluate((el) => ({
      text: el.textContent, cut: el.scrollWidth > el.clientWidth || el.scrollHeight > el.clientHeight,
    }));
    assert.equal(shown.text, `Editing invoice: ${sale.invoice_number}`);
    assert.equal(shown.cut, false);

    // Three lines wholly inside the cart's scrolling area and the window, with nothing scrolled.
    const visible = await page.locator('.pos-cart__scroll').evaluate((scroll) => {
      const area = scroll.getBoundingClientRect();
      return [...scroll.querySelectorAll('.pos-line')].filter((el) => {
        const r = el.getBoundingClientRect();
        return r.top >= area.top && r.bottom <= area.bottom && r.bottom <= window.innerHeight;
      }).length;
    });
    assert.ok(visible >= 3, `${visible} cart lines in view`);
    // The checkout button stays in view too.
    assert.equal(await page.getByRole('button', { name: /Update Invoice/ }).isVisible(), true);
    const button = await page.getByRole('button', { name: /Update Invoice/ }).boundingBox();
    assert.ok(button.y + button.height <= 680);
  } finally {
    await pos.close();
  }
});

test('a dialog has the focus in the same moment it is on screen, so typing at once lands in it', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    // Opened and looked at without letting a frame or a timer run in between: a dialog that
    // took the focus only on its next frame would leave it, for now, on the button behind.
    const seen = await page.evaluate(async () => {
      const open = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Close Day');
      open.click();
      for (let i = 0; i < 20 && !document.querySelector('[data-testid="day-close-dialog"]'); i++) await null;
      const dialog = document.querySelector('[data-testid="day-close-dialog"]');
      return { shown: dialog !== null, focusInside: dialog?.contains(document.activeElement) ?? false };
    });
    assert.deepEqual(seen, { shown: true, focusInside: true });
    // Typed at once, the float lands in its field (the first one) and stays there.
    await page.keyboard.type('500');
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 150))));
    await page.keyboard.type('.5');
    assert.equal(await page.getByTestId('day-close-dialog').getByLabel('Opening float').inputValue(), '500.5');
    assert.deepEqual(pos.errors, []);
  } finally {
    await pos.close();
  }
});
