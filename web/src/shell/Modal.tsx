import type { ComponentChildren } from 'preact';
import { createPortal } from 'preact/compat';
import { useRef } from 'preact/hooks';
import { X } from 'lucide-preact';
import { useFocusTrap } from './focusTrap';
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

let nextTitleId = 0;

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

  useFocusTrap(panel, { onEscape: () => close.current() });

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
        tabIndex={-1}
        data-testid={testId}
      >
        <div class="qv-modal__head">
          <h2 id={titleId}>{title}</h2>
          {titleExtra}
          <button type="button" class="qv-modal__close" data-dialog-close aria-label="Close" onClick={onClose}>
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
