// Renders the application icons (web/public/icons/icon-192.png and icon-512.png) from the brand
// mark: the product's initial on the primary gradient. Run after changing the product name:
//   node web/tools/make-icons.mjs
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../../tests/e2e/lib/browser.mjs';

const config = JSON.parse(readFileSync(new URL('../../config/build.json', import.meta.url), 'utf8'));
const initial = config.product_name.charAt(0).toUpperCase();

const markup = (size) => `<!doctype html><html><body style="margin:0;background:transparent">
<div style="width:${size}px;height:${size}px;border-radius:${size * 0.22}px;display:grid;place-items:center;
  background:radial-gradient(circle at 30% 20%,#6b84f4 0%,transparent 60%),linear-gradient(140deg,#4361ee,#2541ce);
  box-shadow:inset 0 0 0 ${size * 0.012}px #ffffff2e;
  color:#fff;font:800 ${size * 0.58}px/1 Inter,'DejaVu Sans',sans-serif;letter-spacing:-0.02em">
  <span style="transform:translateY(-${size * 0.02}px)">${initial}</span></div></body></html>`;

const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  for (const size of [192, 512]) {
    await page.setViewportSize({ width: size, height: size });
    await page.setContent(markup(size));
    const path = fileURLToPath(new URL(`../public/icons/icon-${size}.png`, import.meta.url));
    await page.screenshot({ path, omitBackground: true });
    console.log(`wrote ${path}`);
  }
} finally {
  await browser.close();
}
