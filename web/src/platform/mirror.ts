// The database mirror: a second copy of every "qv" key outside the web view's storage, in
// the desktop host's data file (written by its storage engine, `saveMirror`, or through the
// host command `save_db`; read with `load_db`) or, in a plain browser,
// in IndexedDB "quovane-persist" / "kv" / "all_data". Saved 500 ms after the last change of a
// burst; read back only to refill an empty store at start-up. What goes into a snapshot and
// how one is restored are the core's rules.
import { callCore, core, readCore } from './core';
import { isDesktopHost } from './bridge';
import { hostErrorText, invokeHost } from './hostCommands';
import { localEngine } from './storage';

export const MIRROR_SAVE_DELAY_MS = 500;
const DB_NAME = 'quovane-persist';
const DB_VERSION = 1;
const STORE_NAME = 'kv';
const ENTRY_KEY = 'all_data';

const encoder = new TextEncoder();
const decoder = new TextDecoder();
let pendingSave: ReturnType<typeof setTimeout> | null = null;
let lastChangeAt = -Infinity;

/** Milliseconds since a record last changed in this page (Infinity before any change). */
export const sinceLastChangeMs = () => performance.now() - lastChangeAt;

/** (Re)starts the save timer: one save, 500 ms after the last of a burst of changes. */
export function scheduleMirrorSave(): void {
  lastChangeAt = performance.now();
  if (pendingSave !== null) clearTimeout(pendingSave);
  pendingSave = setTimeout(() => {
    pendingSave = null;
    void saveMirrorNow();
  }, MIRROR_SAVE_DELAY_MS);
}

/** The store snapshot as the compact JSON text the mirror keeps. */
export function takeStoreSnapshotText(): string {
  return decoder.decode(core().storageSnapshotView());
}

/** The store snapshot: every non-empty "qv" key with its stored text. */
export function takeStoreSnapshot(): Record<string, string> {
  return JSON.parse(takeStoreSnapshotText()) as Record<string, string>;
}

/** Writes the store as it is now to the mirror. Failures never reach the caller. */
export async function saveMirrorNow(): Promise<void> {
  // The desktop host's engine writes the data file itself, off the page's thread: the page
  // only names the keys instead of reading and sending the whole store.
  const engine = localEngine();
  if (isDesktopHost() && engine.saveMirror) {
    try {
      engine.saveMirror(readCore<string[]>('snapshotKeys'), readCore<string[]>('storagePassphrases'));
    } catch (error) {
      console.warn('[persist] the data file save was not started:', error);
    }
    return;
  }
  let text: string;
  try {
    text = takeStoreSnapshotText();
  } catch (error) {
    // A store that cannot be read whole is not saved: a partial snapshot would replace a
    // complete data file. The next change tries again.
    console.warn('[persist] the store could not be read for the mirror:', error);
    return;
  }
  if (isDesktopHost()) {
    try {
      await invokeHost('save_db', { data: text });
    } catch (error) {
      console.warn('[persist] save_db failed:', hostErrorText(error));
    }
    return;
  }
  try {
    const db = await openMirrorDatabase();
    if (!db) return;
    await new Promise<void>((resolve, reject) => {
      const tx = db.transaction(STORE_NAME, 'readwrite');
      tx.objectStore(STORE_NAME).put(text, ENTRY_KEY);
      tx.oncomplete = () => resolve();
      tx.onerror = tx.onabort = () => reject(tx.error);
    });
  } catch {
    // The browser mirror is best effort; the next change tries again with the then current store.
  }
}

/**
 * Refills an empty store from the mirror. True when records were restored; false when the
 * store already holds a "qv" key (never merged into), or the mirror is missing or unusable.
 */
export async function restoreFromMirror(): Promise<boolean> {
  if (callCore<boolean>('storeHasProgramKeys')) return false;
  const text = await loadMirrorText();
  if (!text) return false;
  const view = core().storageInputView(text.length * 3);
  const { written } = encoder.encodeInto(text, view);
  return core().storageRestoreFromInput(written);
}

async function loadMirrorText(): Promise<string | null> {
  if (isDesktopHost()) {
    try {
      const text = await invokeHost('load_db');
      return typeof text === 'string' ? text : null;
    } catch {
      return null;
    }
  }
  try {
    const db = await openMirrorDatabase();
    if (!db) return null;
    return await new Promise<string | null>((resolve, reject) => {
      const request = db.transaction(STORE_NAME, 'readonly').objectStore(STORE_NAME).get(ENTRY_KEY);
      request.onsuccess = () => resolve(typeof request.result === 'string' ? request.result : null);
      request.onerror = () => reject(request.error);
    });
  } catch {
    return null;
  }
}

let opening: Promise<IDBDatabase> | null = null;

/** The mirror database, opened once per page; a failed open is tried again next time. */
function openMirrorDatabase(): Promise<IDBDatabase | null> {
  if (typeof indexedDB === 'undefined') return Promise.resolve(null);
  opening ??= new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open(DB_NAME, DB_VERSION);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE_NAME)) {
        request.result.createObjectStore(STORE_NAME);
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const attempt = opening;
  attempt.catch(() => {
    if (opening === attempt) opening = null;
  });
  return attempt;
}
