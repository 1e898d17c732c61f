// The POS screen with stored records: a booking saved, read back after a reload and billed;
// a recorded sale opened from the history, edited and stored again; Escape over the history.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from '../lib/browser.mjs';
import {
  openPos, posReady, tile, line, fillCustomer, transactions, bookings, products, SYMBOL,
} from '../lib/pos.mjs';

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

const stockOf = async (page, name) => (await products(page)).find((p) => p.name === name).current_qty;

test('a booking is saved, read back after a reload, and billed as a new invoice', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await tile(page, 'Samosa').click({ button: 'right' });
    await page.getByLabel('Quantity to add').fill('4');
    await page.keyboard.press('Enter');
    await tile(page, 'Home Delivery').click();
    await page.getByLabel('Discount amount').fill('8');
    await fillCustomer(page, { phone: '9123456780', name: 'Asha', address: 'Lake View' });
    await page.getByRole('button', { name: 'Booking', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Save as Booking' });
    await dialog.getByPlaceholder('e.g. Table 5, John Doe, Pending payment').fill('Table 5');
    await dialog.getByPlaceholder('e.g. Waiting for cash, will pay later').fill('Pay on pickup');
    await dialog.getByRole('button', { name: 'Save', exact: true }).click();
    await assert.doesNotReject(page.getByRole('button', { name: 'Bookings (1)' }).waitFor());
    // The cart keeps its content and shows the booking as loaded.
    assert.equal(await page.locator('.pos-banner').innerText(), 'Editing booking: Table 5');

    // Saving again from the same cart updates that booking.
    await page.getByRole('button', { name: 'Booking', exact: true }).click();
    const update = page.getByRole('dialog', { name: 'Update Booking' });
    assert.equal(await update.getByPlaceholder('e.g. Table 5, John Doe, Pending payment').inputValue(), 'Table 5');
    await update.getByRole('button', { name: 'Update', exact: true }).click();
    const [saved, ...others] = await bookings(page);
    assert.equal(others.length, 0);
    assert.equal(saved.name, 'Table 5');
    assert.equal(saved.notes, 'Pay on pickup');
    assert.equal(saved.discount_amount, 8);
    assert.match(saved.booking_number, /^BKG-/);

    // A reload empties the cart; the booking comes back from storage.
    await page.reload();
    await posReady(page);
    assert.equal(await page.locator('.pos-line').count(), 0);
    await page.getByRole('button', { name: 'Bookings (1)' }).click();
    await page.getByRole('dialog', { name: 'Saved Bookings' }).getByText('Table 5').click();
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal(await line(page, 'Samosa').locator('.pos-line__count').textContent(), '4');
    assert.equal(await page.getByLabel('Name *').inputValue(), 'Asha');
    assert.match(await page.locator('.pos-totals').innerText(), /Total\s+₹70\.00/);

    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
    const [sale] = await transactions(page);
    assert.equal(sale.total, 70);
    assert.equal(sale.discount_amount, 8);
    assert.doesNotMatch(sale.invoice_number, /^BKG-/);
    assert.deepEqual(await bookings(page), []);
    await assert.doesNotReject(page.getByRole('button', { name: 'Bookings (0)' }).waitFor());
    assert.equal(await page.locator('.pos-banner').count(), 0);
  } finally {
    await pos.close();
  }
});

test('editing a recorded sale returns its stock, keeps its number and stores the change', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await tile(page, 'Samosa').click({ button: 'right' });
    await page.getByLabel('Quantity to add').fill('3');
    await page.keyboard.press('Enter');
    await fillCustomer(page, { phone: '9000000004', name: 'Nila' });
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
    const [first] = await transactions(page);
    assert.equal(await stockOf(page, 'Samosa'), 17);

    await page.getByRole('button', { name: 'History (1)' }).click();
    const history = page.getByRole('dialog', { name: /history/i });
    await history.getByText(first.invoice_number).first().click();
    await page.getByRole('button', { name: /^Edit/ }).click();
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal(await page.locator('.pos-banner').innerText(), `Editing invoice: ${first.invoice_number}`);
    assert.equal(await page.getByRole('button', { name: 'Booking', exact: true }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: 'Booking', exact: true }).getAttribute('title'), 'Finish the invoice edit first');

    await page.getByLabel('Decrease quantity of Samosa').click();
    await page.getByLabel('Decrease quantity of Samosa').click();
    await page.getByRole('button', { name: /Update Invoice/ }).click();
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();

    const all = await transactions(page);
    assert.equal(all.length, 1);
    const [edited] = all;
    assert.equal(edited.id, first.id);
    assert.equal(edited.invoice_number, first.invoice_number);
    assert.equal(edited.created_at, first.created_at);
    assert.equal(edited.items[0].quantity, 1);
    assert.equal(edited.total, 12);
    assert.ok(edited.edited_at);
    // 20 − 3, then the 3 returned and 1 taken.
    assert.equal(await stockOf(page, 'Samosa'), 19);
  } finally {
    await pos.close();
  }
});

test('Escape with the quantity dialog over the open history closes only the dialog', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await page.getByRole('button', { name: 'History (0)' }).click();
    const history = page.getByRole('dialog', { name: /history/i });
    await history.waitFor();
    // The tile lies under the history's overlay; the right-click reaches it directly.
    await tile(page, 'Samosa').dispatchEvent('contextmenu');
    await page.getByLabel('Quantity to add').waitFor();
    await page.keyboard.press('Escape');
    assert.equal(await page.getByLabel('Quantity to add').count(), 0);
    assert.equal(await history.isVisible(), true);
    await page.keyboard.press('Escape');
    await history.waitFor({ state: 'detached' });
  } finally {
    await pos.close();
  }
});
