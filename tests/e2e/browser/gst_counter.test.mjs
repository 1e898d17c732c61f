// A GST-ready counter in Chromium: the tax settings card (with the GST split switch and the
// invoice-number note), sales to a buyer in the shop's state and in another state with their
// tax invoices rendered to PNG in build/artifacts/, documents with the switch off equal to the
// ones printed before the split existed, and scan-to-add in the search field.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { repoRoot } from '../lib/server.mjs';
import { openPos, core, tile, line, fillCustomer, transactions, CATALOGUE } from '../lib/pos.mjs';

const config = JSON.parse(readFileSync(join(repoRoot, 'config', 'build.json'), 'utf8'));
const SLOW = { timeout: 60000 };
const SHOP_GSTIN = '29ABCDE1234F1Z5';
const FIXTURES = join(repoRoot, 'core', 'testdata', 'pos', 'documents-before-gst');

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

/** Renders a document's HTML the way Chromium prints it, to PDF and a PNG beside it. */
async function render(context, html, name, paper) {
  const page = await context.newPage();
  try {
    await page.setContent(html, { waitUntil: 'load' });
    await page.emulateMedia({ media: 'print' });
    const pdf = artifactPath(`${name}.pdf`);
    await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true,
      ...(paper === 'thermal' ? { width: '62mm', height: '200mm' } : {}) });
    execFileSync('pdftoppm', ['-png', '-r', '110', '-f', '1', '-l', '1', '-singlefile', pdf, artifactPath(name)]);
    return execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  } finally {
    await page.close();
  }
}

test('the tax settings card saves tax with the GST split and notes a long invoice number', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    await page.goto(`${app.origin}/admin/`);
    await page.locator('main[data-loaded="true"]').waitFor();
    const login = page.getByTestId('admin-login');
    await login.getByPlaceholder('Username').fill('admin');
    await login.getByPlaceholder('Password').fill(config.default_admin_password);
    await login.getByRole('button', { name: 'Login' }).click();
    const dialog = page.getByRole('dialog', { name: 'Set a Secure Password' });
    await dialog.waitFor(SLOW);
    await dialog.getByPlaceholder('New password (min 6 chars)').fill('counter-77');
    await dialog.getByPlaceholder('Confirm password').fill('counter-77');
    await dialog.getByRole('button', { name: 'Set Password & Continue' }).click();
    await dialog.waitFor({ state: 'detached', ...SLOW });

    const card = page.getByTestId('card-tax');
    const numbering = page.getByTestId('card-numbering');
    // Nothing new shows while the split is off: the default number (17 characters) has no note.
    assert.equal(await numbering.getByTestId('numbering-warning').count(), 0);
    assert.equal(await card.getByTestId('gst-state').count(), 0);

    await card.getByLabel('Enable tax').check();
    await card.getByLabel('Tax Rate (%)').fill('150');
    await card.getByRole('button', { name: 'Save Tax Settings' }).click();
    await page.getByTestId('settings-badge').getByText('Tax rate must be a number from 0 to 100.').waitFor();
    assert.equal((await core(page, 'getTaxSettings')).enabled, false, 'a refused save stores nothing');

    await card.getByLabel('Tax Rate (%)').fill('18');
    await card.getByLabel('Show GST split (CGST/SGST/IGST)').check();
    await card.getByTestId('gst-state').getByText(/Enter a valid 15-character GSTIN/).waitFor();
    const receipt = page.getByTestId('card-receipt');
    await receipt.getByLabel('GSTIN / TIN').fill(SHOP_GSTIN);
    await card.getByTestId('gst-state').getByText(/Shop state: 29-Karnataka/).waitFor();
    await numbering.getByTestId('numbering-warning').getByText(/Longer than 16 characters \(17\)/).waitFor();
    await numbering.getByLabel('Format Template').fill('INV_{SEQ}');
    await numbering.getByTestId('numbering-warning').getByText(/Only letters, digits/).waitFor();
    await numbering.getByLabel('Format Template').fill('{YY}{MM}/{SEQ:4}');
    await numbering.getByTestId('numbering-warning').waitFor({ state: 'detached' });
    await page.screenshot({ path: artifactPath('gst-tax-card.png'), fullPage: true });

    await card.getByRole('button', { name: 'Save Tax Settings' }).click();
    await page.getByTestId('settings-badge').getByText('Tax settings saved').waitFor();
    const stored = await core(page, 'getTaxSettings');
    assert.deepEqual({ enabled: stored.enabled, rate: stored.rate, label: stored.label, inclusive: stored.inclusive,
      gst_split: stored.gst_split }, { enabled: true, rate: 18, label: 'GST', inclusive: false, gst_split: true });

    // The next bill at the counter carries the tax at once.
    await page.goto(`${app.origin}/pos/`);
    await page.waitForSelector('.pos-screen');
    await tile(page, 'Masala Tea').click();
    await page.locator('.pos-cart__inner').getByText('₹13.50').first().waitFor();
  } finally {
    await pos.close();
  }
});

test('sales inside and outside the state print CGST/SGST or IGST with the HSN summary', async () => {
  const seed = {
    ...CATALOGUE,
    products: CATALOGUE.products.map((p) => (p.sku === 'BEV-01' ? { ...p, hsn: '0902' } : p)),
    services: CATALOGUE.services.map((s) => ({ ...s, hsn: '9968', tax_rate: 5 })),
    tax: { enabled: true, rate: 18, label: 'GST', inclusive: false, gst_split: true },
  };
  const pos = await openPos(app, { seed });
  const { page, context } = pos;
  try {
    await core(page, 'saveReceiptConfig', { config: { gstin: SHOP_GSTIN, show_gst: true, shop_name: 'Chai & Co' } });
    await page.reload();
    await page.waitForSelector('.pos-screen');

    const sell = async ({ name, phone, gstin = '', state = '' }) => {
      await tile(page, 'Masala Tea').click();
      await tile(page, 'Masala Tea').click();
      await tile(page, 'Home Delivery').click();
      await fillCustomer(page, { phone, name });
      const section = page.locator('.pos-customer');
      await section.getByLabel('Buyer GSTIN (optional)').fill(gstin);
      await section.getByLabel('Buyer State').selectOption(state);
      await page.keyboard.press('F2');
      await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
      return (await transactions(page))[0];
    };
    // A malformed buyer GSTIN is refused at checkout and the cart stays.
    await tile(page, 'Masala Tea').click();
    await fillCustomer(page, { phone: '9000000001', name: 'Asha' });
    await page.locator('.pos-customer').getByLabel('Buyer GSTIN (optional)').fill('29-123');
    await page.keyboard.press('F2');
    await page.locator('.pos-customer').getByText(/Buyer GSTIN is not valid/).waitFor();
    assert.equal((await transactions(page)).length, 0);
    await page.getByRole('button', { name: 'Remove Masala Tea from cart' }).click({ force: true });

    const inside = await sell({ name: 'Asha', phone: '9000000001', state: '29' });
    const outside = await sell({ name: 'Ravi', phone: '9000000002', gstin: '27AAACB1234C1ZX' });
    // 2 × 75 at 18 % and 30 at 5 %: 27.00 + 1.50.
    for (const sale of [inside, outside]) assert.equal(sale.tax_amount, 28.5);
    assert.equal(outside.customer.gstin, '27AAACB1234C1ZX');
    assert.equal(inside.customer.state, '29');
    const ravi = (await core(page, 'getCustomers')).find((c) => c.name === 'Ravi');
    assert.equal(ravi.gstin, '27AAACB1234C1ZX');

    const expectations = {
      inside: [/CGST \(9%\)\s+₹13\.50/, /SGST \(9%\)\s+₹13\.50/, /CGST \(2\.5%\)\s+₹0\.75/, /SGST \(2\.5%\)\s+₹0\.75/,
        /29-Karnataka/],
      outside: [/IGST \(18%\)\s+₹27\.00/, /IGST \(5%\)\s+₹1\.50/, /27AAACB1234C1ZX/, /27-Maharashtra/],
    };
    for (const [label, sale] of [['inside', inside], ['outside', outside]]) {
      for (const paper of ['thermal', 'A5', 'A4']) {
        const { html } = await core(page, 'printDocument', { kind: 'sale', record: sale, paper });
        const text = await render(context, html, `gst-${label}-${paper}`, paper);
        for (const pattern of expectations[label]) assert.match(text, pattern, `${label} ${paper}`);
        assert.doesNotMatch(text, label === 'inside' ? /IGST/ : /CGST|SGST/, `${label} ${paper}`);
        assert.doesNotMatch(text, /GST \(18%\)\s+₹28\.50/, `${label} ${paper}: no single tax row`);
        if (paper === 'thermal') {
          assert.match(text, /HSN\/SAC: 0902/);
          continue;
        }
        // The HSN/SAC column and the summary per code and rate.
        assert.match(text, /HSN\/SAC\s+SKU/);
        assert.match(text, label === 'inside'
          ? /0902\s+18%\s+₹150\.00\s+₹13\.50\s+₹13\.50\s+₹27\.00/
          : /0902\s+18%\s+₹150\.00\s+₹27\.00\s+₹27\.00/);
        assert.match(text, label === 'inside'
          ? /9968\s+5%\s+₹30\.00\s+₹0\.75\s+₹0\.75\s+₹1\.50/
          : /9968\s+5%\s+₹30\.00\s+₹1\.50\s+₹1\.50/);
        assert.match(text, /Total\s+₹180\.00/);
      }
    }
  } finally {
    await pos.close();
  }
});

test('with the switch off the documents are the ones printed before the split existed', async () => {
  const cases = JSON.parse(readFileSync(join(FIXTURES, 'cases.json'), 'utf8'));
  const pos = await openPos(app, { seed: {} });
  const { page } = pos;
  try {
    await core(page, 'writeRecord', { key: 'qv_pos_receipt_config', text: JSON.stringify(cases.receipt) });
    await core(page, 'writeRecord', { key: 'qv_tax_settings', text: JSON.stringify(cases.tax) });
    for (const sale of cases.sales) {
      for (const paper of ['thermal', 'A5', 'A4']) {
        const { html } = await core(page, 'printDocument', { kind: 'sale', record: sale, paper });
        assert.equal(html, readFileSync(join(FIXTURES, `${sale.id}-${paper}.html`), 'utf8'), `${sale.id} ${paper}`);
      }
    }
  } finally {
    await pos.close();
  }
});

test('a scan (a code and Enter in the search field) adds one unit and keeps the focus', async () => {
  const pos = await openPos(app);
  const { page } = pos;
  try {
    const search = page.getByPlaceholder('Search by name or SKU...');
    await search.click();
    for (let i = 0; i < 2; i++) {
      await page.keyboard.type(i === 0 ? 'bev-01' : ' BEV-01 ');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('.pos-search input').value === '');
    }
    await line(page, 'Masala Tea').getByText('₹150.00').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('.pos-search input')), true);

    // An unknown code says so and leaves the cart as it was; typing again clears the note.
    await page.keyboard.type('NOPE-9');
    await page.keyboard.press('Enter');
    await page.getByRole('alert').getByText('No item with code NOPE-9').waitFor();
    assert.equal(await page.locator('.pos-line').count(), 1);
    assert.equal(await search.inputValue(), 'NOPE-9');
    await page.screenshot({ path: artifactPath('gst-scan-unknown.png') });
    await search.fill('sam');
    await page.getByText('No item with code NOPE-9').waitFor({ state: 'detached' });
    // A part of a code is not a scan.
    await page.keyboard.press('Enter');
    await page.getByText('No item with code sam').waitFor();
    assert.equal(await page.locator('.pos-line').count(), 1);
  } finally {
    await pos.close();
  }
});
