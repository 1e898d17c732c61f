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

export interface SyncKeyValueEngine {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  keys(): string[];
  itemByteLength?(key: string): number | null;
  readItemBytes?(key: string, out: Uint8Array): number | null;
  setItemBytes?(key: string, utf8: Uint8Array): void;
}

declare global {
  interface Window {
    quovaneHostStorage?: SyncKeyValueEngine;
  }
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

/** The persistent engine: the host's when it provides one, else the page's local storage. */
export function localEngine(): SyncKeyValueEngine {
  local ??= window.quovaneHostStorage ?? webStorageEngine(window.localStorage);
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
