import type { ComponentChildren } from 'preact';
import { useEffect } from 'preact/hooks';
import { isDesktopHost } from '../platform/bridge';
import { callCore } from '../platform/core';
import { sinceLastChangeMs } from '../platform/mirror';
import { onNavigation } from './router';
import { preloadPage } from './routes';

/**
 * After the start's first paint and its own core calls (restore, device binding, backup check):
 * the sooner it starts, the likelier an owner opening Reports soon after the start finds it
 * ready. Not sooner: at 1 s its first steps met the start's data file save (another thread
 * reading every row) and a few held the page 51-77 ms at 100,000 sales.
 */
export const PREPARE_AFTER_MS = 2_000;

/**
 * Slices wait this long after a record changes: a sale's data file save (500 ms after it) and
 * the engine's checkpoint (2 s without writes) read the store on another thread meanwhile, and
 * a slice among them held the page 55-60 ms at 100,000 sales, where 15-30 ms is usual.
 */
export const QUIET_AFTER_CHANGE_MS = 3_000;

/**
 * And this long after a move to another page: its first paint (Reports' own first opening
 * among them) waited for one or two slices, 15-50 ms, at 100,000 sales.
 */
export const QUIET_AFTER_NAVIGATION_MS = 1_000;

/**
 * Makes the Reports view's snapshot of the sales ahead of its first opening, inside the desktop
 * program only (where the stored sales carry change stamps; a plain browser's core would do
 * nothing): some seconds after the start, one slice of the sales per core call with a macrotask
 * between, so the counter stays responsive, until the core says it is done. A core call that
 * fails stops it quietly: the view then reads the sales when it opens, as without this. The
 * Reports page's code is loaded first, so that its first opening does not wait for it while
 * slices run, and the slices give way to the counter's sales and their saves, to pages
 * opening and to automatic backups.
 */
export function ReportsPreparation({ children }: { children: ComponentChildren }) {
  useEffect(() => {
    if (!isDesktopHost()) return;
    let timer: ReturnType<typeof setTimeout>;
    let navigatedAt = -Infinity;
    const stopListening = onNavigation(() => {
      navigatedAt = performance.now();
    });
    const slice = () => {
      const wait = Math.max(QUIET_AFTER_CHANGE_MS - sinceLastChangeMs(),
        QUIET_AFTER_NAVIGATION_MS - (performance.now() - navigatedAt));
      if (wait > 0) {
        timer = setTimeout(slice, wait);
        return;
      }
      let answer: { done?: boolean; waitMs?: number } = { done: true };
      try {
        answer = callCore<{ done?: boolean; waitMs?: number }>('reportsPrepare');
      } catch {
        // stopped: the opening reads what is left
      }
      // The core asks it to wait while an automatic backup file is written.
      if (answer.done === false) timer = setTimeout(slice, answer.waitMs ?? 0);
    };
    timer = setTimeout(() => {
      preloadPage('/reports/');
      slice();
    }, PREPARE_AFTER_MS);
    return () => {
      clearTimeout(timer);
      stopListening();
    };
  }, []);
  return <>{children}</>;
}
