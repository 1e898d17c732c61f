// Faults at the counter that once recorded something other than what the cashier saw, or
// told "saved" of a sale that was not, and a stored list the books or the reports cannot
// read (which once left a blank page): each case here failed before its mend.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { openPos, tile, line, fillCustomer, sellAtCounter, transactions, CATALOGUE } from '../lib/pos.mjs';

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

test('F2 while a price or quantity is still being typed records the typed value', async () => {
  const pos = await openPos(app, { seed: { ...CATALOGUE, settings: { show_customer_details: false } } });
  const { page } = pos;
  try {
    await tile(page, 'Masala Tea').click();
    await tile(page, 'Samosa').click();

    // Typed and never confirmed: no Enter, no leaving the field, then F2.
    await line(page, 'Masala Tea').locator('.pos-line__price').click();
    await page.getByLabel('Custom price for Masala Tea').fill('99');
    await page.keyboard.press('F2');
    await page.getByRole('dialog', { name: 'Invoice Saved' }).waitFor();
    let [sale] = await transactions(page);
    assert.equal(sale.items.find((i) => i.name === 'Masala Tea').price, 99);
    assert.equal(sale.total, 99 + 12);
    await page.getByRole('button', { name: 'Skip (Print Later)' }).click();

    await tile(page, 'Samosa').click();
    await line(page, 'Samosa').locator('.pos-line__count').click();
    await page.getByLabel('Quantity of Samosa', { exact: true }).fill('4');
    await page.keyboard.press('F2');
    await page.waitForFunction(async () => {
      const list = JSON.parse(window.quovaneCore.call('getTransactions', '{}'));
      return list.length === 2;
    }, null, { timeout: 10000 });
    [sale] = await transactions(page);
    assert.equal(sale.items[0].quantity, 4);
    assert.equal(sale.total, 48);
  } finally {
    await pos.close();
  }
});

test('a JavaScript error inside a sale fails that sale and leaves later sales stored', async () => {
  const pos = await openPos(app);
  const { page, alerts } = pos;
  try {
    await tile(page, 'Masala Tea').click();
    await fillCustomer(page, { phone: '9876543210', name: 'Ravi' });
    // The storage engine throws a plain JavaScript error once, in the middle of the sale.
    await page.evaluate(() => {
      const original = Storage.prototype.getItem;
      let armed = true;
      Storage.prototype.getItem = function getItem(key) {
        if (armed && key === 'qv_pos_transactions') {
          armed = false;
          throw new TypeError('engine exploded');
        }
        return original.call(this, key);
      };
    });
    await page.keyboard.press('F2');
    await waitFor(() => alerts.length === 1, 'the refusal');
    assert.match(alerts[0], /could not be read|not saved/);
    assert.equal((await transactions(page)).length, 0);

    // The next sale is stored for real: it is there after the page is loaded afresh.
    await page.keyboard.press('F2');
    await page.getByRole('dialog', { name: 'Invoice Saved' }).waitFor();
    await page.reload();
    await page.waitForSelector('.pos-screen');
    const stored = await transactions(page);
    assert.equal(stored.length, 1);
    assert.equal(stored[0].items[0].name, 'Masala Tea');
  } finally {
    await pos.close();
  }
});

async function waitFor(test, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await test())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

test('a stored list that cannot be read is said on the Accounts section and the Reports page, and Try Again reads it', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await sellAtCounter(page, ['Masala Tea']);
    // Reads of one stored list fail until the test says otherwise.
    const failReads = (key) => page.evaluate((failing) => {
      const original = window.__qvGetItem ?? Storage.prototype.getItem;
      window.__qvGetItem = original;
      Storage.prototype.getItem = function getItem(k) {
        if (k === failing) throw new DOMException('disk I/O error', 'UnknownError');
        return original.call(this, k);
      };
    }, key);
    const readAgain = () => page.evaluate(() => { Storage.prototype.getItem = window.__qvGetItem; });
    const failure = page.getByTestId('section-error');
    const reason = /The stored records could not be read \(UnknownError: disk I\/O error\)\. Nothing was changed/;

    // An Accounts section says why instead of going blank; the side panel still works.
    await page.goto(`${app.origin}/accounts/`);
    await page.getByTestId('accounts-area').waitFor();
    await failReads('qv_acc_vouchers');
    await page.locator('.acc-panel').getByRole('button', { name: 'Trial Balance', exact: true }).click();
    await assert.doesNotReject(failure.filter({ hasText: 'This section could not be shown' }).waitFor());
    assert.match(await failure.innerText(), reason);
    await page.screenshot({ path: artifactPath('accounts-section-read-error.png') });
    await readAgain();
    await failure.getByRole('button', { name: 'Try Again' }).click();
    await assert.doesNotReject(page.getByTestId('trial-balance-totals').waitFor());

    // The Reports page: a refresh that cannot read the sales says so, never the old figures.
    await page.goto(`${app.origin}/reports/`);
    await page.getByTestId('reports-overview').waitFor();
    await failReads('qv_pos_transactions');
    await page.getByRole('button', { name: 'Refresh report data' }).click();
    await assert.doesNotReject(failure.waitFor());
    assert.match(await failure.innerText(), reason);
    assert.equal(await page.getByTestId('reports-overview').count(), 0);
    await readAgain();
    await failure.getByRole('button', { name: 'Try Again' }).click();
    await assert.doesNotReject(page.getByTestId('reports-overview').waitFor());
  } finally {
    await pos.close();
  }
});
