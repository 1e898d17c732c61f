// The billing dialogs: quantity, booking and the print confirmation after a checkout.
// Escape is handled once by the screen (it knows which dialog is on top).
import type { ComponentChildren, RefObject } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import { useFocusTrap } from '../../shell/focusTrap';
import { CheckIcon, CloseIcon, PrinterIcon } from './icons';
import { money, plainNumber } from './format';
import type { CatalogueItem } from './engine';

function Modal({ label, children, onBackdrop, initialFocus, class: cls = '' }: {
  label: string;
  children: ComponentChildren;
  onBackdrop?: () => void;
  initialFocus?: RefObject<HTMLElement>;
  class?: string;
}) {
  const panel = useRef<HTMLDivElement>(null);
  useFocusTrap(panel, { initialFocus });
  return (
    <div
      class="pos-overlay"
      onMouseDown={(e) => { if (e.target === e.currentTarget) onBackdrop?.(); }}
    >
      <div ref={panel} class={`pos-dialog ${cls}`} role="dialog" aria-modal="true" aria-label={label} tabIndex={-1}>
        {children}
      </div>
    </div>
  );
}

export function QuantityDialog({ item, symbol, text, onText, onAdd, onCancel }: {
  item: CatalogueItem;
  symbol: string;
  text: string;
  onText(text: string): void;
  onAdd(): void;
  onCancel(): void;
}) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const timer = setTimeout(() => { field.current?.focus(); field.current?.select(); }, 50);
    return () => clearTimeout(timer);
  }, []);
  const value = parseFloat(text);
  const canAdd = text.trim() !== '' && value > 0;
  return (
    <Modal label="Add quantity" onBackdrop={onCancel} class="pos-dialog--small">
      <div class="pos-qty__item">
        <span class="pos-qty__icon" aria-hidden="true">{item.icon}</span>
        <div>
          <p class="pos-qty__name">{item.name}</p>
          {item.sku && <p class="pos-muted pos-mono">{item.sku}</p>}
          <p class="pos-qty__price">{money(symbol, item.price)}</p>
        </div>
      </div>
      <label class="pos-field">
        <span>Quantity</span>
        <input
          ref={field}
          type="number"
          min="0.001"
          step="1"
          inputMode="decimal"
          aria-label="Quantity to add"
          value={text}
          onInput={(e) => onText(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              onAdd();
            }
          }}
        />
      </label>
      <div class="pos-dialog__buttons">
        <button type="button" class="pos-btn pos-btn--ghost" onClick={onCancel}>Cancel</button>
        <button type="button" class="pos-btn pos-btn--primary" disabled={!canAdd} onClick={onAdd}>
          Add to Cart
        </button>
      </div>
    </Modal>
  );
}

export interface BookingDialogProps {
  updating: boolean;
  name: string;
  notes: string;
  lineCount: number;
  totalQuantity: number;
  total: number;
  symbol: string;
  onName(text: string): void;
  onNotes(text: string): void;
  onSave(print: boolean): void;
  onClose(): void;
}

export function BookingDialog(props: BookingDialogProps) {
  const nameField = useRef<HTMLInputElement>(null);
  // The preset name is selected, so typing replaces it.
  useEffect(() => { nameField.current?.select(); }, []);
  const title = props.updating ? 'Update Booking' : 'Save as Booking';
  const qty = props.totalQuantity;
  return (
    <Modal label={title} onBackdrop={props.onClose} initialFocus={nameField}>
      <header class="pos-dialog__head">
        <h2>{title}</h2>
        <button type="button" class="pos-icon-btn" data-dialog-close aria-label="Close" onClick={props.onClose}>
          <CloseIcon size={18} />
        </button>
      </header>
      <label class="pos-field">
        <span>Name *</span>
        <input
          ref={nameField}
          type="text"
          placeholder="e.g. Table 5, John Doe, Pending payment"
          value={props.name}
          onInput={(e) => props.onName(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              props.onSave(false);
            }
          }}
        />
      </label>
      <label class="pos-field">
        <span>Notes (optional)</span>
        <textarea
          rows={2}
          placeholder="e.g. Waiting for cash, will pay later"
          value={props.notes}
          onInput={(e) => props.onNotes(e.currentTarget.value)}
        />
      </label>
      <p class="pos-booking__summary">
        {props.lineCount}
        {props.lineCount === 1 ? ' item' : ' items'}
        {' · '}
        {plainNumber(qty)}
        {qty === 1 ? ' unit' : ' units'}
        {' · '}
        <strong>{money(props.symbol, props.total)}</strong>
      </p>
      <div class="pos-dialog__buttons">
        <button type="button" class="pos-btn pos-btn--ghost" onClick={props.onClose}>Cancel</button>
        <button type="button" class="pos-btn pos-btn--secondary" onClick={() => props.onSave(false)}>
          {props.updating ? 'Update' : 'Save'}
        </button>
        <button type="button" class="pos-btn pos-btn--primary" onClick={() => props.onSave(true)}>
          <PrinterIcon size={15} /> Save &amp; Print
        </button>
      </div>
      <p class="pos-muted pos-small">
        Receipt is marked "Booking · Not yet billed" — a tax invoice will be issued when you check out.
      </p>
    </Modal>
  );
}

export function PrintConfirmDialog({ invoiceNumber, onSkip, onPreview }: {
  invoiceNumber: string;
  onSkip(): void;
  onPreview(): void;
}) {
  const preview = useRef<HTMLButtonElement>(null);
  return (
    <Modal label="Invoice Saved" class="pos-dialog--small pos-confirm" initialFocus={preview}>
      <div class="pos-check" aria-hidden="true"><CheckIcon size={30} /></div>
      <h2>Invoice Saved</h2>
      <p class="pos-mono pos-confirm__number">{invoiceNumber}</p>
      <p class="pos-muted">Print receipt now?</p>
      <div class="pos-dialog__buttons">
        <button type="button" class="pos-btn pos-btn--ghost" onClick={onSkip}>Skip (Print Later)</button>
        <button ref={preview} type="button" class="pos-btn pos-btn--primary" onClick={onPreview}>
          <PrinterIcon size={15} /> Preview &amp; Print
        </button>
      </div>
    </Modal>
  );
}
