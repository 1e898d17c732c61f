// The ledger editor: name, group, opening balance and side, party phone and address, notes.
// The core checks the form ("Name is required.", "Pick a group.") and stores the absolute value
// of the opening balance.
import type { Group, Ledger } from '../api';
import { saveLedgerForm, type LedgerForm } from './api';
import { NameField, NotesField, Segments } from './controls';
import { MasterEditor, useForm } from './MasterEditor';

interface LedgerEditorProps {
  ledger: Ledger | null; // null: a new ledger
  groups: Group[];
  onClose: () => void;
  onSaved: () => void;
}

const SIDES = [{ id: 'debit' as const, label: 'Dr' }, { id: 'credit' as const, label: 'Cr' }];

export function LedgerEditor({ ledger, groups, onClose, onSaved }: LedgerEditorProps) {
  const [form, set] = useForm<LedgerForm>(() => ({
    name: ledger?.name ?? '',
    group_id: ledger?.group_id ?? groups[0]?.id ?? '',
    opening_balance: String(ledger?.opening_balance ?? 0),
    opening_type: ledger?.opening_type ?? 'debit',
    party_phone: ledger?.party_phone ?? '',
    party_address: ledger?.party_address ?? '',
    notes: ledger?.notes ?? '',
  }));

  return (
    <MasterEditor
      title={ledger ? 'Edit Ledger' : 'New Ledger'}
      testId="ledger-editor"
      formId="acc-ledger-form"
      save={() => saveLedgerForm(ledger?.id ?? null, form)}
      onClose={onClose}
      onSaved={onSaved}
    >
      <NameField value={form.name} placeholder="e.g. HDFC Bank, Acme Traders" onChange={(name) => set({ name })} />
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
          <Segments options={SIDES} value={form.opening_type} onChange={(opening_type) => set({ opening_type })} />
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
      <NotesField value={form.notes} onChange={(notes) => set({ notes })} />
    </MasterEditor>
  );
}
