// The start-up steps other rooms provide, gathered in one place so App.tsx reads as the
// start-up order itself.
import type { AutoBackupTasks } from './AutoBackupRunner';

export { RestoreGate } from '../platform/restore_gate';
export { obtainDeviceIdentifier } from '../platform/device_id';

/**
 * The automatic backup check and the close snapshot. Nothing provides them yet, so the runner
 * only shows its content; the backups module sets this when it exists.
 */
export const autoBackupTasks: AutoBackupTasks | undefined = undefined;
