// The frame the history, sale detail and bookings dialogs share: overlay, header with its
// tools and close button, and a scrolling body.
import type { ComponentChildren } from 'preact';
import { X } from 'lucide-preact';
import { useRef } from 'preact/hooks';
import { useFocusTrap } from '../../shell/focusTrap';
import '../print/print.css';
import './history.css';

export function ListDialog({ label, kind, heading, tools, closeLabel, onClose, footer, children }: {
  label: string;
  kind: string;
  heading: ComponentChildren;
  tools?: ComponentChildren;
  closeLabel: string;
  onClose(): void;
  footer?: ComponentChildren;
  children: ComponentChildren;
}) {
  const panel = useRef<HTMLDivElement>(null);
  useFocusTrap(panel);
  return (
    <div class={`qv-list-overlay qv-list-overlay--${kind}`} onMouseDown={(e) => { if (e.target === e.currentTarget) onClose(); }}>
      <div ref={panel} class={`qv-list qv-${kind}`} role="dialog" aria-modal="true" aria-label={label} tabIndex={-1}>
        <header class="qv-list__head">
          <div>{heading}</div>
          <div class="qv-list__tools">
            {tools}
            <button type="button" class="qv-print__icon-btn" data-dialog-close aria-label={closeLabel} onClick={onClose}>
              <X size={18} />
            </button>
          </div>
        </header>
        <div class="qv-list__body">{children}</div>
        {footer}
      </div>
    </div>
  );
}

/** One clickable row of a list: title with its badges, a second line, and figures on the right. */
export function RecordCard({ tone, title, line, amount, quantity, onClick }: {
  tone: string;
  title: ComponentChildren;
  line: string;
  amount: string;
  quantity: string;
  onClick(): void;
}) {
  return (
    <button type="button" class={`qv-card qv-card--${tone}`} onClick={onClick}>
      <span class="qv-card__main">
        <span class="qv-card__title">{title}</span>
        <span class="qv-card__line">{line}</span>
      </span>
      <span class="qv-card__figures">
        <strong>{amount}</strong>
        <span>{quantity}</span>
      </span>
    </button>
  );
}
