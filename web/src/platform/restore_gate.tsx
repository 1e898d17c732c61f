// Shows nothing until the start-up restore from the mirror has finished (either way), so no
// page reads records from a store that is about to be refilled.
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { restoreFromMirror } from './mirror';
import { storageUnavailable, type StorageUnavailable } from './storage';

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
  const unavailable = storageUnavailable();
  useEffect(() => {
    if (unavailable) return;  // nothing is read, restored or written
    let alive = true;
    void restoreOnce().then(() => {
      if (alive) setDone(true);
    });
    return () => {
      alive = false;
    };
  }, []);
  if (unavailable) return <DatabaseUnavailable why={unavailable} />;
  return done ? <>{children}</> : null;
}

/** Said instead of any page when the records' database cannot be opened. */
function DatabaseUnavailable({ why }: { why: StorageUnavailable }) {
  return (
    <main class="storage-unavailable" role="alert" style={{ maxWidth: '46rem', margin: '4rem auto', padding: '0 1.5rem', lineHeight: 1.5 }}>
      <h1>The database could not be opened</h1>
      <p>
        Your records are kept in <code data-testid="database-path">{why.path}</code>, which could not
        be opened{why.error ? <> ({why.error})</> : null}.
      </p>
      <p>
        Nothing was read or changed. Close the program, make sure the file is in place and
        readable (restore it from a backup copy if it is damaged), and start the program again.
      </p>
    </main>
  );
}
