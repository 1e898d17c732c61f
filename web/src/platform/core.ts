// Loads the WebAssembly core once and exposes a typed wrapper around its facade.
import createQuovaneCore from '../../generated/quovane_core.mjs';

export interface CoreModule {
  roundMoney(x: number): number;
  roundQuantity(x: number): number;
  call(name: string, argsJson: string): string;
  operationNames(): string;
}

let loading: Promise<CoreModule> | null = null;
let loaded: CoreModule | null = null;

export function loadCore(): Promise<CoreModule> {
  if (!loading) {
    loading = (createQuovaneCore() as Promise<CoreModule>).then((module) => {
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
