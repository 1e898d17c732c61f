import type { ComponentChildren } from 'preact';
import { createPortal } from 'preact/compat';
import { useEffect, useRef } from 'preact/hooks';
import { X } from 'lucide-preact';
import './modal.css';

interface ModalProps {
  title: ComponentChildren;
  onClose: () => void;
  footer: ComponentChildren;
  children: ComponentChildren;
  wide?: boolean;
  /** Extra class on the panel (its width, its look). */
  panelClass?: string;
  /** Shown in the title bar after the title (a badge). */
  titleExtra?: ComponentChildren;
  /** Drawn above every other dialog, whatever the order they opened in. */
  onTop?: boolean;
  /** A click on the backdrop leaves the dialog open (a form that would lose its input). */
  keepOnBackdrop?: boolean;
  testId?: string;
}

// The dialogs open now, the most recent last: Escape and the focus trap belong to the top one.
const openDialogs: symbol[] = [];
let nextTitleId = 0;

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/**
 * A modal dialog: dimmed backdrop, title bar with a close (×) button, body and footer. It is
 * drawn at the end of the document so no screen's stacking order can cover it. It opens with
 * focus on its first field, keeps Tab inside itself while open, and Escape closes only the
 * dialog on top; focus goes back where it was when it closes.
 */
export function Modal({ title, onClose, footer, children, wide, panelClass, titleExtra, onTop, keepOnBackdrop, testId }: ModalProps) {
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useRef(`qv-modal-title-${++nextTitleId}`).current;
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const me = Symbol('dialog');
    openDialogs.push(me);
    const previous = document.activeElement as HTMLElement | null;
    panel.current
      ?.querySelector<HTMLElement>('input:not([readonly]):not([disabled]), textarea:not([disabled]), select:not([disabled]), button:not(.qv-modal__close):not([disabled])')
      ?.focus();
    const isTop = () => openDialogs[openDialogs.length - 1] === me;
    const onKey = (event: KeyboardEvent) => {
      if (!isTop() || !panel.current) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        close.current();
      } else if (event.key === 'Tab') {
        const items = [...panel.current.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
          (el) => el.offsetParent !== null || el === document.activeElement,
        );
        if (items.length === 0) return;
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
        panel.current.querySelector<HTMLElement>(FOCUSABLE)?.focus();
      }
    };
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('focusin', onFocusIn);
      openDialogs.splice(openDialogs.indexOf(me), 1);
      if (previous && document.contains(previous)) previous.focus?.();
    };
  }, []);

  return createPortal(
    <div
      class={`qv-modal__backdrop${onTop ? ' qv-modal__backdrop--top' : ''}`}
      onMouseDown={(e) => !keepOnBackdrop && e.target === e.currentTarget && onClose()}
    >
      <div
        ref={panel}
        class={`qv-modal${wide ? ' qv-modal--wide' : ''}${panelClass ? ` ${panelClass}` : ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-testid={testId}
      >
        <div class="qv-modal__head">
          <h2 id={titleId}>{title}</h2>
          {titleExtra}
          <button type="button" class="qv-modal__close" aria-label="Close" onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </div>
        <div class="qv-modal__body">{children}</div>
        <div class="qv-modal__foot">{footer}</div>
      </div>
    </div>,
    document.body,
  );
}
