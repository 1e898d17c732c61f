// Shows nothing until the start-up restore from the mirror has finished (either way), so no
// page reads records from a store that is about to be refilled.
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { restoreFromMirror } from './mirror';

let restoring: Promise<boolean> | null = null;

/** Runs the restore once per page, however often the gate is mounted. */
export function restoreOnce(): Promise<boolean> {
  restoring ??= restoreFromMirror().catch((error) => {
    console.warn('[persist] restore failed:', error);
    return false;
  });
  return restoring;
}

export function RestoreGate({ children }: { children?: ComponentChildren }) {
  const [done, setDone] = useState(false);
  useEffect(() => {
    let alive = true;
    void restoreOnce().then(() => {
      if (alive) setDone(true);
    });
    return () => {
      alive = false;
    };
  }, []);
  return done ? <>{children}</> : null;
}
