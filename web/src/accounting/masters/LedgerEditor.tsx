// The ledger editor: name, group, opening balance and side, party phone and address, notes.
// The core checks the form ("Name is required.", "Pick a group."), stores the absolute value
// of the opening balance and reports a write that storage refused; the dialog then stays open.
import { useState } from 'preact/hooks';
import { Modal } from '../../shell/Modal';
import type { Group, Ledger } from '../api';
import { saveLedgerForm, type LedgerForm } from './api';

interface LedgerEditorProps {
  ledger: Ledger | null; // null: a new ledger
  groups: Group[];
  onClose: () => void;
  onSaved: () => void;
}

const FORM_ID = 'acc-ledger-form';

export function LedgerEditor({ ledger, groups, onClose, onSaved }: LedgerEditorProps) {
  const [form, setForm] = useState<LedgerForm>(() => ({
    name: ledger?.name ?? '',
    group_id: ledger?.group_id ?? groups[0]?.id ?? '',
    opening_balance: String(ledger?.opening_balance ?? 0),
    opening_type: ledger?.opening_type ?? 'debit',
    party_phone: ledger?.party_phone ?? '',
    party_address: ledger?.party_address ?? '',
    notes: ledger?.notes ?? '',
  }));
  const [error, setError] = useState('');
  const set = (patch: Partial<LedgerForm>) => setForm((f) => ({ ...f, ...patch }));

  const save = (event: Event) => {
    event.preventDefault();
    const result = saveLedgerForm(ledger?.id ?? null, form);
    if (result.ok) onSaved();
    else setError(result.reason ?? 'Could not save.');
  };

  return (
    <Modal
      title={ledger ? 'Edit Ledger' : 'New Ledger'}
      onClose={onClose}
      keepOnBackdrop
      testId="ledger-editor"
      footer={
        <>
          <button type="button" class="acc-btn" onClick={onClose}>Cancel</button>
          <button type="submit" form={FORM_ID} class="acc-btn acc-btn--primary">Save</button>
        </>
      }
    >
      <form id={FORM_ID} class="acc-form" onSubmit={save} noValidate>
        <label class="acc-form__field">
          <span class="acc-form__label">Name *</span>
          <input
            class="acc-input"
            placeholder="e.g. HDFC Bank, Acme Traders"
            value={form.name}
            onInput={(e) => set({ name: e.currentTarget.value })}
          />
        </label>
        <label class="acc-form__field">
          <span class="acc-form__label">Group *</span>
          <select class="acc-input" value={form.group_id} onChange={(e) => set({ group_id: e.currentTarget.value })}>
            {groups.map((g) => <option key={g.id} value={g.id}>{`${g.name} (${g.nature})`}</option>)}
          </select>
        </label>
        <div class="acc-form__row">
          <label class="acc-form__field">
            <span class="acc-form__label">Opening Balance</span>
            <input
              class="acc-input"
              type="number"
              min={0}
              step={0.01}
              aria-label="Opening balance amount"
              value={form.opening_balance}
              onInput={(e) => set({ opening_balance: e.currentTarget.value })}
            />
          </label>
          <div class="acc-form__field" role="group" aria-labelledby="acc-ledger-side">
            <span class="acc-form__label" id="acc-ledger-side">Side</span>
            <div class="acc-m-segment">
              {(['debit', 'credit'] as const).map((side) => (
                <button
                  key={side}
                  type="button"
                  class={`acc-m-segment__btn${form.opening_type === side ? ' is-on' : ''}`}
                  aria-pressed={form.opening_type === side}
                  onClick={() => set({ opening_type: side })}
                >
                  {side === 'debit' ? 'Dr' : 'Cr'}
                </button>
              ))}
            </div>
          </div>
        </div>
        <label class="acc-form__field">
          <span class="acc-form__label">Phone (party)</span>
          <input class="acc-input" value={form.party_phone} onInput={(e) => set({ party_phone: e.currentTarget.value })} />
        </label>
        <label class="acc-form__field">
          <span class="acc-form__label">Address (party)</span>
          <input class="acc-input" value={form.party_address} onInput={(e) => set({ party_address: e.currentTarget.value })} />
        </label>
        <label class="acc-form__field">
          <span class="acc-form__label">Notes</span>
          <textarea class="acc-input" rows={2} value={form.notes} onInput={(e) => set({ notes: e.currentTarget.value })} />
        </label>
        {error && <p class="acc-form__error" role="alert">{error}</p>}
      </form>
    </Modal>
  );
}
