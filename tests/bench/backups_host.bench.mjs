// Backups in the desktop program with 10,000 stored sales (and their 20,000 vouchers):
// createSnapshot (it runs while the window closes), restoreSnapshot, and one automatic backup
// file (document built, written by the web process under write_file's rules, outcome recorded).
// Targets: snapshot < 300 ms, restore < 500 ms, backup file < 1 s.
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { hostHome, startHost } from '../e2e/lib/host.mjs';
import { checkoutWithStoredSales } from './lib/checkout_page.mjs';

const RUNS = 7;
const home = hostHome();
const folder = join(home.root, 'backups');

const host = startHost(home, `
  if (location.pathname !== '/pos/') return;
  while (!window.quovaneCore) await new Promise((r) => setTimeout(r, 50));
  const core = window.quovaneCore;
  const call = (name, args = {}) => JSON.parse(core.call(name, JSON.stringify(args)));
  const seeded = (${checkoutWithStoredSales.toString()})({ sales: 10000, runs: 1 });
  if (seeded.error) { report({ error: seeded.error }); return; }
  const time = async (step) => {
    const times = [];
    for (let r = 0; r < ${RUNS}; r++) {
      const start = performance.now();
      await step();
      times.push(performance.now() - start);
    }
    return times.sort((a, b) => a - b);
  };
  const snapshot = await time(() => { if (!call('createSnapshot').ok) throw new Error('snapshot not stored'); });
  const key = call('listSnapshots')[0].key;
  const restore = await time(() => { if (!call('restoreSnapshot', { key })) throw new Error('restore failed'); });
  call('saveAppSettings', { settings: { auto_backup_enabled: true, backup_path: ${JSON.stringify(folder)} } });
  let path = '';
  const backupFile = await time(async () => {
    call('saveAppSettings', { settings: { last_auto_backup_at: null } });  // due every run
    const plan = call('planAutoBackup', { desktopHost: true });
    if (!plan.due) throw new Error('no backup due: ' + plan.skipped);
    // As the runner does (writeUtf8File): the bytes go to the disk from the core's memory.
    window.quovaneHostFiles.writeJsonBytes(plan.target, core.autoBackupFileView());
    call('recordAutoBackupOutcome', { ok: true, resolvedPath: plan.target });
    path = plan.target;
  });
  report({ snapshot, restore, backupFile, path, stored: seeded.used });
`);

const range = (times) => `${times[0].toFixed(0)}–${times[times.length - 1].toFixed(0)} ms ` +
  `(median ${times[Math.floor(times.length / 2)].toFixed(0)} ms)`;
try {
  const r = await host.next(900000);
  if (r.error) throw new Error(r.error);
  console.log(`10000 sales stored (${(r.stored / 1e6).toFixed(1)} M characters in the engine), ${RUNS} runs each:`);
  const line = (name, times, target) => console.log(`${name}: ${range(times)}; target < ${target} ms: ` +
    `${times[Math.floor(times.length / 2)] < target ? 'met' : 'MISSED'}`);
  line('createSnapshot', r.snapshot, 300);
  line('restoreSnapshot', r.restore, 500);
  line('automatic backup file', r.backupFile, 1000);
  console.log(`backup file: ${(statSync(r.path).size / 1e6).toFixed(1)} MB`);
} finally {
  await host.close();
}
