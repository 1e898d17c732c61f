import type { ComponentChildren } from 'preact';
import { useEffect } from 'preact/hooks';

export interface AutoBackupTasks {
  /** One automatic backup check; decides for itself whether a file is due. */
  runAutoBackup(): Promise<unknown>;
  /** The internal snapshot taken whenever the page closes or reloads. */
  createSnapshot(): void;
}

export const AUTO_BACKUP_CHECK_MS = 60_000;

/**
 * Shows its content at once; while mounted, checks for a due backup now and every minute, and
 * takes a snapshot when the page closes.
 */
export function AutoBackupRunner({ tasks, children }: { tasks?: AutoBackupTasks; children: ComponentChildren }) {
  useEffect(() => {
    if (!tasks) return;
    const snapshotOnClose = () => {
      try {
        tasks.createSnapshot();
      } catch (error) {
        console.warn('Auto-backup error:', error);
      }
    };
    const check = () => {
      Promise.resolve()
        .then(() => tasks.runAutoBackup())
        .catch((error) => console.warn('Auto-backup error:', error));
    };
    window.addEventListener('beforeunload', snapshotOnClose);
    check();
    const timer = setInterval(check, AUTO_BACKUP_CHECK_MS);
    return () => {
      window.removeEventListener('beforeunload', snapshotOnClose);
      clearInterval(timer);
    };
  }, [tasks]);
  return <>{children}</>;
}
