// The browser build's facade answers the bill and checkout cases exactly as the native build
// does: both run core/testdata/pos/parity.json (natively in core/pos/parity_test.cpp).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openApp, loadCore } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';

const cases = JSON.parse(readFileSync(join(repoRoot, 'core/testdata/pos/parity.json'), 'utf8'));

let app;
before(async () => {
  app = await openApp();
  await loadCore(app.page, app.origin);
});
after(async () => { await app?.done(); });

test('the facade computes the bill and the amounts in words as the native build does', async () => {
  const answers = await app.page.evaluate(({ bills, words }) => {
    const call = (name, args) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args)));
    return {
      bills: bills.map((c) => call('computeBill', {
        lines: c.lines, tax: c.tax, discountValue: c.discountValue, discountMode: c.discountMode,
      })),
      words: words.map(([amount, currencyWord]) => call('amountInWords', { amount, currencyWord }).text),
    };
  }, cases);
  cases.bills.forEach((c, i) => assert.deepEqual(answers.bills[i], c.expected, c.name));
  cases.words.forEach(([amount, , text], i) => assert.equal(answers.words[i], text, String(amount)));
});

test('the facade records the checkout cases as the native build does', async () => {
  const outcomes = await app.page.evaluate((checkouts) => {
    const call = (name, args) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args)));
    return checkouts.map((c) => {
      for (const key of Object.keys(localStorage)) if (key.startsWith('qv_')) localStorage.removeItem(key);
      for (const [key, value] of Object.entries(c.records)) {
        call('writeRecord', { key, text: JSON.stringify(value) });
      }
      const outcome = call('completeSale', { cart: c.cart });
      return { outcome, products: call('getProducts', {}), sales: call('getTransactions', {}) };
    });
  }, cases.checkouts);
  cases.checkouts.forEach((c, i) => {
    const { outcome, products, sales } = outcomes[i];
    assert.equal(outcome.event, c.expected.event, c.name);
    if (c.expected.message !== undefined) assert.equal(outcome.message, c.expected.message, c.name);
    if (c.expected.sale) {
      for (const [field, value] of Object.entries(c.expected.sale)) {
        assert.deepEqual(outcome.sale[field], value, `${c.name}: ${field}`);
      }
      assert.match(outcome.sale.invoice_number, /^\d{8}-INV-0001$/, c.name);
      assert.equal(sales[0].id, outcome.sale.id, c.name);
    }
    for (const [id, quantity] of Object.entries(c.expected.stock ?? {})) {
      assert.equal(products.find((p) => p.id === id).current_qty, quantity, `${c.name}: stock of ${id}`);
    }
  });
});
