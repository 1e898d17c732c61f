import type { ComponentChildren } from 'preact';
import { createPortal } from 'preact/compat';
import { useEffect, useRef } from 'preact/hooks';
import { X } from 'lucide-preact';

interface ModalProps {
  title: ComponentChildren;
  onClose: () => void;
  footer: ComponentChildren;
  children: ComponentChildren;
  wide?: boolean;
  testId?: string;
}

/**
 * A modal dialog: dimmed backdrop, title bar with a close (×) button, body and footer. Escape
 * closes. It is drawn at the end of the document so no screen's stacking order can cover it.
 */
export function Modal({ title, onClose, footer, children, wide, testId }: ModalProps) {
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    panel.current?.querySelector<HTMLElement>('input, textarea, select, button:not(.cat-modal__close)')?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      previous?.focus?.();
    };
  }, []);
  return createPortal(
    <div class="cat-modal__backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        ref={panel}
        class={`cat-modal${wide ? ' cat-modal--wide' : ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby="cat-modal-title"
        data-testid={testId}
      >
        <div class="cat-modal__head">
          <h2 id="cat-modal-title">{title}</h2>
          <button type="button" class="cat-modal__close" aria-label="Close" onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </div>
        <div class="cat-modal__body">{children}</div>
        <div class="cat-modal__foot">{footer}</div>
      </div>
    </div>,
    document.body,
  );
}
