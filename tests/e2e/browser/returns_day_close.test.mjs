// Taking goods back and closing the day at the counter: a return from the sale detail with
// its printed credit note, the stock and the book following; a Z close 10.00 short posted to
// the Cash Over / Short ledger.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { openPos, core, tile, sellAtCounter, transactions, products, SYMBOL } from '../lib/pos.mjs';

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

const stockOf = async (page, name) => (await products(page)).find((p) => p.name === name).current_qty;
/** Net debit of a ledger over the whole book. */
async function balance(page, ledgerId) {
  let sum = 0;
  for (const v of await core(page, 'getVouchers')) {
    for (const e of v.entries) if (e.ledger_id === ledgerId) sum += e.type === 'debit' ? e.amount : -e.amount;
  }
  return Math.round(sum * 100) / 100;
}

/** The rows of a ledger's statement in the Accounts area. */
async function ledgerRows(page, ledger) {
  await page.goto(`${app.origin}/accounts/`);
  await page.getByTestId('accounts-area').waitFor();
  await page.locator('.acc-panel').getByRole('button', { name: 'Ledger Statement', exact: true }).click();
  await page.getByTestId('statement-computing').waitFor({ state: 'detached' });
  await page.getByLabel('Ledger', { exact: true }).selectOption({ label: ledger });
  // The statement is computed after the choice: until its summary names the ledger, the table
  // (and the computing notice, not yet shown) may still be the first ledger's.
  await page.getByTestId('ledger-summary').locator('strong', { hasText: ledger }).first().waitFor();
  return page.getByTestId('statement-ledger-stmt').getByTestId('ledger-table').locator('tbody tr').allInnerTexts();
}

test('return one of two items for cash: credit note printed, stock and ledger move', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await sellAtCounter(page, ['Samosa', 'Samosa', 'Masala Tea']);  // 2 × 12 + 75 = 99.00 cash
    const [sale] = await transactions(page);
    assert.equal(await stockOf(page, 'Samosa'), 18);
    const cashBefore = await balance(page, 'led-cash');

    await page.getByRole('button', { name: /^History/ }).click();
    await page.locator('.qv-card', { hasText: sale.invoice_number }).click();
    await page.getByRole('button', { name: 'Return Items' }).click();
    const dialog = page.getByTestId('return-dialog');
    await dialog.waitFor();

    // More than was sold is refused with the reason; nothing is stored.
    await dialog.getByLabel('Quantity of Samosa to return').fill('3');
    await dialog.getByRole('button', { name: 'Confirm Return' }).click();
    await assert.doesNotReject(dialog.getByRole('alert').filter({ hasText: 'Only 2 of Samosa can still be returned.' }).waitFor());
    assert.deepEqual((await core(page, 'saleCreditNotes', { saleId: sale.id })).notes, []);

    await dialog.getByLabel('Quantity of Samosa to return').fill('1');
    await dialog.getByLabel('Cash').check();
    await dialog.getByLabel('Reason').fill('Cold');
    await page.screenshot({ path: artifactPath('return-dialog.png') });
    await dialog.getByRole('button', { name: 'Confirm Return' }).click();

    // The credit note's preview opens over the history; on every paper it cites the invoice.
    const [note] = (await core(page, 'saleCreditNotes', { saleId: sale.id })).notes;
    assert.match(note.number, /^CN-\d{8}-0001$/);
    const preview = page.getByRole('dialog', { name: `Credit Note — ${note.number}` });
    await preview.waitFor();
    const frame = page.frameLocator('.qv-print__frame');
    for (const paper of ['thermal', 'A5', 'A4']) {
      await preview.locator(`[data-paper="${paper}"]`).click();
      await frame.locator('body').waitFor();
      const text = await frame.locator('body').innerText();
      assert.match(text, /CREDIT NOTE/, paper);
      assert.ok(text.includes(sale.invoice_number), `${paper} cites the invoice`);
      assert.ok(text.includes(sale.date), `${paper} cites the invoice date`);
      assert.ok(text.includes(`${SYMBOL}12.00`), `${paper} refunds 12.00`);
      await page.locator('.qv-print__frame').screenshot({ path: artifactPath(`credit-note-${paper}.png`) });
    }
    await preview.getByRole('button', { name: 'Close preview' }).click();

    // The detail lists the note; the history marks the sale.
    const detail = page.getByRole('dialog', { name: `Invoice ${sale.invoice_number}` });
    await assert.doesNotReject(detail.locator('.qv-notes', { hasText: note.number }).waitFor());
    await page.screenshot({ path: artifactPath('sale-detail-with-credit-note.png') });
    await detail.getByRole('button', { name: 'Close', exact: true }).click();
    await assert.doesNotReject(page.locator('.qv-card', { hasText: sale.invoice_number }).locator('.qv-badge--returns').waitFor());

    // Stock back, the book moved: 12.00 out of cash into Sales Return, the cost back in stock.
    assert.equal(await stockOf(page, 'Samosa'), 19);
    assert.equal(await balance(page, 'led-cash'), Math.round((cashBefore - 12) * 100) / 100);
    assert.equal(await balance(page, 'led-sales-return'), 12);
    const vouchers = await core(page, 'getVouchers');
    const ret = vouchers.find((v) => v.type === 'sales_return');
    assert.equal(ret.number, note.number);
    assert.equal(ret.source, 'pos');
    assert.ok(vouchers.find((v) => v.number === `${note.number}-COGS`).entries.some((e) => e.ledger_id === 'led-stock' && e.type === 'debit' && e.amount === 5));

    // On the screens: the tile counts the samosa back, the Sales Return ledger shows the note.
    await assert.doesNotReject(tile(page, 'Samosa').filter({ hasText: '19 left' }).waitFor());
    await ledgerRows(page, 'Sales Return A/c').then((rows) => {
      assert.equal(rows.length, 1);
      assert.match(rows[0], new RegExp(`${note.number}\\s+Return ${note.number} against ${sale.invoice_number} — Ravi\\s+₹12\\.00`));
    });
    await page.screenshot({ path: artifactPath('sales-return-ledger.png') });
    assert.deepEqual(pos.errors, []);
  } finally {
    await pos.close();
  }
});

test('close the day 10.00 short: the Z report prints and the journal is on Cash Over / Short', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    // The float goes in the drawer when the day starts; it is kept for the day's report.
    await page.getByRole('button', { name: 'Close Day' }).click();
    const dialog = page.getByTestId('day-close-dialog');
    await dialog.getByLabel('Opening float').fill('500');
    await dialog.getByRole('button', { name: 'Save Float' }).click();
    await assert.doesNotReject(dialog.getByRole('status').filter({ hasText: 'Float saved for this report' }).waitFor());
    await dialog.getByRole('button', { name: 'Close', exact: true }).click();

    await sellAtCounter(page, ['Masala Tea', 'Masala Tea']);  // 150.00 cash

    await page.getByRole('button', { name: 'Close Day' }).click();
    await dialog.waitFor();
    assert.equal(await dialog.getByLabel('Opening float').inputValue(), '500.00');
    await assert.doesNotReject(dialog.locator('dl div', { hasText: 'Expected cash' }).filter({ hasText: `${SYMBOL}650.00` }).waitFor());

    // Counted by notes: 500 + 100 + 2 × 20 = 640.00, ten short.
    await dialog.getByLabel(`Count of ${SYMBOL}500`, { exact: true }).fill('1');
    await dialog.getByLabel(`Count of ${SYMBOL}100`, { exact: true }).fill('1');
    await dialog.getByLabel(`Count of ${SYMBOL}20`, { exact: true }).fill('2');
    await assert.doesNotReject(dialog.getByTestId('count-result').filter({ hasText: `Counted ${SYMBOL}640.00 · Short ${SYMBOL}10.00` }).waitFor());
    await page.screenshot({ path: artifactPath('day-close-dialog.png') });
    await dialog.getByRole('button', { name: 'Close Day (Z)' }).click();

    const preview = page.getByRole('dialog', { name: /^Z Report — Z-\d{8}$/ });
    await preview.waitFor();
    const frame = page.frameLocator('.qv-print__frame');
    for (const paper of ['thermal', 'A4']) {
      await preview.locator(`[data-paper="${paper}"]`).click();
      const text = await frame.locator('body').innerText();
      assert.match(text, /Z REPORT/);
      assert.match(text, /Short\s+₹10\.00/);
      await page.locator('.qv-print__frame').screenshot({ path: artifactPath(`z-report-${paper}.png`) });
    }
    await preview.getByRole('button', { name: 'Close preview' }).click();

    // Closed once: the button is off, the close is listed for reprinting.
    await assert.doesNotReject(dialog.getByRole('button', { name: 'Close Day (Z)' }).and(page.locator('[disabled]')).waitFor());
    await assert.doesNotReject(dialog.getByRole('button', { name: /^Print Z-\d{8}$/ }).waitFor());
    const again = await core(page, 'closeDay', { openingFloat: '', countedTotal: '0', denominations: [] });
    assert.match(again.reason, /^The day \d\d\/\d\d\/\d{4} is already closed\.$/);

    const ledger = (await core(page, 'getLedgers')).find((l) => l.name === 'Cash Over / Short');
    assert.equal(ledger.group_id, 'grp-indirect-exp');
    const journal = (await core(page, 'getVouchers')).find((v) => v.entries.some((e) => e.ledger_id === ledger.id));
    assert.equal(journal.type, 'journal');
    assert.deepEqual(journal.entries.map((e) => [e.ledger_id, e.type, e.amount]),
      [[ledger.id, 'debit', 10], ['led-cash', 'credit', 10]]);

    // And in the Accounts area, on the ledger's statement.
    const rows = await ledgerRows(page, 'Cash Over / Short');
    const screen = page.getByTestId('statement-ledger-stmt');
    assert.equal(rows.length, 1);
    assert.match(rows[0], new RegExp(`${journal.number}\\s+Cash short at day close ${journal.number}\\s+₹10\\.00`));
    assert.match(await screen.getByTestId('closing-balance').textContent(), /₹10\.00 Dr/);
    await page.screenshot({ path: artifactPath('cash-over-short-ledger.png') });
    assert.deepEqual(pos.errors, []);
  } finally {
    await pos.close();
  }
});
