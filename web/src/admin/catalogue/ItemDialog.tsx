// The add / edit dialog of a product or service. It keeps the working copy as typed; the core
// checks it, writes the record and answers the message.
import { useMemo, useState } from 'preact/hooks';
import { Modal } from '../../shell/Modal';
import { editorNotes, saveItem, type CatalogueForm, type CatalogueItem, type CatalogueKind } from './api';

const text = (n: number | undefined) => (n === undefined || n === null ? '' : String(n));

/** The working copy of an item: a copy of the stored one, or an empty new item. */
export function formOf(item: CatalogueItem | null, defaultIcon: string): CatalogueForm {
  if (!item) {
    return { name: '', sku: '', price: '0', icon: defaultIcon, description: '', tax_rate: '', hsn: '',
      track_stock: false, qty: null, cost_price: '', low_stock: '' };
  }
  return {
    id: item.id,
    name: item.name ?? '',
    sku: item.sku ?? '',
    price: text(item.price),
    icon: item.icon ?? '',
    description: item.description ?? '',
    tax_rate: text(item.tax_rate),
    hsn: typeof item.hsn === 'string' ? item.hsn : '',
    track_stock: item.track_stock === true,
    qty: null,
    cost_price: text(item.cost_price),
    low_stock: item.low_stock ? String(item.low_stock) : '',
  };
}

interface ItemDialogProps {
  kind: CatalogueKind;
  item: CatalogueItem | null;
  symbol: string;
  globalRate: string;
  gstSplit: boolean;
  defaultIcon: string;
  onClose: () => void;
  onSaved: (message: string) => void;
}

export function ItemDialog({ kind, item, symbol, globalRate, gstSplit, defaultIcon, onClose, onSaved }: ItemDialogProps) {
  const products = kind === 'products';
  const editing = item !== null;
  const [form, setForm] = useState<CatalogueForm>(() => formOf(item, defaultIcon));
  const [error, setError] = useState('');
  const notes = useMemo(() => (products ? editorNotes(form, symbol) : {}), [form, symbol, products]);
  const set = (patch: Partial<CatalogueForm>) => setForm((f) => ({ ...f, ...patch }));
  const noun = products ? 'Product' : 'Service';

  // What the quantity field shows before it is typed: the stored stock, or 0.
  const shownQty = form.qty ?? text(editing ? (item?.current_qty ?? 0) : 0);

  const save = (event?: Event) => {
    event?.preventDefault();
    const outcome = saveItem(kind, form);
    if (outcome.ok) {
      onSaved(outcome.message);
    } else if (outcome.reason) {
      setError(outcome.reason);
    }
  };

  return (
    <Modal
      title={`${editing ? 'Edit' : 'Add'} ${noun}`}
      onClose={onClose}
      testId="catalogue-dialog"
      footer={
        <>
          <button type="button" class="cat-btn" onClick={() => { setError(''); onClose(); }}>Cancel</button>
          <button type="submit" form="cat-item-form" class="cat-btn cat-btn--primary">Save</button>
        </>
      }
    >
      <form id="cat-item-form" class="cat-form" onSubmit={save} noValidate>
        <Field label="Name *">
          <input
            type="text"
            class={error ? 'cat-input cat-input--error' : 'cat-input'}
            placeholder={`${noun} name`}
            value={form.name}
            onInput={(e) => { set({ name: e.currentTarget.value }); setError(''); }}
          />
        </Field>
        <div class="cat-form__pair">
          <Field label={`SKU / ${noun} ID`}>
            <input
              type="text"
              class="cat-input mono"
              placeholder={products ? 'e.g. PROD-001 (optional)' : 'e.g. SVC-001 (optional)'}
              value={form.sku}
              onInput={(e) => set({ sku: e.currentTarget.value })}
            />
          </Field>
          <Field label={products ? 'Selling Price *' : 'Price *'}>
            <input
              type="number"
              class="cat-input"
              placeholder="0.00"
              step="any"
              value={form.price}
              onInput={(e) => set({ price: e.currentTarget.value })}
            />
          </Field>
        </div>
        <Field label="Emoji Icon">
          <input
            type="text"
            class="cat-input cat-input--icon"
            placeholder={defaultIcon}
            value={form.icon}
            onInput={(e) => set({ icon: e.currentTarget.value })}
          />
        </Field>
        <Field label="Description">
          <textarea
            class="cat-input"
            rows={2}
            placeholder="Optional — shown in the catalog and on invoices"
            value={form.description}
            onInput={(e) => set({ description: e.currentTarget.value })}
          />
        </Field>
        <Field
          label={`Tax Rate Override (%) — leave blank ${products ? 'to use global' : 'for global'}`}
          hint={products ? 'Use 0 for tax-exempt items (e.g. zero-rated GST).' : undefined}
        >
          <input
            type="number"
            class="cat-input"
            min={0}
            max={100}
            step={0.1}
            placeholder={`Default: ${globalRate}%`}
            value={form.tax_rate}
            onInput={(e) => set({ tax_rate: e.currentTarget.value })}
          />
        </Field>

        {/* Asked for while the GST split is on, or while the item already has a code. */}
        {(gstSplit || typeof item?.hsn === 'string') && (
          <Field label={products ? 'HSN Code (optional)' : 'SAC Code (optional)'} hint="Printed on GST tax invoices.">
            <input
              type="text"
              class="cat-input mono"
              placeholder={products ? 'e.g. 0902' : 'e.g. 9963'}
              value={form.hsn}
              onInput={(e) => set({ hsn: e.currentTarget.value })}
            />
          </Field>
        )}

        {products && (
          <label class="cat-check">
            <input
              type="checkbox"
              checked={form.track_stock}
              onChange={(e) => set({ track_stock: e.currentTarget.checked })}
            />
            <span>Track stock &amp; finance</span>
            <span class="cat-check__note">(opening qty, COGS, balance sheet)</span>
          </label>
        )}

        {products && form.track_stock && (
          <div class="cat-stock-box" data-testid="stock-box">
            <div class="cat-form__triple">
              <Field label={editing ? 'Current Qty' : 'Opening Qty *'}>
                <input
                  type="number"
                  class="cat-input"
                  min={0}
                  step={0.01}
                  placeholder="0"
                  value={shownQty}
                  onInput={(e) => set({ qty: e.currentTarget.value })}
                />
              </Field>
              <Field label="Cost Price *">
                <input
                  type="number"
                  class="cat-input"
                  min={0}
                  step={0.01}
                  placeholder="0.00"
                  value={form.cost_price}
                  onInput={(e) => set({ cost_price: e.currentTarget.value })}
                />
              </Field>
              <Field label="Low-stock alert (optional)">
                <input
                  type="number"
                  class="cat-input"
                  min={0}
                  step={1}
                  placeholder="e.g. 5"
                  value={form.low_stock}
                  onInput={(e) => set({ low_stock: e.currentTarget.value })}
                />
              </Field>
            </div>
            {notes.openingValue && (
              <p class="cat-notice" data-testid="opening-notice">
                {notes.openingValue}
                <br />
                A journal voucher will be posted to <strong>Stock-in-Hand</strong> (Dr) and{' '}
                <strong>Owner's Capital</strong> (Cr).
              </p>
            )}
            {notes.margin && <p class="cat-margin">{notes.margin}</p>}
          </div>
        )}

        {error && <p class="cat-form__error" role="alert">{error}</p>}
      </form>
    </Modal>
  );
}

function Field({ label, hint, children }: { label: string; hint?: string; children: preact.ComponentChildren }) {
  return (
    <label class="cat-field">
      <span class="cat-field__label">{label}</span>
      {children}
      {hint && <span class="cat-field__hint">{hint}</span>}
    </label>
  );
}
