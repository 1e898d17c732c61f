// The start-up steps other rooms provide, gathered in one place so App.tsx reads as the
// start-up order itself.
import type { AutoBackupTasks } from './AutoBackupRunner';
import { createSnapshot, runAutoBackup } from '../platform/backups';

export { RestoreGate } from '../platform/restore_gate';
export { obtainDeviceIdentifier } from '../platform/device_id';

/** The automatic backup check and the close snapshot, run by AutoBackupRunner. */
export const autoBackupTasks: AutoBackupTasks = {
  runAutoBackup,
  createSnapshot: () => {
    const result = createSnapshot();
    if (!result.ok) console.warn('Auto-backup error:', result.reason);
  },
};
