// The Accounts area's frame and its Products and Services screens: the editor and the
// opening-stock journal, templates, export and import (merge, replace, hostile files).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { openApp, artifactPath } from '../lib/browser.mjs';
import { core, posReady, tile, fillCustomer, transactions, products as storedProducts } from '../lib/pos.mjs';

let app;
before(async () => { app = await openApp(); });
after(async () => { await app?.done(); });

const BOM = '\uFEFF';

/** A fresh browser profile on the Accounts page; the save dialog is left out so files download. */
async function accountsPage({ viewport = { width: 1400, height: 860 }, section } = {}) {
  const context = await app.browser.newContext({ viewport, acceptDownloads: true });
  await context.addInitScript(() => { delete window.showSaveFilePicker; });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  if (section) await openSection(page, section);
  else await openAccounts(page);
  return { page, problems, close: () => context.close() };
}

async function openAccounts(page) {
  await page.goto(`${app.origin}/accounts/`);
  await page.getByTestId('accounts-area').waitFor();
}

async function openSection(page, section) {
  await openAccounts(page);
  await page.locator('.acc-panel').getByRole('button', { name: section, exact: true }).click();
}

async function downloadOf(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: download.suggestedFilename(), bytes: await readFile(await download.path()) };
}

async function choose(page, name, content) {
  await page.getByTestId('catalogue-file').setInputFiles({ name, mimeType: 'text/csv', buffer: Buffer.from(content) });
  await page.getByTestId('import-preview').waitFor();
}

const counts = async (page) => ({
  added: Number(await page.getByTestId('count-new').locator('.cat-counter__value').textContent()),
  updated: Number(await page.getByTestId('count-updates').locator('.cat-counter__value').textContent()),
  errors: Number(await page.getByTestId('count-errors').locator('.cat-counter__value').textContent()),
});

/** Lets fades and transitions finish before a screenshot. */
const settled = (page) => page.waitForTimeout(300);

const message = (page) => page.getByTestId('catalogue-message');

test('the area opens on the dashboard with every section under its heading, wide and narrow', async () => {
  const { page, close } = await accountsPage();
  try {
    assert.equal(await page.locator('.acc-panel__item.is-current').textContent(), 'Dashboard');
    await page.getByTestId('dash-tiles').waitFor();
    assert.equal(await page.getByTestId('dashboard').getByRole('heading', { level: 1 }).textContent(), 'Accounts Dashboard');
    const panel = await page.locator('.acc-panel').evaluate((nav) =>
      [...nav.querySelectorAll('h2, button')].map((e) => (e.tagName === 'H2' ? `# ${e.textContent}` : e.textContent)));
    assert.deepEqual(panel, [
      'Dashboard', '# Masters', 'Groups', 'Ledgers', 'Customers', '# Inventory', 'Products', 'Services',
      '# Transactions', 'Vouchers', '# Reports', 'Day Book', 'Ledger Statement', 'Trial Balance',
      'Trading Account', 'Profit & Loss', 'Balance Sheet', 'Statistics',
    ]);
    assert.ok((await core(page, 'getGroups')).length > 0, 'opening the area seeds the default chart');
    await settled(page);
    await page.screenshot({ path: artifactPath('accounts-frame-wide.png') });
  } finally {
    await close();
  }

  const narrow = await accountsPage({ viewport: { width: 390, height: 760 } });
  try {
    const select = narrow.page.getByLabel('Accounts section', { exact: true });
    assert.deepEqual(
      await select.evaluate((s) => [...s.querySelectorAll('optgroup')].map((g) => g.label)),
      ['Masters', 'Inventory', 'Transactions', 'Reports'],
    );
    await select.selectOption('products');
    await narrow.page.getByTestId('catalogue-products').waitFor();
    await settled(narrow.page);
    await narrow.page.screenshot({ path: artifactPath('accounts-frame-narrow-products.png') });
  } finally {
    await narrow.close();
  }
});

test('a new tracked product with opening stock posts the Stock-in-Hand journal', async () => {
  const { page, problems, close } = await accountsPage({ section: 'Products' });
  try {
    await page.getByTestId('catalogue-empty').waitFor();
    assert.equal(await page.getByTestId('catalogue-subtitle').textContent(), '0 products · inventory + finance tracking');
    assert.equal(await page.getByRole('button', { name: 'Export CSV' }).isDisabled(), true);

    await page.getByRole('button', { name: 'Add Product' }).click();
    const dialog = page.getByTestId('catalogue-dialog');
    await dialog.getByPlaceholder('Product name').fill('Masala Tea');
    await dialog.getByPlaceholder('e.g. PROD-001 (optional)').fill('TEA-01');
    await dialog.getByLabel('Selling Price *').fill('25');
    await dialog.getByLabel('Track stock & finance').check();
    await dialog.getByLabel('Opening Qty *').fill('10');
    await dialog.getByRole('button', { name: 'Save' }).click();
    assert.equal(
      await dialog.getByRole('alert').textContent(),
      'Cost price is required when stock tracking is on (used for COGS & margins).',
    );
    await dialog.getByPlaceholder('Product name').fill('Masala Tea'); // editing clears the message
    await dialog.getByRole('alert').waitFor({ state: 'detached' });
    await dialog.getByLabel('Cost Price *').fill('12.5');
    await dialog.getByLabel('Low-stock alert (optional)').fill('10');
    assert.match(await page.getByTestId('opening-notice').textContent(),
      /^Opening stock value: ₹125\.00A journal voucher will be posted to Stock-in-Hand \(Dr\) and Owner's Capital \(Cr\)\.$/);
    await settled(page);
    await page.screenshot({ path: artifactPath('catalogue-product-dialog.png') });
    await dialog.getByRole('button', { name: 'Save' }).click();

    await message(page).getByText('Product saved · Stock-in-Hand journal posted', { exact: true }).waitFor();
    const row = page.getByTestId('catalogue-row');
    assert.equal(await row.locator('.cat-badge').textContent(), 'LOW');
    assert.match(await row.textContent(), /SKU: TEA-01 · Stock: 10 · Cost: ₹12\.50₹25\.00/);
    const vouchers = await core(page, 'getVouchers');
    assert.equal(vouchers.length, 1);
    assert.match(vouchers[0].number, /^OPEN-/);
    assert.equal(vouchers[0].narration, 'Opening stock — Masala Tea (10 × 12.50)');
    assert.equal(vouchers[0].entries[0].amount, 125);
    await settled(page);
    await page.screenshot({ path: artifactPath('catalogue-products-list.png') });

    // Editing: the current quantity sets the stock directly, with no second journal.
    await page.getByRole('button', { name: 'Edit Masala Tea' }).click();
    await dialog.getByLabel('Current Qty').fill('0');
    assert.match(await dialog.locator('.cat-margin').textContent(), /^Margin: ₹12\.50 · 50\.0%$/);
    await dialog.getByRole('button', { name: 'Save' }).click();
    await message(page).getByText('Product saved', { exact: true }).waitFor();
    assert.equal(await row.locator('.cat-badge').textContent(), 'OUT');
    assert.equal((await core(page, 'getVouchers')).length, 1);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('the imported template sells at the POS; export and re-import round trip; replace all with its confirmation', async () => {
  const { page, problems, close } = await accountsPage({ section: 'Products' });
  try {
    const template = await downloadOf(page, () => page.getByRole('button', { name: 'Download template' }).click());
    assert.equal(template.name, 'products-template.csv');
    assert.equal(template.bytes.toString('utf8'),
      `${BOM}SKU,Name,Price,Icon,Description\r\nSAM-001,Samosa,12.00,🥟,Crispy fried snack\r\nCOF-001,Coffee,80.00,☕,Freshly brewed`);

    await choose(page, 'products-template.csv', template.bytes);
    assert.deepEqual(await counts(page), { added: 2, updated: 0, errors: 0 });
    await page.getByTestId('import-preview').getByRole('button', { name: 'Import' }).click();
    await message(page).getByText('Imported — 2 added, 0 updated', { exact: true }).waitFor();
    assert.equal(await page.getByTestId('catalogue-row').count(), 2);

    // The imported catalogue sells at the POS.
    await page.goto(`${app.origin}/pos/`);
    await posReady(page);
    await tile(page, 'Samosa').click();
    await fillCustomer(page, { phone: '9876543210', name: 'Asha' });
    await page.keyboard.press('F2');
    await page.getByRole('dialog', { name: 'Invoice Saved' }).waitFor();
    const [sale] = await transactions(page);
    assert.deepEqual(sale.items.map((i) => [i.name, i.sku, i.quantity, i.price]), [['Samosa', 'SAM-001', 1, 12]]);
    assert.equal(sale.total, 12);
    await openSection(page, 'Products');

    const exported = await downloadOf(page, () => page.getByRole('button', { name: 'Export CSV' }).click());
    assert.match(exported.name, /^products-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.csv$/);
    assert.equal(exported.bytes.toString('utf8'), template.bytes.toString('utf8'));
    await message(page).getByText('Exported 2 products', { exact: true }).waitFor();

    // Round trip: the exported file matches every row by SKU (in another letter case too).
    const edited = exported.bytes.toString('utf8').replace('SAM-001,Samosa,12.00', 'sam-001,Samosa,15.00')
      + '\r\n\r\nBAD,,1\r\nNEG,Broken,-5';
    await choose(page, 'edited.csv', edited);
    assert.deepEqual(await counts(page), { added: 0, updated: 2, errors: 2 });
    assert.deepEqual(await page.getByTestId('import-issues').locator('li').allTextContents(),
      ['Row 4: missing name', 'Row 5: invalid price']);
    await settled(page);
    await page.screenshot({ path: artifactPath('catalogue-import-preview.png') });
    await page.getByTestId('import-preview').getByRole('button', { name: 'Import' }).click();
    await message(page).getByText('Imported — 0 added, 2 updated', { exact: true }).waitFor();
    const products = await storedProducts(page);
    assert.deepEqual(products.map((p) => [p.sku, p.name, p.price]), [['sam-001', 'Samosa', 15], ['COF-001', 'Coffee', 80]]);

    // Replace all: asked first with the counts; declining keeps the preview open.
    await choose(page, 'one.csv', 'Name,Price,SKU\nIdli,30,IDL-1');
    const preview = page.getByTestId('import-preview');
    await preview.getByRole('button', { name: 'Replace All' }).click(); // the mode
    assert.match(await preview.textContent(), /⚠️ Delete ALL existing products and import only the CSV rows\./);
    const questions = [];
    page.once('dialog', (d) => { questions.push(d.message()); d.dismiss(); });
    await preview.locator('.qv-modal__foot').getByRole('button', { name: 'Replace All' }).click();
    assert.deepEqual(questions, ['This will DELETE all 2 existing products and replace them with 1 from the CSV. Continue?']);
    assert.equal(await page.getByTestId('catalogue-row').count(), 2);
    await settled(page);
    await page.screenshot({ path: artifactPath('catalogue-import-replace.png') });
    page.once('dialog', (d) => d.accept());
    await preview.locator('.qv-modal__foot').getByRole('button', { name: 'Replace All' }).click();
    await message(page).getByText('Replaced — 1 products imported', { exact: true }).waitFor();
    assert.deepEqual((await storedProducts(page)).map((p) => p.name), ['Idli']);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('hostile files end in errors in the preview and the page keeps working', async () => {
  const { page, problems, close } = await accountsPage({ section: 'Products' });
  try {
    await choose(page, 'huge.csv', Buffer.alloc(9 * 1024 * 1024, 'a'));
    assert.deepEqual(await page.getByTestId('import-issues').locator('li').allTextContents(),
      ['File is too large to import (9.0 MB; the limit is 8 MB).']);
    assert.equal(await page.getByRole('button', { name: 'Import', exact: true }).isDisabled(), true);
    await page.getByRole('button', { name: 'Close' }).click();

    const noise = Buffer.alloc(2 * 1024 * 1024);
    for (let i = 0; i < noise.length; i++) noise[i] = (i * 7919 + (i >> 7)) & 0xff;
    await choose(page, 'noise.csv', noise);
    const noisy = await counts(page);
    assert.ok(noisy.errors > 50, `errors: ${noisy.errors}`);
    assert.match(await page.getByTestId('import-issues').textContent(), /…and \d+ more/);
    await page.getByRole('button', { name: 'Cancel' }).click();

    for (const content of ['Name,Price\n' + ','.repeat(1_000_000), '"unbalanced,1\nName', '']) {
      await choose(page, 'odd.csv', content);
      assert.ok((await counts(page)).errors >= 1);
      await page.getByRole('button', { name: 'Cancel' }).click();
    }
    assert.equal(await page.getByTestId('catalogue-empty').isVisible(), true);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('services: add, list in the accent colour, delete after confirmation', async () => {
  const { page, problems, close } = await accountsPage({ section: 'Services' });
  try {
    await page.getByRole('button', { name: 'Add Service' }).click();
    const dialog = page.getByTestId('catalogue-dialog');
    await dialog.getByPlaceholder('Service name').fill('Haircut');
    await dialog.getByLabel('Price *').fill('200');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await message(page).getByText('Service saved', { exact: true }).waitFor();
    assert.equal(await page.getByTestId('catalogue-subtitle').textContent(),
      '1 service · posted to Service Income (Direct Incomes)');
    assert.match(await page.getByTestId('catalogue-row').textContent(), /🛠️HaircutSKU: —₹200\.00/);
    await settled(page);
    await page.screenshot({ path: artifactPath('catalogue-services-list.png') });

    const questions = [];
    page.once('dialog', (d) => { questions.push(d.message()); d.accept(); });
    await page.getByTestId('delete-service').click();
    await page.getByTestId('catalogue-empty').waitFor();
    assert.deepEqual(questions, ['Delete "Haircut"?']);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});
