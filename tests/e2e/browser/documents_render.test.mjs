// Every printed document rendered the way Chromium prints it (print-to-PDF), then to PNG
// with pdftoppm, kept in build/artifacts/ to be looked at; the thermal receipt must fit
// its 62 mm roll.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { openApp, artifactPath, loadCore, callCore } from '../lib/browser.mjs';

let app;
before(async () => {
  app = await openApp();
  await loadCore(app.page, app.origin);
  await core('writeRecord', {
    key: 'qv_pos_receipt_config',
    text: JSON.stringify({
      shop_name: 'Chai & <Co> Café', address: '12 MG Road, Bengaluru 560001', phone: '+91 98765 43210',
      gstin: '29ABCDE1234F1Z5', show_gst: true, show_signature: true, footer: 'Thank you for your business!',
    }),
  });
  await core('writeRecord', { key: 'qv_tax_settings', text: JSON.stringify({ enabled: true, rate: 18, label: 'GST' }) });
});
after(async () => { await app?.done(); });

const core = (name, args) => callCore(app.page, name, args);

const lines = [
  { id: 'p1', name: 'Masala Tea with a rather long descriptive name', sku: 'BEV-01', price: 75, quantity: 2, kind: 'product', icon: '☕', description: 'Served hot' },
  { id: 'p2', name: 'Samosa', sku: '', price: 12.5, quantity: 1.5, kind: 'product', icon: '🥟', description: '', price_overridden: true },
  { id: 's1', name: 'Home Delivery', sku: 'SVC-DEL', price: 30, quantity: 1, kind: 'service', icon: '🛵', description: 'Within 5 km' },
];
const sale = {
  id: '0f8e2c4a-1111-4222-8333-944455556666', created_at: '2025-01-02T08:35:00.000Z',
  invoice_number: '20250102-INV-0007', date: '02/01/2025', time: '14:05:09', items: lines,
  subtotal: 168.75, discount_amount: 15, discount_reason: 'Regular', tax_enabled: true, tax_rate: 18,
  tax_amount: 30.38, total: 199.13, received: 0, balance: 199.13, total_qty: 4.5,
  payment_mode: 'Pay Later', pay_later: true, delivery_date: '2025-01-05', notes: 'Ring the bell twice',
  customer: { name: 'Ravi "RK" Kumar, <VIP>', phone: '9876543210', address: 'Flat 4B, Lake View Apartments, Indiranagar' },
  currency: 'INR', currency_symbol: '₹',
};
const booking = {
  id: 'a1b2c3d4-e5f6-4000-8000-000000000000', booking_number: '', name: 'Table 5', items: lines,
  customer: { name: 'Asha', phone: '9000000001', address: '' }, payment_mode: 'Cash', received: 0,
  discount_amount: 10, notes: 'Birthday cake at 8', created_at: '2025-01-02T08:00:00.000Z',
  updated_at: '2025-01-02T08:00:00.000Z',
};

const PX_PER_MM = 96 / 25.4;

for (const [kind, record] of [['sale', sale], ['booking', booking]]) {
  for (const paper of ['thermal', 'A5', 'A4']) {
    test(`${kind} document on ${paper} prints and renders`, async () => {
      const { html, title } = await core('printDocument', { kind, record, paper });
      assert.match(title, kind === 'sale' ? /^Invoice — 20250102-INV-0007$/ : /^Booking Receipt — A1B2C3D4$/);
      const page = await app.context.newPage();
      try {
        await page.setContent(html, { waitUntil: 'load' });
        // The hostile customer name reads literally, never as markup.
        assert.ok((await page.textContent('body')).includes(kind === 'sale' ? 'Ravi "RK" Kumar, <VIP>' : 'Asha'));
        await page.emulateMedia({ media: 'print' });
        const widthMm = { thermal: 62, A5: 148, A4: 210 }[paper];
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
        const bodyWidth = await page.evaluate(() => document.body.getBoundingClientRect().width);
        assert.ok(Math.abs(bodyWidth - widthMm * PX_PER_MM) < 1, `body is ${bodyWidth}px for ${widthMm} mm`);
        if (paper === 'thermal') {
          await page.setViewportSize({ width: Math.ceil(62 * PX_PER_MM), height: 800 });
          const scroll = await page.evaluate(() => document.documentElement.scrollWidth);
          assert.ok(scroll <= Math.ceil(62 * PX_PER_MM), `thermal content is ${scroll}px wide`);
        } else {
          assert.ok(overflow <= 0, `content overflows by ${overflow}px`);
        }
        const pdf = artifactPath(`document-${kind}-${paper}.pdf`);
        await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true,
          ...(paper === 'thermal' ? { width: '62mm', height: '200mm' } : {}) });
        execFileSync('pdftoppm', ['-png', '-r', '110', '-f', '1', '-l', '1', '-singlefile', pdf,
          artifactPath(`document-${kind}-${paper}`)]);
        const info = execFileSync('pdfinfo', [pdf]).toString();
        const size = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
        assert.ok(Math.abs(Number(size[1]) / 72 * 25.4 - widthMm) < 1, `PDF page is ${size[1]} pt wide`);
      } finally {
        await page.close();
      }
    });
  }
}
