// Loads the WebAssembly core once and exposes a typed wrapper around its facade. The core's
// effects are injected here as `qvPlatform` (read by core/platform/browser_services_wasm.cpp):
// the storage engines, the crypto primitives, and the mirror's save timer.
import createQuovaneCore from '../../generated/quovane_core.mjs';
import { coreCrypto } from './crypto';
import { scheduleMirrorSave } from './mirror';
import { errorText, isQuotaError, localEngine, sessionEngine, type SyncKeyValueEngine } from './storage';

export interface CoreModule {
  roundMoney(x: number): number;
  roundQuantity(x: number): number;
  call(name: string, argsJson: string): string;
  operationNames(): string;
  /** The serialised store snapshot as bytes in core memory, valid until the next core call. */
  storageSnapshotView(): Uint8Array;
  /** A core buffer of `size` bytes for storageRestoreFromInput. */
  storageInputView(size: number): Uint8Array;
  storageRestoreFromInput(length: number): boolean;
  /** The automatic backup file's text as of now, as bytes in core memory (until the next call). */
  autoBackupFileView(): Uint8Array;
  /** The last long export's bytes (a workbook's XML parts, a PDF's page contents), until the next call. */
  exportView(): Uint8Array;
}

/**
 * What the core's browser services call. Values cross as UTF-8 bytes in the core's memory:
 * copied there and back by an engine with byte operations (the desktop host's), else through
 * TextEncoder/TextDecoder.
 */
function corePlatform() {
  const engine = (area: number) => (area === 0 ? localEngine() : sessionEngine());
  const platform = {
    storage: engine,
    encoder: new TextEncoder(),
    decoder: new TextDecoder(),
    /** What the core takes next with `take`: a text, UTF-8 bytes, or a value the engine copies itself. */
    fetched: null as string | Uint8Array | { engine: SyncKeyValueEngine; key: string } | null,
    lastError: '',
    /**
     * Starts a read: the value's length (bytes, or UTF-16 units of a text), -1 when absent,
     * -2 when the engine failed (text in lastError). Nothing thrown here may reach the core.
     */
    fetch(area: number, key: string): number {
      try {
        const e = engine(area);
        if (e.itemByteLength && e.readItemBytes) {
          const length = e.itemByteLength(key);
          if (length === null) return -1;
          platform.fetched = { engine: e, key };
          return length;
        }
        const value = e.getItem(key);
        if (value === null || value === undefined) return -1;
        return platform.fetchText(value);
      } catch (error) {
        platform.fetched = null;
        platform.lastError = errorText(error);
        return -2;
      }
    },
    fetchText(text: string): number {
      platform.fetched = text;
      return text.length;
    },
    /**
     * Copies the fetched value as UTF-8 into `out`: the bytes written, -1 when it does not
     * fit, -2 when the engine failed (text in lastError).
     */
    take(out: Uint8Array): number {
      const value = platform.fetched;
      if (value === null) return -1;
      if (typeof value === 'string') {
        const result = platform.encoder.encodeInto(value, out);
        if (result.read !== value.length) return -1;
        platform.fetched = null;
        return result.written;
      }
      if (value instanceof Uint8Array) {
        if (value.length > out.length) return -1;
        out.set(value);
        platform.fetched = null;
        return value.length;
      }
      let length: number | null;
      try {
        length = value.engine.readItemBytes!(value.key, out);
      } catch (error) {
        platform.fetched = null;
        platform.lastError = errorText(error);
        return -2;
      }
      if (length === null || length > out.length) return -1;
      platform.fetched = null;
      return length;
    },
    /** 0 stored, 1 storage full, 2 other failure (text in lastError). */
    setItem(area: number, key: string, utf8: Uint8Array): number {
      try {
        const e = engine(area);
        if (e.setItemBytes) e.setItemBytes(key, utf8);
        else e.setItem(key, platform.decoder.decode(utf8));
        return 0;
      } catch (error) {
        platform.lastError = errorText(error);
        return isQuotaError(error) ? 1 : 2;
      }
    },
    /** The engine's change stamp of the key; -1 when it keeps none, -2 when it failed. */
    changeStamp(area: number, key: string): number {
      try {
        const e = engine(area);
        return e.changeStamp ? e.changeStamp(key) : -1;
      } catch (error) {
        platform.lastError = errorText(error);
        return -2;
      }
    },
    /** 1 when the engine keeps lists as rows (readRows and the others below), else 0. */
    hasRows(area: number): number {
      const e = engine(area);
      return e.readRows && e.countRows && e.insertRows && e.removeRows ? 1 : 0;
    },
    /** How many rows the list has; -2 failed. */
    countRows(area: number, list: string): number {
      try {
        return engine(area).countRows!(list);
      } catch (error) {
        platform.lastError = errorText(error);
        return -2;
      }
    },
    /**
     * Starts a read of the list's rows as text ("id\tvalue" lines; "id\t\ttext" for a row the
     * engine opened with one of the passphrases, a JSON array or ""): its length (in bytes
     * when the engine gives UTF-8), -2 failed.
     */
    fetchRows(area: number, list: string, passphrases: string): number {
      try {
        const e = engine(area);
        const openWith = passphrases ? JSON.parse(passphrases) : undefined;
        if (e.readRowsBytes) {
          platform.fetched = e.readRowsBytes(list, openWith);
          return platform.fetched.length;
        }
        return platform.fetchText(e.readRows!(list, openWith));
      } catch (error) {
        platform.fetched = null;
        platform.lastError = errorText(error);
        return -2;
      }
    },
    /**
     * Starts a read of `limit` rows from the `offset`th, as fetchRows: its length, -2 failed,
     * -4 when the engine reads no pages (the core then reads the list whole).
     */
    fetchRowsPage(area: number, list: string, passphrases: string, offset: number, limit: number): number {
      try {
        const e = engine(area);
        if (!e.readRowsPageBytes) return -4;
        platform.fetched = e.readRowsPageBytes(list, passphrases ? JSON.parse(passphrases) : [], offset, limit);
        return platform.fetched.length;
      } catch (error) {
        platform.fetched = null;
        platform.lastError = errorText(error);
        return -2;
      }
    },
    /** Starts a read of the list's summary: its length, -1 none (or the engine keeps none), -2 failed. */
    fetchSummary(area: number, list: string): number {
      try {
        const summary = engine(area).readListSummary?.(list) ?? null;
        return summary === null ? -1 : platform.fetchText(summary);
      } catch (error) {
        platform.fetched = null;
        platform.lastError = errorText(error);
        return -2;
      }
    },
    /** Keeps the list's summary: 0 stored, 1 storage full, 2 other failure, 3 the engine keeps none. */
    storeSummary(area: number, list: string, value: string): number {
      try {
        const e = engine(area);
        if (!e.writeListSummary) return 3;
        e.writeListSummary(list, value);
        return 0;
      } catch (error) {
        platform.lastError = errorText(error);
        return isQuotaError(error) ? 1 : 2;
      }
    },
    /** The length of the new rows' ids text to take; -1 storage full, -3 other failure. */
    insertRows(area: number, list: string, before: number, utf8Values: Uint8Array): number {
      try {
        const ids = engine(area).insertRows!(list, before < 0 ? null : before, platform.decoder.decode(utf8Values));
        return platform.fetchText(ids);
      } catch (error) {
        platform.fetched = null;
        platform.lastError = errorText(error);
        return isQuotaError(error) ? -1 : -3;
      }
    },
    /** 1 when the engine keeps versions of its rows (pinRowsVersion, restoreRows), else 0. */
    keepsVersions(area: number): number {
      const e = engine(area);
      return e.pinRowsVersion && e.restoreRows ? 1 : 0;
    },
    /** A new version of the rows kept while the key `owner` is stored; -1 storage full, -3 failed. */
    pinVersion(area: number, owner: string): number {
      try {
        return engine(area).pinRowsVersion!(owner);
      } catch (error) {
        platform.lastError = errorText(error);
        return isQuotaError(error) ? -1 : -3;
      }
    },
    /** Makes the list's rows those of the version kept for `owner`: 0, 1 storage full, 2 failed. */
    restoreRows(area: number, list: string, version: number, owner: string): number {
      try {
        engine(area).restoreRows!(list, version, owner);
        return 0;
      } catch (error) {
        platform.lastError = errorText(error);
        return isQuotaError(error) ? 1 : 2;
      }
    },
    /** Removes the rows of the comma-separated ids (every row of the list for none): 0, or 2 failed. */
    removeRows(area: number, list: string, ids: string): number {
      try {
        engine(area).removeRows!(list, ids);
        return 0;
      } catch (error) {
        platform.lastError = errorText(error);
        return 2;
      }
    },
    /** 1 when the engine holds the writes that follow until endTransaction, else 0. */
    beginTransaction(area: number): number {
      try {
        return engine(area).beginTransaction?.() ? 1 : 0;
      } catch (error) {
        platform.lastError = errorText(error);
        return 0;
      }
    },
    /** Commits (or drops) the held writes: 0 stored, 1 storage full, 2 other failure. */
    endTransaction(area: number, commit: boolean): number {
      const e = engine(area);
      try {
        if (commit) e.commitTransaction!();
        else e.rollbackTransaction!();
        return 0;
      } catch (error) {
        platform.lastError = errorText(error);
        return isQuotaError(error) ? 1 : 2;
      }
    },
    removeItem(area: number, key: string): number {
      try {
        engine(area).removeItem(key);
        return 0;
      } catch (error) {
        platform.lastError = errorText(error);
        return 2;
      }
    },
    crypto: coreCrypto(),
    recordChanged: scheduleMirrorSave,
  };
  return platform;
}

let loading: Promise<CoreModule> | null = null;
let loaded: CoreModule | null = null;

export function loadCore(): Promise<CoreModule> {
  if (!loading) {
    loading = (createQuovaneCore({ qvPlatform: corePlatform() }) as Promise<CoreModule>).then((module) => {
      loaded = module;
      return module;
    });
  }
  return loading;
}

/** The core, once `loadCore()` has resolved (the shell awaits it before any page renders). */
export function core(): CoreModule {
  if (!loaded) throw new Error('core not loaded yet');
  return loaded;
}

/** Calls a facade operation: JSON in, JSON out. */
export function callCore<T = unknown>(name: string, args: unknown = {}): T {
  return JSON.parse(core().call(name, JSON.stringify(args))) as T;
}

/**
 * For operations that only read: the core's refusal (a stored list that could not be read) is
 * thrown as an error with its reason, instead of being taken for the figures asked for.
 */
export function readCore<T = unknown>(name: string, args: unknown = {}): T {
  const answer = callCore<unknown>(name, args);
  if (answer !== null && typeof answer === 'object') {
    const { ok, reason } = answer as { ok?: unknown; reason?: unknown };
    if (ok === false && typeof reason === 'string') throw new Error(reason);
  }
  return answer as T;
}
