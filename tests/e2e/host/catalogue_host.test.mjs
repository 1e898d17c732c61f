// The catalogue inside the desktop program: a tracked product typed into the editor posts its
// opening stock, and the products template imports through the file chooser's change event.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { hostHome, startHost, screenshot } from '../lib/host.mjs';

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

const PAGE_SCRIPT = `
  if (location.pathname !== '/pos/') return;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const find = async (selector, root = document) => {
    for (let i = 0; i < 400 && !root.querySelector(selector); i++) await sleep(50);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return root.querySelector(selector);
  };
  const button = (text, root = document) =>
    [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
  const field = (root, label) => [...root.querySelectorAll('label.cat-field')]
    .find((l) => l.querySelector('.cat-field__label').textContent === label).querySelector('input');
  const type = (input, value) => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const call = (name, args) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args)));
  // The message line once it reads something beginning with \`start\`.
  const message = async (start) => {
    const line = await find('[data-testid="catalogue-message"]');
    for (let i = 0; i < 400 && !line.textContent.startsWith(start); i++) await sleep(50);
    return line.textContent;
  };

  (await find('.qv-header a[href="/accounts/"]')).click();
  await find('[data-testid="accounts-area"]');
  button('Products').click();
  await find('[data-testid="catalogue-products"]');

  button('Add Product').click();
  const dialog = await find('[data-testid="catalogue-dialog"]');
  type(dialog.querySelector('input[placeholder="Product name"]'), 'Host Tea');
  type(field(dialog, 'Selling Price *'), '30');
  dialog.querySelector('.cat-check input').click();
  await find('[data-testid="stock-box"]', dialog);
  type(field(dialog, 'Opening Qty *'), '4');
  type(field(dialog, 'Cost Price *'), '10');
  await find('[data-testid="opening-notice"]', dialog);
  button('Save', dialog).click();
  report({ message: await message('Product saved'), vouchers: call('getVouchers', {}).map((v) => v.narration) });

  const { text } = call('catalogueTemplate', { kind: 'products' });
  const files = new DataTransfer();
  files.items.add(new File([text], 'products-template.csv', { type: 'text/csv' }));
  const input = document.querySelector('[data-testid="catalogue-file"]');
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  const preview = await find('[data-testid="import-preview"]');
  button('Import', preview).click();
  report({
    message: await message('Imported'),
    rows: [...document.querySelectorAll('[data-testid="catalogue-row"] .cat-row__name > span:first-child')]
      .map((e) => e.textContent),
  });
`;

test('inside the desktop host: a product with opening stock and the template import', async () => {
  const host = startHost(hostHome(), PAGE_SCRIPT);
  running.push(host);
  // The first page of a fresh profile in a cold web view can take a while under load.
  assert.deepEqual(await host.next(90000), {
    message: 'Product saved · Stock-in-Hand journal posted',
    vouchers: ['Opening stock — Host Tea (4 × 10.00)'],
  });
  assert.deepEqual(await host.next(60000), {
    message: 'Imported — 2 added, 0 updated',
    rows: ['Host Tea', 'Samosa', 'Coffee'],
  });
  await new Promise((r) => setTimeout(r, 1000));
  screenshot('catalogue-host-products.png');
});
