// The start-up steps other rooms provide, gathered in one place so App.tsx reads as the
// start-up order itself.
//
// TEMPORARY until the storage room lands its modules: the restore gate and the device binding
// below open at once. Replace these two with the storage room's `RestoreGate` and
// `obtainDeviceIdentifier`.
import type { ComponentChildren } from 'preact';
import type { AutoBackupTasks } from './AutoBackupRunner';

export function RestoreGate({ children }: { children: ComponentChildren }) {
  return <>{children}</>;
}

export async function obtainDeviceIdentifier(): Promise<string> {
  return '';
}

/**
 * The automatic backup check and the close snapshot. Nothing provides them yet, so the runner
 * only shows its content; the backups module sets this when it exists.
 */
export const autoBackupTasks: AutoBackupTasks | undefined = undefined;
