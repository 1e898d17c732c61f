// The POS screen billing end to end: what the cashier does, and what the store then holds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from '../lib/browser.mjs';
import {
  openPos, tile, line, fillCustomer, transactions, bookings, products, SYMBOL,
} from '../lib/pos.mjs';

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

const productByName = async (page, name) => (await products(page)).find((p) => p.name === name);

test('a cash sale with change: clicks, right-click quantity, custom price, % discount, F2', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    // 2 × Masala Tea by clicks, then a custom price of 80 (the catalogue says 75).
    await tile(page, 'Masala Tea').click();
    await tile(page, 'Masala Tea').click();
    await line(page, 'Masala Tea').locator('.pos-line__price').click();
    await page.getByLabel('Custom price for Masala Tea').fill('80');
    await page.keyboard.press('Enter');
    assert.equal(await line(page, 'Masala Tea').locator('.pos-line__price').textContent(), `${SYMBOL}80.00 *`);

    // 3 × Samosa through the quantity dialog.
    await tile(page, 'Samosa').click({ button: 'right' });
    const qty = page.getByLabel('Quantity to add');
    await assert.doesNotReject(qty.waitFor());
    assert.equal(await qty.inputValue(), '1');
    await qty.fill('3');
    await page.getByRole('button', { name: 'Add to Cart' }).click();
    assert.equal(await line(page, 'Samosa').locator('.pos-line__count').textContent(), '3');

    // 10 % off with a reason; 196.00 − 19.60 = 176.40; 200 received gives 23.60 change.
    await page.locator('.pos-switch button', { hasText: '%' }).click();
    await page.getByLabel('Discount amount').fill('10');
    await page.getByPlaceholder('Reason for discount (optional)').fill('Regular');
    await page.getByLabel(`Amount received in ${SYMBOL}`).fill('200');
    const totals = await page.locator('.pos-totals').innerText();
    assert.match(totals, /Subtotal \(5 items\)\s+₹196\.00/);
    assert.match(totals, /Discount \(Regular\)\s+-₹19\.60/);
    assert.match(totals, /Total\s+₹176\.40/);
    assert.equal(await page.locator('.pos-change').textContent(), `Change: ${SYMBOL}23.60`);

    await fillCustomer(page, { phone: '9876543210', name: 'Ravi', address: 'MG Road' });
    await page.keyboard.press('F2');
    await page.getByRole('dialog', { name: 'Invoice Saved' }).waitFor();
    const [sale] = await transactions(page);
    // Saved, not printed: the notice says only what happened.
    await assert.doesNotReject(page.locator('.pos-notice', { hasText: `Invoice ${sale.invoice_number} saved` }).waitFor());
    assert.equal((await page.locator('.pos-notice').textContent()).trim(), `Invoice ${sale.invoice_number} saved`);

    assert.equal(sale.subtotal, 176.4);
    assert.equal(sale.discount_amount, 19.6);
    assert.equal(sale.discount_reason, 'Regular');
    assert.equal(sale.total, 176.4);
    assert.equal(sale.received, 200);
    assert.equal(sale.balance, -23.6);
    assert.equal(sale.payment_mode, 'Cash');
    assert.equal(sale.pay_later, false);
    assert.equal(sale.total_qty, 5);
    assert.deepEqual(sale.customer, { name: 'Ravi', phone: '9876543210', address: 'MG Road' });
    const tea = sale.items.find((i) => i.name === 'Masala Tea');
    assert.equal(tea.price, 80);
    assert.equal(tea.price_overridden, true);
    assert.equal(tea.kind, 'product');
    const samosa = sale.items.find((i) => i.name === 'Samosa');
    assert.equal(samosa.quantity, 3);
    assert.equal(samosa.cost_at_sale, 5);
    assert.equal((await productByName(page, 'Samosa')).current_qty, 17);

    // The cart is fresh again, the history counts the sale.
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
    await assert.doesNotReject(page.getByText('Cart is empty').waitFor());
    await assert.doesNotReject(page.getByRole('button', { name: 'History (1)' }).waitFor());
    assert.deepEqual(pos.errors, []);
  } finally {
    await pos.close();
  }
});

test('checkout and booking ask for the missing customer details', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await tile(page, 'Masala Tea').click();
    const cases = [
      { phone: '', name: '', sale: 'Phone and name are required.', booking: 'Phone and name are required to save a booking.' },
      { phone: '98765', name: '', sale: 'Name is required.', booking: 'Name is required to save a booking.' },
      { phone: '', name: 'Asha', sale: 'Phone is required.', booking: 'Phone is required to save a booking.' },
    ];
    for (const c of cases) {
      await fillCustomer(page, { phone: c.phone, name: c.name });
      // Collapse the section: the message opens it again.
      await page.locator('.pos-customer__head').click();
      await page.getByRole('button', { name: /Save & Print/ }).click();
      assert.equal(await page.locator('.pos-message').innerText(), c.sale, JSON.stringify(c));
      await page.getByRole('button', { name: 'Booking', exact: true }).click();
      assert.equal(await page.locator('.pos-message').innerText(), c.booking, JSON.stringify(c));
      assert.equal(await page.getByRole('dialog').count(), 0);
    }
    // Empty fields carry the error border while the message shows; typing clears the message.
    assert.equal(await page.getByLabel('Phone *').getAttribute('class'), 'has-error');
    await page.getByLabel('Phone *').fill('9');
    assert.equal(await page.locator('.pos-message').count(), 0);
    assert.deepEqual(await transactions(page), []);
  } finally {
    await pos.close();
  }
});

test('pay later and UPI part payment record what is owed', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    // Pay later: 2 × 75 = 150 owed, nothing received.
    await tile(page, 'Masala Tea').click();
    await tile(page, 'Masala Tea').click();
    await page.getByRole('button', { name: 'Later' }).click();
    assert.equal(await page.locator('.pos-unpaid').innerText(), `Unpaid · ${SYMBOL}150.00 owed by customer`);
    await fillCustomer(page, { phone: '9000000001', name: 'Kiran' });
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
    let [sale] = await transactions(page);
    assert.equal(sale.payment_mode, 'Pay Later');
    assert.equal(sale.pay_later, true);
    assert.equal(sale.received, 0);
    assert.equal(sale.balance, 150);

    // UPI part payment: 6 × 75 + 2 × 30 (a service) = 510, 200 received, 310 due.
    await tile(page, 'Masala Tea').click({ button: 'right' });
    await page.getByLabel('Quantity to add').fill('6');
    await page.keyboard.press('Enter');
    await tile(page, 'Home Delivery').click();
    await tile(page, 'Home Delivery').click();
    await page.getByRole('button', { name: 'UPI' }).click();
    await page.getByLabel(`Amount received in ${SYMBOL}`).fill('200');
    assert.equal(await page.locator('.pos-change').textContent(), `Due: ${SYMBOL}310.00`);
    await fillCustomer(page, { phone: '9000000002', name: 'Meera' });
    await page.getByRole('button', { name: /Save & Print/ }).click();
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
    [sale] = await transactions(page);
    assert.equal(sale.payment_mode, 'UPI');
    assert.equal(sale.total, 510);
    assert.equal(sale.received, 200);
    assert.equal(sale.balance, 310);
    assert.equal(sale.items.find((i) => i.name === 'Home Delivery').kind, 'service');
  } finally {
    await pos.close();
  }
});

test('stock limits: a tile turns OUT and disabled, the dialog alerts, half a unit is not out', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    const roll = tile(page, 'Paneer Roll');
    assert.equal(await roll.locator('.pos-badge').textContent(), '2 left');
    assert.equal(await roll.getAttribute('aria-label'), `Add Paneer Roll to cart, ${SYMBOL}90.00`);
    assert.equal(await roll.getAttribute('title'), 'Click to add · Right-click for custom qty');
    await roll.click();
    await roll.click();
    assert.equal(await roll.locator('.pos-badge').textContent(), 'OUT');
    assert.equal(await roll.isDisabled(), true);
    assert.equal(await roll.getAttribute('aria-label'), 'Paneer Roll — out of stock');
    assert.equal(await roll.getAttribute('title'), 'Out of stock');
    await roll.click({ force: true });
    assert.equal(await line(page, 'Paneer Roll').locator('.pos-line__count').textContent(), '2');

    // The cart's quantity field has no stock test.
    await line(page, 'Paneer Roll').locator('.pos-line__count').click();
    await page.getByLabel('Quantity of Paneer Roll', { exact: true }).fill('5');
    await page.keyboard.press('Enter');
    assert.equal(await line(page, 'Paneer Roll').locator('.pos-line__count').textContent(), '5');

    // Low stock shows in the warning colour; 0.5 on hand is not out, a click adds nothing,
    // the dialog accepts 0.5 and refuses more with the alert.
    assert.match(await tile(page, 'Brownie').locator('.pos-badge').getAttribute('class'), /pos-badge--low/);
    const lassi = tile(page, 'Lassi');
    assert.equal(await lassi.isDisabled(), false);
    await lassi.click();
    assert.equal(await line(page, 'Lassi').count(), 0);
    await lassi.click({ button: 'right' });
    await page.getByLabel('Quantity to add').fill('3');
    await page.getByRole('button', { name: 'Add to Cart' }).click();
    assert.deepEqual(pos.alerts, ['Only 0.5 left in stock.']);
    assert.equal(await page.getByRole('dialog').count(), 1);
    await page.getByLabel('Quantity to add').fill('0.5');
    await page.getByRole('button', { name: 'Add to Cart' }).click();
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal(await line(page, 'Lassi').locator('.pos-line__count').textContent(), '0.5');
    // "−" on 0.5 removes the line.
    await page.getByLabel('Decrease quantity of Lassi').click();
    assert.equal(await line(page, 'Lassi').count(), 0);
  } finally {
    await pos.close();
  }
});

test('search, phone digits and suggestions', async () => {
  const pos = await openPos(app, {
    seed: {
      ...(await import('../lib/pos.mjs')).CATALOGUE,
      customers: [{ name: 'Ravi Kumar', phone: '9876543210', address: 'MG Road' }],
    },
  });
  const { page } = pos;
  try {
    await page.getByPlaceholder('Search by name or SKU...').fill('sam');
    await page.waitForFunction(() => document.querySelectorAll('.pos-catalogue [data-item]').length === 1);
    assert.match(await page.locator('.pos-section[data-section="product"] .pos-count').textContent(), /^1 \/ 5$/);
    assert.equal(await page.locator('.pos-section[data-section="service"] .pos-section__empty').textContent(), 'No services match search');

    await page.locator('.pos-customer__head').click();
    const phone = page.getByLabel('Phone *');
    await phone.pressSequentially('abc');
    assert.equal(await phone.inputValue(), '');
    await phone.fill('');
    await page.evaluate(() => {
      const input = document.querySelector('.pos-customer input[type="tel"]');
      input.value = '+91 98765-43210';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.equal(await phone.inputValue(), '9198765432');

    await phone.fill('98765');
    const suggestion = page.locator('.pos-suggestions button', { hasText: 'Ravi Kumar' });
    await suggestion.click();
    assert.equal(await page.getByLabel('Name *').inputValue(), 'Ravi Kumar');
    assert.equal(await page.getByLabel('Address (optional)').inputValue(), 'MG Road');
    assert.equal(await phone.inputValue(), '9876543210');
    assert.equal(await page.locator('.pos-suggestions').count(), 0);
    assert.equal(await page.locator('.pos-customer__summary').textContent(), '9876543210 · Ravi Kumar');
  } finally {
    await pos.close();
  }
});

test('tax row, manual invoice number, and checkout with the customer section hidden', async () => {
  const pos = await openPos(app, {
    seed: {
      products: [
        { name: 'Thali', sku: 'T1', price: 100, icon: '🍛', description: '' },
        { name: 'Water', sku: 'W1', price: 20, icon: '💧', description: '', tax_rate: 5 },
      ],
      tax: { enabled: true, rate: 18, label: 'GST', inclusive: false },
      invoiceConfig: { allow_manual: true },
      settings: { show_customer_details: false },
    },
  });
  const { page } = pos;
  try {
    assert.equal(await page.locator('.pos-customer').count(), 0);
    await tile(page, 'Thali').click();
    assert.match(await page.locator('.pos-totals').innerText(), /GST \(18%\)\s+₹18\.00/);
    await tile(page, 'Water').click();
    assert.match(await page.locator('.pos-totals').innerText(), /GST \(mixed\)\s+₹19\.00\s+Total\s+₹139\.00/);

    const number = page.locator('#pos-invoice-number');
    assert.match(await number.getAttribute('placeholder'), /-INV-0001$/);
    await number.fill('  MAN-7 ');
    await page.keyboard.press('F2');
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
    const [sale] = await transactions(page);
    assert.equal(sale.invoice_number, 'MAN-7');
    assert.equal(sale.tax_amount, 19);
    assert.deepEqual(sale.customer, { name: '', phone: '', address: '' });
    // No serial was taken: the next number is still the first of the day.
    assert.match(await number.getAttribute('placeholder'), /-INV-0001$/);
  } finally {
    await pos.close();
  }
});

test('a sale the storage cannot keep is reported, never shown as saved, and the cart stays', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await tile(page, 'Masala Tea').click();
    await fillCustomer(page, { phone: '9000000005', name: 'Full' });
    // Fill the origin's local storage to the brim with someone else's data. Internal
    // snapshots (the one taken when the page reloaded) would be evicted to make room for the
    // sale, so they go first: then nothing can make room.
    await page.evaluate(() => {
      Object.keys(localStorage).filter((k) => k.startsWith('qv_backup_')).forEach((k) => localStorage.removeItem(k));
      let chunk = 'x'.repeat(1 << 20);
      for (let i = 0; chunk.length > 0; i++) {
        try { localStorage.setItem(`filler-${i}`, chunk); } catch { chunk = chunk.slice(chunk.length / 2 | 0 || chunk.length); i--; }
      }
    });
    await page.keyboard.press('F2');
    await page.waitForFunction(() => !document.querySelector('.pos-checkout')?.disabled);
    assert.equal(await page.getByRole('dialog', { name: 'Invoice Saved' }).count(), 0);
    assert.equal(await page.locator('.pos-notice').count(), 0);
    assert.equal(pos.alerts.length, 1);
    assert.match(pos.alerts[0], /not saved/);
    assert.equal(await line(page, 'Masala Tea').count(), 1);
    await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('filler-')).forEach((k) => localStorage.removeItem(k)));
    assert.deepEqual(await transactions(page), []);
  } finally {
    await pos.close();
  }
});
