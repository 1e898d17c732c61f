// The voucher editor: a new voucher of any type, or an existing one. Every change of a row
// goes through the core, which auto-balances against Cash A/c and answers the totals; the
// save is the core's too, so a voucher storage did not take is never shown as saved.
import { useMemo, useRef, useState } from 'preact/hooks';
import { Lock, Plus, Trash2 } from 'lucide-preact';
import { Modal } from '../../shell/Modal';
import { DateField } from '../../shell/DateField';
import { accountingConstants, type Voucher, type VoucherTypeName } from '../api';
import {
  saveVoucherForm,
  voucherEditorState,
  voucherLedgerChoices,
  voucherTemplate,
  type EditorForm,
  type EditorRow,
  type EditorState,
} from './api';
import '../common.css';
import './vouchers.css';

export interface VoucherEditorProps {
  voucher?: Voucher | null;
  defaultType?: VoucherTypeName;
  onClose: () => void;
  onSaved: () => void;
}

function formOf(voucher: Voucher): EditorForm {
  return {
    type: voucher.type,
    number: voucher.number,
    date: voucher.date,
    narration: voucher.narration,
    entries: voucher.entries.map((e) => ({ type: e.type, ledger_id: e.ledger_id, amount: String(e.amount) })),
  };
}

export function VoucherEditor({ voucher, defaultType = 'sales', onClose, onSaved }: VoucherEditorProps) {
  const editing = !!voucher;
  const types = accountingConstants().VOUCHER_TYPES;
  const [autoBalance, setAutoBalance] = useState(!editing);
  const [state, setState] = useState<EditorState>(() =>
    voucher ? voucherEditorState(formOf(voucher), false) : voucherTemplate(defaultType, true),
  );
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const amounts = useRef<(HTMLInputElement | null)[]>([]);
  const narrationField = useRef<HTMLTextAreaElement>(null);
  const { form, totals } = state;
  const balancing = autoBalance ? state.balancing : null;
  const ledgers = useMemo(() => voucherLedgerChoices(form.type), [form.type]);
  const label = types.find((t) => t.type === form.type)?.label ?? form.type;

  const change = (next: EditorForm, balance = autoBalance) => setState(voucherEditorState(next, balance));
  const changeRow = (index: number, patch: Partial<EditorRow>) =>
    change({ ...form, entries: form.entries.map((row, i) => (i === index ? { ...row, ...patch } : row)) });

  const chooseType = (type: VoucherTypeName) => {
    setError('');
    setState(voucherTemplate(type, autoBalance));
  };

  const toggleAutoBalance = (on: boolean) => {
    setAutoBalance(on);
    // Switching on balances at once; switching off leaves the rows as they are.
    if (on) change(form, true);
  };

  // Enter in an amount moves on to the next amount one can type in, then to the narration.
  const amountKey = (index: number, event: KeyboardEvent) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    const next = amounts.current.find((input, i) => i > index && input && !input.readOnly);
    (next ?? narrationField.current)?.focus();
  };

  const save = () => {
    if (saving) return;
    setSaving(true);
    const outcome = saveVoucherForm(form, voucher?.id);
    setSaving(false);
    if (!outcome.ok) {
      setError(outcome.reason || 'Invalid voucher.');
      return;
    }
    onSaved();
  };

  return (
    <Modal
      title={`${editing ? 'Edit' : 'New'} ${label} Voucher`}
      titleExtra={
        voucher?.source === 'pos' ? (
          <span class="acc-badge acc-badge--warning" data-testid="pos-auto-posted">
            <Lock size={11} aria-hidden="true" /> POS auto-posted
          </span>
        ) : null
      }
      onClose={onClose}
      keepOnBackdrop
      panelClass="vch-editor"
      testId="voucher-editor"
      footer={
        <>
          <button type="button" class="acc-btn" onClick={onClose}>Cancel</button>
          <button type="button" class="acc-btn acc-btn--primary" onClick={save} disabled={saving}>Save Voucher</button>
        </>
      }
    >
      <form class="vch-editor__form" onSubmit={(e) => { e.preventDefault(); save(); }}>
        <div class="vch-editor__top">
          <label class="vch-field">
            <span>Type</span>
            <select class="acc-input" aria-label="Type" value={form.type} disabled={editing}
              onChange={(e) => chooseType(e.currentTarget.value as VoucherTypeName)}>
              {types.map((t) => <option key={t.type} value={t.type}>{t.label}</option>)}
            </select>
          </label>
          <label class="vch-field">
            <span>Voucher #</span>
            <input class="acc-input" type="text" aria-label="Voucher #" placeholder="(auto)" value={form.number}
              onInput={(e) => setState({ ...state, form: { ...form, number: e.currentTarget.value } })} />
          </label>
          <label class="vch-field">
            <span>Date</span>
            <DateField class="acc-input" aria-label="Voucher date" value={form.date}
              onChange={(date) => setState({ ...state, form: { ...form, date } })} />
          </label>
        </div>

        {form.type !== 'contra' && (
          <label class="vch-editor__auto">
            <input type="checkbox" checked={autoBalance} onChange={(e) => toggleAutoBalance(e.currentTarget.checked)} />
            <span><strong>Auto-balance with Cash</strong>{' '}
              <span class="acc-muted">— Cash Cr row absorbs the difference, no need to enter it manually</span></span>
          </label>
        )}

        <div class="vch-editor__entries-head">
          <h3>Entries</h3>
          <button type="button" class="acc-btn acc-btn--small"
            onClick={() => change({ ...form, entries: [...form.entries, { type: 'debit', ledger_id: '', amount: '0' }] })}>
            <Plus size={13} aria-hidden="true" /> Add row
          </button>
        </div>
        <table class="vch-editor__table">
          <thead>
            <tr><th>Side</th><th>Ledger</th><th class="vch-num">Amount</th><th aria-label="Remove" /></tr>
          </thead>
          <tbody>
            {form.entries.map((row, i) => (
              <tr key={i}>
                <td>
                  <select class="acc-input" aria-label={`Side for entry ${i + 1}`} value={row.type}
                    onChange={(e) => changeRow(i, { type: e.currentTarget.value as EditorRow['type'] })}>
                    <option value="debit">Dr</option>
                    <option value="credit">Cr</option>
                  </select>
                </td>
                <td>
                  <select class="acc-input vch-editor__ledger" aria-label={`Ledger for entry ${i + 1}`} value={row.ledger_id}
                    onChange={(e) => changeRow(i, { ledger_id: e.currentTarget.value })}>
                    <option value="">— Pick a ledger —</option>
                    {ledgers.map((l) => <option key={l.id} value={l.id}>{l.name}</option>)}
                    {row.ledger_id && !ledgers.some((l) => l.id === row.ledger_id) && (
                      <option value={row.ledger_id}>—</option>
                    )}
                  </select>
                </td>
                <td class="vch-num">
                  <input
                    ref={(el) => { amounts.current[i] = el; }}
                    class="acc-input vch-editor__amount"
                    type="number" min={0} step={0.01}
                    aria-label={`Amount for entry ${i + 1}`}
                    value={row.amount}
                    readOnly={balancing === i}
                    title={balancing === i ? 'Auto-balanced from Dr − other Cr' : undefined}
                    onInput={(e) => changeRow(i, { amount: e.currentTarget.value })}
                    onKeyDown={(e) => amountKey(i, e)}
                  />
                </td>
                <td>
                  {form.entries.length > 2 && (
                    <button type="button" class="acc-icon-btn acc-icon-btn--danger" aria-label={`Remove entry ${i + 1}`}
                      onClick={() => change({ ...form, entries: form.entries.filter((_, k) => k !== i) })}>
                      <Trash2 size={14} aria-hidden="true" />
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <td>Totals →</td>
              <td class="vch-editor__sums">
                <span>Dr {totals.debit.toFixed(2)}</span>
                <span>Cr {totals.credit.toFixed(2)}</span>
              </td>
              <td colSpan={2} class={`vch-num ${totals.balanced ? 'acc-tone--success' : 'acc-tone--danger'}`}
                data-testid="voucher-balance">
                {totals.status}
              </td>
            </tr>
          </tfoot>
        </table>

        <label class="vch-field">
          <span>Narration</span>
          <textarea ref={narrationField} class="acc-input" aria-label="Narration" rows={2} placeholder="e.g. Payment for invoice #123"
            value={form.narration}
            onInput={(e) => setState({ ...state, form: { ...form, narration: e.currentTarget.value } })} />
        </label>
        {error && <p class="vch-editor__error" role="alert">{error}</p>}
      </form>
    </Modal>
  );
}
