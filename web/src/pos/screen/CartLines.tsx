// The cart's lines with their inline price and quantity editors. Lines are memoised so a
// change to one line (or to the catalogue) repaints only that line.
import type { RefObject } from 'preact';
import { memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { TrashIcon } from './icons';
import { money, quantityText } from './format';
import type { SaleLine } from './engine';

export type LineEditor = { lineId: string; field: 'price' | 'quantity'; text: string } | null;

export interface LineActions {
  startEdit(lineId: string, field: 'price' | 'quantity', text: string): void;
  editText(text: string): void;
  /** Applies the editor's text (Enter or leaving the field). */
  commitEdit(): void;
  cancelEdit(): void;
  increment(lineId: string): void;
  decrement(lineId: string): void;
  remove(lineId: string): void;
}

export function CartLines({ lines, symbol, editor, actions }: {
  lines: readonly SaleLine[];
  symbol: string;
  editor: LineEditor;
  actions: LineActions;
}) {
  // A line that goes away with the focus on it (its "−" or remove button, a quantity of 0)
  // leaves the focus in the cart: on the next line's quantity, or on the empty cart. Done
  // before a dialog opened in the same update (a sale's confirmation) takes the focus, so
  // that the dialog gives it back here when it closes.
  const list = useRef<HTMLElement>(null);
  const count = useRef(lines.length);
  useLayoutEffect(() => {
    const fewer = lines.length < count.current;
    count.current = lines.length;
    if (!fewer || !list.current || !focusLost()) return;
    (list.current.querySelector<HTMLElement>('.pos-line__count') ?? list.current).focus();
  }, [lines.length]);
  if (lines.length === 0) {
    return (
      <div ref={list as RefObject<HTMLDivElement>} class="pos-cart__empty" tabIndex={-1}>
        <p>Cart is empty</p>
        <p class="pos-muted">Click any product or service to add it</p>
      </div>
    );
  }
  return (
    <ul ref={list as RefObject<HTMLUListElement>} class="pos-lines" aria-label="Cart lines">
      {lines.map((line) => (
        <Line
          key={line.id}
          line={line}
          symbol={symbol}
          editing={editor && editor.lineId === line.id ? editor : null}
          actions={actions}
        />
      ))}
    </ul>
  );
}

const Line = memo(function Line({ line, symbol, editing, actions }: {
  line: SaleLine;
  symbol: string;
  editing: LineEditor;
  actions: LineActions;
}) {
  const custom = line.price_overridden === true;
  // When an edit ends by Enter or Escape, its field is gone: focus goes back to its button.
  const priceButton = useRef<HTMLButtonElement>(null);
  const countButton = useRef<HTMLButtonElement>(null);
  const edited = useRef<'price' | 'quantity' | null>(null);
  useEffect(() => {
    const was = edited.current;
    edited.current = editing?.field ?? null;
    if (was && !editing && focusLost()) (was === 'price' ? priceButton : countButton).current?.focus();
  }, [editing?.field]);
  return (
    <li class="pos-line" data-line={line.id}>
      <span class="pos-line__icon" aria-hidden="true">{line.icon}</span>
      <div class="pos-line__main">
        <span class="pos-line__name">{line.name}</span>
        {editing?.field === 'price' ? (
          <EditField
            label={`Custom price for ${line.name}`}
            min="0"
            step="0.01"
            text={editing.text}
            actions={actions}
          />
        ) : (
          <button
            ref={priceButton}
            type="button"
            class={`pos-line__price${custom ? ' is-custom' : ''}`}
            title="Click to set a custom price for this sale"
            aria-label={`Custom price for ${line.name}: ${money(symbol, line.price)}${custom ? ' *' : ''}`}
            onClick={() => actions.startEdit(line.id, 'price', String(line.price))}
          >
            {money(symbol, line.price)}
            {custom && ' *'}
          </button>
        )}
      </div>
      <div class="pos-line__qty">
        <button
          type="button"
          class="pos-step"
          aria-label={`Decrease quantity of ${line.name}`}
          onClick={() => actions.decrement(line.id)}
        >
          −
        </button>
        {editing?.field === 'quantity' ? (
          <EditField
            label={`Quantity of ${line.name}`}
            min="0.001"
            text={editing.text}
            actions={actions}
          />
        ) : (
          <button
            ref={countButton}
            type="button"
            class="pos-line__count"
            title="Click to set quantity"
            aria-label={`Quantity of ${line.name}: ${quantityText(line.quantity)}`}
            onClick={() =>
              actions.startEdit(line.id, 'quantity', quantityText(line.quantity, 2))}
          >
            {quantityText(line.quantity)}
          </button>
        )}
        <button
          type="button"
          class="pos-step"
          aria-label={`Increase quantity of ${line.name}`}
          onClick={() => actions.increment(line.id)}
        >
          +
        </button>
      </div>
      <span class="pos-line__amount">{money(symbol, line.price * line.quantity)}</span>
      <button
        type="button"
        class="pos-line__remove"
        title="Remove item"
        aria-label={`Remove ${line.name} from cart`}
        onClick={() => actions.remove(line.id)}
      >
        <TrashIcon size={14} />
      </button>
    </li>
  );
});

/** Focus fell to the page body (its element was taken away). */
function focusLost(): boolean {
  return document.activeElement === null || document.activeElement === document.body;
}

function EditField({ label, min, step, text, actions }: {
  label: string;
  min: string;
  step?: string;
  text: string;
  actions: LineActions;
}) {
  const ref = useRef<HTMLInputElement>(null);
  // Escape cancels; the blur that follows unmounting must then not apply the text.
  const done = useRef(false);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  return (
    <input
      ref={ref}
      class="pos-line__edit"
      type="number"
      inputMode="decimal"
      min={min}
      step={step}
      aria-label={label}
      value={text}
      onInput={(e) => actions.editText(e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          done.current = true;
          actions.commitEdit();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          done.current = true;
          actions.cancelEdit();
        }
      }}
      onBlur={() => {
        if (!done.current) {
          done.current = true;
          actions.commitEdit();
        }
      }}
    />
  );
}
