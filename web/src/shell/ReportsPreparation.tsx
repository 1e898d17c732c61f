import type { ComponentChildren } from 'preact';
import { useEffect } from 'preact/hooks';
import { isDesktopHost } from '../platform/bridge';
import { callCore } from '../platform/core';

/**
 * After the start's first paint and its own core calls (restore, device binding, backup check):
 * the sooner it starts, the likelier an owner opening Reports soon after the start finds it
 * ready. The writes that follow (the data file's save) run off the page's thread.
 */
export const PREPARE_AFTER_MS = 1_000;

/**
 * Makes the Reports view's snapshot of the sales ahead of its first opening, inside the desktop
 * program only (where the stored sales carry change stamps; a plain browser's core would do
 * nothing): some seconds after the start, one slice of the sales per core call with a macrotask
 * between, so the counter stays responsive, until the core says it is done. A core call that
 * fails stops it quietly: the view then reads the sales when it opens, as without this.
 */
export function ReportsPreparation({ children }: { children: ComponentChildren }) {
  useEffect(() => {
    if (!isDesktopHost()) return;
    let timer: ReturnType<typeof setTimeout>;
    const slice = () => {
      let done = true;
      try {
        done = callCore<{ done?: boolean }>('reportsPrepare').done !== false;
      } catch {
        // stopped: the opening reads what is left
      }
      if (!done) timer = setTimeout(slice, 0);
    };
    timer = setTimeout(slice, PREPARE_AFTER_MS);
    return () => clearTimeout(timer);
  }, []);
  return <>{children}</>;
}
