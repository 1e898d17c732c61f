// Printing a statement inside the desktop program: the Trial Balance's "Print" hands the PDF to
// the host, which renders it into a GTK print operation. The test build has that operation export
// its pages into a PDF file (no dialog), and the file is read back.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { PAGE_WAITS, hostHome, startHost } from '../lib/host.mjs';
import { artifactPath } from '../lib/browser.mjs';

const running = [];
after(async () => { await Promise.all(running.map((h) => h.close())); });

const PAGE_SCRIPT = `
  ${PAGE_WAITS}
  if (location.pathname === '/pos/') {
    await until('the core', () => window.quovaneCore && document.querySelector('.pos-screen'));
    core('seedDefaultsIfNeeded');
    core('addVoucher', { fields: { type: 'receipt', date: core('todayLocalDate'), narration: 'Counter takings',
      source: 'manual', entries: [{ ledger_id: 'led-cash', amount: 1234.5, type: 'debit' },
        { ledger_id: 'led-sales', amount: 1234.5, type: 'credit' }] } });
    location.href = '/accounts/';
    return;
  }
  if (location.pathname !== '/accounts/') return;
  await until('the accounts area', () => document.querySelector('[data-testid=accounts-area]'));
  [...document.querySelectorAll('.acc-panel__item')].find((b) => b.textContent === 'Trial Balance').click();
  const print = await until('the Print button', () =>
    [...document.querySelectorAll('[data-testid=statement-exports] button')].find((b) => b.textContent.includes('Print')));
  report({ heading: document.querySelector('[data-testid=statement-trial-balance] h1').textContent,
    host: typeof window.quovaneHost.printPdf });
  print.click();
`;

test('the trial balance prints through the host print path', async () => {
  const home = hostHome();
  const output = join(home.root, 'printed.pdf');
  const host = startHost(home, PAGE_SCRIPT, { env: { QV_TEST_PRINT_TO: output } });
  running.push(host);

  const ready = await host.next(90000);
  assert.equal(ready.error, undefined, ready.error);
  assert.equal(ready.heading, 'Trial Balance');
  assert.equal(ready.host, 'function');

  // The page builds the PDF and hands it over after the click; the file appears when printed.
  let text = '';
  for (let i = 0; i < 200 && !text.includes('TOTALS'); i++) {
    await new Promise((r) => setTimeout(r, 100));
    if (existsSync(output) && statSync(output).size > 0) {
      try { text = execFileSync('pdftotext', ['-layout', output, '-'], { encoding: 'utf8' }); } catch { /* still being written */ }
    }
  }
  assert.match(text, /Trial Balance/, `printed text:\n${text}\nprogram output:\n${host.output.join('\n')}`);
  // Poppler draws the page's text into the print job glyph by glyph; the text read back from
  // it can carry a space after a first letter ("C ash"), so it is compared without spaces.
  const compact = text.replace(/[ \t]+/g, '');
  assert.match(compact, /Period:\d{4}-\d{2}-\d{2}to\d{4}-\d{2}-\d{2}/);
  assert.match(compact, /Cash-in-Hand\nCashA\/cRs\.1234\.50\n/);
  assert.match(compact, /SalesA\/cRs\.1234\.50\n/);
  assert.match(compact, /TOTALSRs\.1234\.50Rs\.1234\.50/);
  execFileSync('pdftoppm', ['-png', '-r', '60', '-singlefile', output, artifactPath('host-printed-trial-balance').replace(/\.png$/, '')]);
});
