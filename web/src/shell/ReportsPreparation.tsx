import type { ComponentChildren } from 'preact';
import { useEffect } from 'preact/hooks';
import { isDesktopHost } from '../platform/bridge';
import { callCore } from '../platform/core';

/**
 * After the start's first paint and its own core calls (restore, device binding, backup check):
 * the sooner it starts, the likelier an owner opening Reports soon after the start finds it
 * ready. Not sooner: at 1 s its first steps met the start's data file save (another thread
 * reading every row) and a few held the page 51-77 ms at 100,000 sales.
 */
export const PREPARE_AFTER_MS = 2_000;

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
