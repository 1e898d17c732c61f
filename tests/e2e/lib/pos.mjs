// The POS page in a fresh browser context, with a catalogue seeded through the core's own
// store operations (so records are stored exactly as the program stores them).

export const SYMBOL = '₹';

/** A small catalogue: tracked and untracked products and a service. */
export const CATALOGUE = {
  products: [
    { name: 'Samosa', sku: 'SAM-001', price: 12, icon: '🥟', description: 'Crisp, spiced potato filling',
      track_stock: true, cost_price: 5, opening_qty: 20, current_qty: 20 },
    { name: 'Masala Tea', sku: 'BEV-01', price: 75, icon: '☕', description: 'Served hot' },
    { name: 'Paneer Roll', sku: 'ROLL-1', price: 90, icon: '🌯', description: '',
      track_stock: true, cost_price: 40, opening_qty: 2, current_qty: 2 },
    { name: 'Brownie', sku: 'DES-7', price: 60, icon: '🍫', description: 'Walnut brownie',
      track_stock: true, cost_price: 20, opening_qty: 5, current_qty: 5, low_stock: 5 },
    { name: 'Lassi', sku: 'BEV-02', price: 50, icon: '🥛', description: '',
      track_stock: true, cost_price: 15, opening_qty: 0.5, current_qty: 0.5 },
  ],
  services: [
    { name: 'Home Delivery', sku: 'SVC-DEL', price: 30, icon: '🛵', description: 'Within 5 km' },
  ],
};

/** Calls a core facade operation inside the page (JSON in, JSON out). */
export function core(page, name, args = {}) {
  return page.evaluate(
    ([n, a]) => JSON.parse(window.quovaneCore.call(n, JSON.stringify(a))),
    [name, args],
  );
}

/** Waits until the POS screen has read its records and rendered. */
export async function posReady(page) {
  await page.waitForSelector('.pos-screen', { timeout: 20000 });
}

/**
 * Opens /pos/ in a new context, stores `seed` (products, services, customers, settings)
 * through the core and reloads, so the screen starts from those records. `timezoneId` sets
 * the page's local time zone.
 */
export async function openPos(app, { viewport, colorScheme, seed = CATALOGUE, theme, timezoneId, acceptDownloads } = {}) {
  const context = await app.browser.newContext({
    viewport: viewport ?? { width: 1400, height: 860 },
    colorScheme,
    timezoneId,
    acceptDownloads,
  });
  if (theme) await context.addInitScript((t) => localStorage.setItem('qv-theme', t), theme);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const alerts = [];
  page.on('dialog', async (d) => {
    alerts.push(d.message());
    await d.accept();
  });
  await page.goto(`${app.origin}/pos/`);
  await posReady(page);
  for (const p of seed.products ?? []) await core(page, 'addProduct', { product: p });
  for (const s of seed.services ?? []) await core(page, 'addService', { service: s });
  for (const c of seed.customers ?? []) {
    await core(page, 'upsertCustomer', c);
  }
  if (seed.settings) await core(page, 'saveAppSettings', { settings: seed.settings });
  if (seed.invoiceConfig) await core(page, 'saveInvoiceConfig', { config: seed.invoiceConfig });
  // The tax settings record, written whole (as the Settings tax card's save stores it).
  if (seed.tax) await core(page, 'writeRecord', { key: 'qv_tax_settings', text: JSON.stringify(seed.tax) });
  await page.reload();
  await posReady(page).catch((e) => { throw new Error(`${e.message}\npage errors: ${errors.join('\n')}`); });
  return { page, context, errors, alerts, close: () => context.close() };
}

/** The catalogue tile (or list row) of an item, by its name. */
export function tile(page, name) {
  return page.locator(`.pos-catalogue [data-item]`, { hasText: name }).first();
}

/** The cart line of an item, by its name. */
export function line(page, name) {
  return page.locator('.pos-line', { hasText: name });
}

export async function fillCustomer(page, { phone, name, address }) {
  const section = page.locator('.pos-customer');
  if (!(await section.evaluate((el) => el.classList.contains('is-open')))) {
    await section.locator('.pos-customer__head').click();
  }
  if (phone !== undefined) await section.getByLabel('Phone *').fill(phone);
  if (name !== undefined) await section.getByLabel('Name *').fill(name);
  if (address !== undefined) await section.getByLabel('Address (optional)').fill(address);
}

/** A sale of the named tiles to a customer, recorded with F2 and printed later. */
export async function sellAtCounter(page, items, customer = { phone: '9876543210', name: 'Ravi' }) {
  for (const name of items) await tile(page, name).click();
  await fillCustomer(page, customer);
  await page.keyboard.press('F2');
  await page.getByRole('button', { name: 'Skip (Print Later)' }).click();
}

export const transactions = (page) => core(page, 'getTransactions');
export const bookings = (page) => core(page, 'getBookings');
export const products = (page) => core(page, 'getProducts');
