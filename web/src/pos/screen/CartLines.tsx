// The cart's lines with their inline price and quantity editors. Lines are memoised so a
// change to one line (or to the catalogue) repaints only that line.
import { memo } from 'preact/compat';
import { useEffect, useRef } from 'preact/hooks';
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
  if (lines.length === 0) {
    return (
      <div class="pos-cart__empty">
        <p>Cart is empty</p>
        <p class="pos-muted">Click any product or service to add it</p>
      </div>
    );
  }
  return (
    <ul class="pos-lines" aria-label="Cart lines">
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
            type="button"
            class={`pos-line__price${custom ? ' is-custom' : ''}`}
            title="Click to set a custom price for this sale"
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
            type="button"
            class="pos-line__count"
            title="Click to set quantity"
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
