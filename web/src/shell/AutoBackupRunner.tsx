import type { ComponentChildren } from 'preact';
import { useEffect } from 'preact/hooks';

export interface AutoBackupTasks {
  /** One automatic backup check; decides for itself whether a file is due. */
  runAutoBackup(): Promise<unknown>;
  /** The internal snapshot taken whenever the page closes or reloads. */
  createSnapshot(): void;
}

export const AUTO_BACKUP_CHECK_MS = 60_000;
/** The host closes the page within its grace period (5 s) after calling the hook. */
const HOST_CLOSE_WINDOW_MS = 6_000;

declare global {
  interface Window {
    /**
     * Called by the desktop host when its window is closed, before it goes: the web view's own
     * before-unload gives a page only 50 ms there, too little for the snapshot of a large store.
     */
    quovaneBeforeClose?: () => void;
  }
}

/**
 * Shows its content at once; while mounted, checks for a due backup now and every minute, and
 * takes a snapshot when the page closes or reloads (inside the desktop host the window's close
 * calls it through `window.quovaneBeforeClose` and waits for it).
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
    // The desktop host calls its hook first and then closes the page as usual: one snapshot.
    let hostSnapshotAt = -Infinity;
    const hostClosing = () => {
      hostSnapshotAt = performance.now();
      snapshotOnClose();
    };
    const unloading = () => {
      if (performance.now() - hostSnapshotAt > HOST_CLOSE_WINDOW_MS) snapshotOnClose();
    };
    window.addEventListener('beforeunload', unloading);
    window.quovaneBeforeClose = hostClosing;
    check();
    const timer = setInterval(check, AUTO_BACKUP_CHECK_MS);
    return () => {
      window.removeEventListener('beforeunload', unloading);
      if (window.quovaneBeforeClose === hostClosing) delete window.quovaneBeforeClose;
      clearInterval(timer);
    };
  }, [tasks]);
  return <>{children}</>;
}
