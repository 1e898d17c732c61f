// Backups as the screens reach them: internal snapshots (Settings panel, Backup tab), the
// automatic backup check the shell's runner makes every minute, and the outcome of the last
// backup files. The rules (when a file is due, its name and folder, the documents) are the
// core's; this module only writes the file through the platform bridge.
import { isDesktopHost, isMobileRuntime, writeUtf8File, type FileWriteResult } from './bridge';
import { callCore, core, readCore } from './core';
import { hostErrorText } from './hostCommands';
import { localEngine, type BackupFilePiece } from './storage';

export interface SnapshotListEntry {
  /** `qv_backup_` + creation time in milliseconds. */
  key: string;
  /** The creation time as ISO-8601 UTC text (empty for a key that holds no time). */
  timestamp: string;
  /** Local time, e.g. "31-Jan-2025, 04:45:03 pm". */
  label: string;
}

export type SnapshotResult = { ok: true } | { ok: false; reason: string };

/** Takes a snapshot of the current records; the oldest go so that at most 10 remain. */
export const createSnapshot = () => callCore<SnapshotResult>('createSnapshot');
/** Every snapshot, newest first. */
export const listSnapshots = () => callCore<SnapshotListEntry[]>('listSnapshots');
/** True when every record of the snapshot was restored; false leaves every record as it was. */
export const restoreSnapshot = (key: string) => callCore<boolean>('restoreSnapshot', { key });
export const deleteSnapshot = (key: string): void => {
  callCore('deleteSnapshot', { key });
};

/** What the last automatic backup files came to (members absent until the first of each). */
export interface AutoBackupStatus {
  last_success_at?: string;
  last_success_path?: string;
  last_failure_at?: string;
  /** The writer's own reason, e.g. "Payload too large (50 MiB limit)". */
  last_failure_reason?: string;
  /** The last attempt failed (no success since). */
  failing: boolean;
}

export const getAutoBackupStatus = () => callCore<AutoBackupStatus>('getAutoBackupStatus');

export type AutoBackupOutcome =
  | { outcome: 'skipped'; reason: string }
  | { outcome: 'written'; path: string }
  | { outcome: 'failed'; reason: string };

type Plan = { due: true; target: string } | { due: false; skipped: string };

/** One automatic backup check: writes a file when one is due, and records what came of it. */
export async function runAutoBackup(): Promise<AutoBackupOutcome> {
  const plan = callCore<Plan>('planAutoBackup', {
    desktopHost: isDesktopHost(),
    mobileRuntime: isMobileRuntime(),
  });
  if (!plan.due) return { outcome: 'skipped', reason: plan.skipped };
  let result: FileWriteResult;
  try {
    result = await writeBackupFile(plan.target);
  } catch (error) {
    // The document could not be made or handed over (the core out of memory, say): as much a
    // failed backup as a refused write, and the Backup tab must say so.
    result = { ok: false, reason: hostErrorText(error) };
  }
  callCore('recordAutoBackupOutcome', result);
  return result.ok
    ? { outcome: 'written', path: result.resolvedPath || plan.target }
    : { outcome: 'failed', reason: result.reason };
}

/**
 * The desktop host's engine writes the file itself, reading the long lists from its rows on a
 * thread of its own: the page only gives the small records. Elsewhere the core makes the
 * whole document and the bridge writes it.
 */
async function writeBackupFile(target: string): Promise<FileWriteResult> {
  const engine = isDesktopHost() ? localEngine() : undefined;
  if (!engine?.writeBackupFile) return writeUtf8File(target, core().autoBackupFileView());
  const pieces = readCore<BackupFilePiece[]>('autoBackupFilePieces');  // a refusal throws its reason
  const passphrases = readCore<string[]>('storagePassphrases');
  const failure = await new Promise<string | null>((done) => engine.writeBackupFile!(target, pieces, passphrases, done));
  return failure === null ? { ok: true, resolvedPath: target } : { ok: false, reason: failure };
}
