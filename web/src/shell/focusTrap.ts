// One focus behaviour for every dialog of the program: focus moves into the dialog when it
// opens, Tab and Shift+Tab stay inside it while it is on top, and focus goes back to what was
// focused before it opened when it closes.
import type { RefObject } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

// The dialogs open now, the most recent last: Escape and the trap belong to the top one.
const openDialogs: symbol[] = [];

/** Whether any dialog is open (page-wide keys such as F2 wait while one is). */
export function isDialogOpen(): boolean {
  return openDialogs.length > 0;
}

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), iframe, [tabindex]:not([tabindex="-1"])';
// Where focus starts when the dialog names no element: its first field, else its first button
// other than the close (×) button.
const FIRST_STOP =
  'input:not([readonly]):not([disabled]):not([type="hidden"]), textarea:not([disabled]), select:not([disabled]), button:not([data-dialog-close]):not([disabled])';

export interface FocusTrapOptions {
  /** Called for Escape while this dialog is on top; without it Escape is left to the page. */
  onEscape?: () => void;
  /** The element to focus on opening, instead of the first field. */
  initialFocus?: RefObject<HTMLElement>;
}

function focusables(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => el.offsetParent !== null || el === document.activeElement,
  );
}

/** Makes the element behind `panel` a modal dialog for focus and the keyboard. */
export function useFocusTrap(panel: RefObject<HTMLElement>, options: FocusTrapOptions = {}): void {
  const latest = useRef(options);
  latest.current = options;

  // A layout effect, not a plain one: the dialog takes focus (and page-wide keys learn it is
  // open) in the same task that puts it on screen. A plain effect runs a frame later, when a
  // field the cashier has already started typing in would lose focus mid-entry.
  useLayoutEffect(() => {
    const me = Symbol('dialog');
    openDialogs.push(me);
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const start = latest.current.initialFocus?.current
      ?? panel.current?.querySelector<HTMLElement>(FIRST_STOP)
      ?? panel.current;
    start?.focus();

    const isTop = () => openDialogs[openDialogs.length - 1] === me;
    const onKey = (event: KeyboardEvent) => {
      if (!isTop() || !panel.current) return;
      const onEscape = latest.current.onEscape;
      if (event.key === 'Escape' && onEscape) {
        event.preventDefault();
        event.stopPropagation();
        onEscape();
      } else if (event.key === 'Tab') {
        const items = focusables(panel.current);
        if (items.length === 0) {
          event.preventDefault();
          return;
        }
        const first = items[0];
        const last = items[items.length - 1];
        const active = document.activeElement as HTMLElement | null;
        const inside = active !== null && panel.current.contains(active);
        if (event.shiftKey && (!inside || active === first)) {
          event.preventDefault();
          last.focus();
        } else if (!event.shiftKey && (!inside || active === last)) {
          event.preventDefault();
          first.focus();
        }
      }
    };
    // Focus that escapes (a click on the page behind) is brought back into the top dialog.
    const onFocusIn = (event: FocusEvent) => {
      if (isTop() && panel.current && !panel.current.contains(event.target as Node)) {
        (focusables(panel.current)[0] ?? panel.current).focus();
      }
    };
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('focusin', onFocusIn);
      openDialogs.splice(openDialogs.indexOf(me), 1);
      // Back to the opener; when it is gone, to the dialog now on top.
      if (previous && previous.isConnected && previous !== document.body) {
        previous.focus();
      } else {
        const others = [...document.querySelectorAll<HTMLElement>('[aria-modal="true"]')].filter((el) => el !== panel.current);
        const top = others[others.length - 1];
        if (top) (focusables(top)[0] ?? top).focus();
      }
    };
  }, []);
}
