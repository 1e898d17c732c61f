// The synchronous key-value engines the core stores records in.
//
// Local storage is the default. A host may provide a better engine (durable, larger) by
// defining `window.quovaneHostStorage` before the page's scripts run; when present it is used
// instead of `window.localStorage` for everything: records, the mirror snapshot and restore,
// and the theme word. Contract of such an engine (all synchronous):
//   getItem(key)   -> string | null
//   setItem(key, value)   throws when it cannot store: an error whose `name` is
//                         "QuotaExceededError" (or `code` 22) means "storage full", which the
//                         record store answers by evicting internal snapshots; any other error
//                         is logged and the write dropped
//   removeItem(key)
//   keys()         -> string[] in the engine's enumeration order
// and optionally, for the WebAssembly core whose texts are UTF-8 bytes already:
//   itemByteLength(key)        -> the value's length in UTF-8 bytes | null when absent
//   readItemBytes(key, out)    -> that length | null; copies the value's UTF-8 bytes into the
//                                 Uint8Array `out` when they fit
//   setItemBytes(key, bytes)   stores the text those UTF-8 bytes spell; throws like setItem
// and optionally, so that a reader can tell an unchanged value without reading it:
//   changeStamp(key)   -> a number that changes whenever the key's value may have changed,
//                         by any writer (engines that cannot promise that leave it out)
// and optionally, for an engine that keeps the program's data file itself:
//   saveMirror(keys)   starts writing the data file in the background with those keys' values
//                      as stored then (the page saves nothing itself)
// and optionally, for an engine that also writes the automatic backup file itself:
//   writeBackupFile(path, pieces, passphrases, done)  starts writing the file in the background
//                      under write_file's rules: `pieces` are texts and {rows, header, optional}
//                      for the lists it reads from its rows; `done(null | errorText)` follows
// and optionally, for an engine that keeps the growing lists as rows (one stored element each),
// so that a change of a long list writes only the rows it changes:
//   readRows(list, passphrases?) -> the list's rows in order as text, one line "id<TAB>value"
//                         per row; given passphrases, a row the engine opens with one of them
//                         is a line "id<TAB><TAB>text" (its record text) instead
//   readRowsBytes(list, passphrases?) -> the same text as UTF-8 bytes (optional)
//   countRows(list)    -> how many rows the list has, without reading them
//   insertRows(list, before, values) -> the new rows' ids, comma-separated; `values` holds one
//                         value per line, put before the row `before` (at the end when null,
//                         in front of the first row for 0); throws like setItem
//   removeRows(list, ids)   removes the rows of the comma-separated ids, every row of the
//                           list when `ids` is empty
//   readRowsPageBytes(list, passphrases, offset, limit) -> as readRowsBytes, `limit` rows from
//                         the `offset`th (optional: a screen's page of a long list)
//   readListSummary(list) -> the summary kept beside the list, null when none describes the
//                         list as it is now (the engine drops it at any change of the list)
//   writeListSummary(list, value)  keeps `value` as the list's summary; throws like setItem
// and optionally, for such an engine that also keeps versions of its rows (internal snapshots
// that do not copy the lists):
//   pinRowsVersion(owner) -> a version under which the rows as they are now stay readable
//                         while the key `owner` is stored; throws like setItem
//   restoreRows(list, version, owner)  makes the list's rows those of the version kept for the
//                         key `owner`; throws like setItem
// and optionally, so that the writes of one operation survive a crash together or not at all:
//   beginTransaction()   -> true when the sets and removes that follow are held back until
//                           commitTransaction() (throws like setItem, and then keeps none of
//                           them) or dropped by rollbackTransaction()

/** A piece of the backup file: text as it stands, or a list the engine reads from its rows. */
export type BackupFilePiece = string | { rows: string; header: string; optional: boolean };

export interface SyncKeyValueEngine {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  keys(): string[];
  itemByteLength?(key: string): number | null;
  readItemBytes?(key: string, out: Uint8Array): number | null;
  setItemBytes?(key: string, utf8: Uint8Array): void;
  changeStamp?(key: string): number;
  saveMirror?(keys: string[], passphrases?: string[]): void;
  writeBackupFile?(
    path: string,
    pieces: BackupFilePiece[],
    passphrases: string[],
    done: (failure: string | null) => void,
  ): void;
  readRows?(list: string, passphrases?: string[]): string;
  readRowsBytes?(list: string, passphrases?: string[]): Uint8Array;
  countRows?(list: string): number;
  readRowsPageBytes?(list: string, passphrases: string[], offset: number, limit: number): Uint8Array;
  readListSummary?(list: string): string | null;
  writeListSummary?(list: string, value: string): void;
  insertRows?(list: string, before: number | null, values: string): string;
  removeRows?(list: string, ids: string): void;
  pinRowsVersion?(owner: string): number;
  restoreRows?(list: string, version: number, owner: string): void;
  beginTransaction?(): boolean;
  commitTransaction?(): void;
  rollbackTransaction?(): void;
}

/** Set by the desktop host when the records live in its database and it cannot be opened. */
export interface StorageUnavailable {
  path: string;
  error: string;
}

declare global {
  interface Window {
    quovaneHostStorage?: SyncKeyValueEngine;
    quovaneHostStorageUnavailable?: StorageUnavailable;
  }
}

/** Why the program's database cannot be used, when the host says so; null otherwise. */
export function storageUnavailable(): StorageUnavailable | null {
  return window.quovaneHostStorageUnavailable ?? null;
}

/**
 * An engine that refuses every call: once the records have moved into the host's database,
 * local storage holds only stale copies, and nothing may read or write them in its place.
 */
function refusingEngine(why: StorageUnavailable): SyncKeyValueEngine {
  const refuse = (): never => {
    throw new Error(`The database could not be opened: ${why.path}`);
  };
  return { getItem: refuse, setItem: refuse, removeItem: refuse, keys: refuse };
}

/** Adapts a Web Storage object (localStorage, sessionStorage) to the engine contract. */
export function webStorageEngine(storage: Storage): SyncKeyValueEngine {
  return {
    getItem: (key) => storage.getItem(key),
    setItem: (key, value) => storage.setItem(key, value),
    removeItem: (key) => storage.removeItem(key),
    keys: () => {
      const out: string[] = [];
      for (let i = 0; i < storage.length; i++) {
        const key = storage.key(i);
        if (key !== null) out.push(key);
      }
      return out;
    },
  };
}

/** Storage refused for lack of space, as web views and host engines report it. */
export function isQuotaError(error: unknown): boolean {
  const e = error as { name?: unknown; code?: unknown } | null;
  return (
    !!e &&
    (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' ||
      e.code === 22 || e.code === 1014)
  );
}

let local: SyncKeyValueEngine | null = null;
let session: SyncKeyValueEngine | null = null;

/**
 * The persistent engine: the host's when it provides one, none at all when the host's
 * database holds the records but cannot be opened, else the page's local storage.
 */
export function localEngine(): SyncKeyValueEngine {
  const unavailable = storageUnavailable();
  local ??= window.quovaneHostStorage ??
    (unavailable ? refusingEngine(unavailable) : webStorageEngine(window.localStorage));
  return local;
}

/** Session storage (the sign-in flag); never mirrored, always the page's own. */
export function sessionEngine(): SyncKeyValueEngine {
  session ??= webStorageEngine(window.sessionStorage);
  return session;
}

/** Error text as a console line would show it: "QuotaExceededError: ...". */
export function errorText(error: unknown): string {
  if (error instanceof Error || (error && typeof error === 'object' && 'name' in error)) {
    const e = error as { name?: string; message?: string };
    return `${e.name ?? 'Error'}: ${e.message ?? ''}`;
  }
  return String(error);
}
