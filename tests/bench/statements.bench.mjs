// The six statements in the browser build on a book of 20,000 and 200,000 vouchers (half of
// them point-of-sale sales, half the receipts that settle them) over 60 ledgers, cold (the
// stored lists changed since the last read: decrypt and parse, then compute) and warm (lists
// already parsed), each timed through the facade as the screens call it (result parsed).
// Such a book is far beyond the browser's 5.2 million characters of local storage, so the page
// gets an in-memory storage engine (the same contract as the desktop host's engine).
// Prints medians and how they grow from 20,000 to 200,000; target warm < 50 ms at 20,000.
import { openApp } from '../e2e/lib/browser.mjs';
import { installMemoryEngine } from './lib/memory_engine.mjs';

// QV_STATEMENT_SIZES=20000 runs the smaller book only.
const SIZES = (process.env.QV_STATEMENT_SIZES ?? '20000,200000').split(',').map(Number);

// Runs in the page; must not close over anything.
function timeStatements({ vouchers, runs }) {
  const call = (name, args = {}) => JSON.parse(window.quovaneCore.call(name, JSON.stringify(args)));
  const engine = window.quovaneHostStorage;
  for (const key of engine.keys()) if (key.startsWith('qv_acc')) engine.removeItem(key);
  call('seedDefaultsIfNeeded');
  const customers = [];
  for (let c = 0; c < 40; c++) {
    customers.push(call('addLedger', { fields: { name: `Customer ${c}`, group_id: 'grp-debtors', opening_balance: 0, opening_type: 'debit' } }).id);
  }
  for (const [name, group] of [['Rent', 'grp-indirect-exp'], ['Electricity', 'grp-indirect-exp'],
    ['Wages', 'grp-indirect-exp'], ['Repairs', 'grp-indirect-exp'], ['Current Account', 'grp-bank'],
    ['Savings Account', 'grp-bank'], ['Supplier A', 'grp-creditors'], ['Supplier B', 'grp-creditors']]) {
    call('addLedger', { fields: { name, group_id: group, opening_balance: 0, opening_type: 'debit' } });
  }
  const round2 = (x) => Math.round(x * 100) / 100;
  const sales = vouchers / 2;
  const list = [];
  const start = Date.UTC(2024, 3, 1);
  for (let n = 0; n < sales; n++) {
    const date = new Date(start + Math.floor(n * 655 / sales) * 86400000).toISOString().slice(0, 10);
    const invoice = `INV-${n + 1}`;
    const customer = customers[n % 40];
    const goods = 100 + ((n * 37) % 5000) / 4;
    const services = n % 3 ? 0 : 50;
    const tax = round2((goods + services) * 0.18);
    const total = round2(goods + services + tax);
    const created_at = `${date}T05:00:00.000Z`;
    const entries = [{ ledger_id: customer, amount: total, type: 'debit' },
      { ledger_id: 'led-sales', amount: goods, type: 'credit' }];
    if (services > 0) entries.push({ ledger_id: 'led-service-income', amount: services, type: 'credit' });
    entries.push({ ledger_id: 'led-gst-output', amount: tax, type: 'credit' });
    list.push({ id: `s-${n}`, type: 'sales', number: `POS-${invoice}`, date,
      narration: `POS ${invoice} — Customer ${n % 40}`, entries, party_ledger_id: customer,
      source: 'pos', source_ref: `t-${n}`, created_at });
    list.push({ id: `r-${n}`, type: 'receipt', number: `RCT-${n + 1}`, date,
      narration: `Receipt for ${invoice}`,
      entries: [{ ledger_id: n % 2 ? 'led-cash' : 'led-upi-bank', amount: total, type: 'debit' },
        { ledger_id: customer, amount: total, type: 'credit' }],
      source: 'manual', created_at });
  }
  list.reverse();
  if (!call('writeRecord', { key: 'qv_acc_vouchers', text: JSON.stringify(list) })) {
    return { error: 'the book could not be stored' };
  }
  // Two encryptions of each list: switching between them changes every stored text, so the
  // next read decrypts and parses again (the core keeps one parse per stored text).
  const keys = ['qv_acc_groups', 'qv_acc_ledgers', 'qv_acc_vouchers'];
  const variants = keys.map((key) => {
    const first = engine.getItem(key);
    call('writeRecord', { key, text: call('readRecord', { key }) });
    return [first, engine.getItem(key)];
  });
  let flip = 0;
  const unparse = () => {
    flip ^= 1;
    keys.forEach((key, i) => engine.setItem(key, variants[i][flip]));
  };

  const fy = { from: '2025-04-01', to: '2026-03-31' };
  const statements = {
    dayBook: ['listDayBook', fy],
    ledgerStatement: ['buildLedgerStatement', { ledger_id: 'led-cash', ...fy }],
    trialBalance: ['computeTrialBalance', fy],
    tradingAccount: ['computeTradingAccount', fy],
    profitAndLoss: ['computeProfitAndLoss', fy],
    balanceSheet: ['computeBalanceSheet', { asOf: '2026-01-15' }],
  };
  const median = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const figures = {};
  for (const [label, [name, args]] of Object.entries(statements)) {
    const warm = [];
    const cold = [];
    for (let r = 0; r < runs; r++) {
      unparse();
      let t = performance.now();
      const result = call(name, args);
      cold.push(performance.now() - t);
      if (result === null || result.ok === false) return { error: `${name} answered ${JSON.stringify(result)}` };
      t = performance.now();
      call(name, args);
      warm.push(performance.now() - t);
    }
    figures[label] = { warm: median(warm), cold: median(cold) };
  }
  return { figures };
}

const app = await openApp();
try {
  await app.context.addInitScript(installMemoryEngine);
  await app.page.goto(`${app.origin}/accounts/`);
  await app.page.waitForFunction(() => window.quovaneCore !== undefined, null, { timeout: 20000 });
  const bySize = {};
  for (const vouchers of SIZES) {
    const runs = vouchers > 50000 ? 3 : 7;
    const result = await app.page.evaluate(timeStatements, { vouchers, runs });
    if (result.error) throw new Error(result.error);
    bySize[vouchers] = result.figures;
    for (const [label, { warm, cold }] of Object.entries(result.figures)) {
      console.log(`${label.padEnd(16)} (browser) ${vouchers} vouchers: warm ${warm.toFixed(1)} ms, cold ${cold.toFixed(1)} ms (median of ${runs})`);
    }
  }
  const [small, large] = SIZES;
  let met = true;
  for (const label of Object.keys(bySize[small])) {
    const a = bySize[small][label];
    const b = bySize[large]?.[label];
    if (b) console.log(`growth ${label.padEnd(16)} ${small} -> ${large}: warm x${(b.warm / a.warm).toFixed(1)}, cold x${(b.cold / a.cold).toFixed(1)}`);
    if (a.warm >= 50) met = false;
  }
  console.log(`target warm < 50 ms for every statement at ${small}: ${met ? 'met' : 'MISSED'}`);
} finally {
  await app.done();
}
