// Loads the WebAssembly core once and exposes a typed wrapper around its facade. The core's
// effects are injected here as `qvPlatform` (read by core/platform/browser_services_wasm.cpp):
// the storage engines, @noble crypto, and the mirror's save timer.
import createQuovaneCore from '../../generated/quovane_core.mjs';
import { coreCrypto } from './crypto';
import { scheduleMirrorSave } from './mirror';
import { errorText, isQuotaError, localEngine, sessionEngine } from './storage';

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
}

/** What the core's browser services call; texts cross as bytes via `fetched`/encoder. */
function corePlatform() {
  const engine = (area: number) => (area === 0 ? localEngine() : sessionEngine());
  const platform = {
    storage: engine,
    encoder: new TextEncoder(),
    decoder: new TextDecoder(),
    fetched: null as string | null,
    lastError: '',
    /** 0 stored, 1 storage full, 2 other failure (text in lastError). */
    setItem(area: number, key: string, value: string): number {
      try {
        engine(area).setItem(key, value);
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
    crypto: coreCrypto,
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
