import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { loadCore } from '../platform/core';
import { StartupWait } from './StartupWait';

declare global {
  interface Window {
    quovaneCore?: unknown;
  }
}

/** Loads the WebAssembly core before anything that reads records runs. */
export function CoreGate({ children }: { children: ComponentChildren }) {
  const [state, setState] = useState<'loading' | 'ready' | Error>('loading');
  useEffect(() => {
    loadCore().then(
      (core) => {
        window.quovaneCore = core;
        setState('ready');
      },
      (error) => setState(error instanceof Error ? error : new Error(String(error))),
    );
  }, []);
  if (state === 'ready') return <>{children}</>;
  if (state === 'loading') return <StartupWait />;
  return (
    <div class="qv-centre">
      <div class="qv-startup-error" role="alert">
        <h1>{__QV_BUILD_CONFIG__.product_name} could not start</h1>
        <p>The program's core did not load. Reload the page; if this keeps happening, call the helpline.</p>
        <pre>{state.message}</pre>
      </div>
    </div>
  );
}
