// The group editor: name, parent, nature, the P&L flag and notes. Save goes through the core,
// which checks the name, refuses a parent below the group itself and reports a write that
// storage refused; the dialog then stays open with what was entered and the message.
import { useState } from 'preact/hooks';
import { Modal } from '../../shell/Modal';
import type { Group } from '../api';
import { saveGroupForm, type GroupForm } from './api';
import { NATURES } from './natures';

interface GroupEditorProps {
  group: Group | null; // null: a new group
  groups: Group[];
  onClose: () => void;
  onSaved: () => void;
}

const FORM_ID = 'acc-group-form';

export function GroupEditor({ group, groups, onClose, onSaved }: GroupEditorProps) {
  const [form, setForm] = useState<GroupForm>(() => ({
    name: group?.name ?? '',
    parent_id: group?.parent_id ?? null,
    nature: group?.nature ?? 'asset',
    is_pl: group?.is_pl ?? false,
    notes: group?.notes ?? '',
  }));
  const [error, setError] = useState('');
  const set = (patch: Partial<GroupForm>) => setForm((f) => ({ ...f, ...patch }));

  const save = (event: Event) => {
    event.preventDefault();
    const result = saveGroupForm(group?.id ?? null, form);
    if (result.ok) onSaved();
    else setError(result.reason ?? 'Could not save.');
  };

  return (
    <Modal
      title={group ? 'Edit Group' : 'New Group'}
      onClose={onClose}
      keepOnBackdrop
      testId="group-editor"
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
            placeholder="e.g. Office Expenses"
            value={form.name}
            onInput={(e) => set({ name: e.currentTarget.value })}
          />
        </label>
        <label class="acc-form__field">
          <span class="acc-form__label">Parent Group</span>
          <select
            class="acc-input"
            value={form.parent_id ?? ''}
            onChange={(e) => set({ parent_id: e.currentTarget.value || null })}
          >
            <option value="">— None (top-level) —</option>
            {groups.filter((g) => g.id !== group?.id).map((g) => <option key={g.id} value={g.id}>{g.name}</option>)}
          </select>
        </label>
        <div class="acc-form__field" role="group" aria-labelledby="acc-group-nature">
          <span class="acc-form__label" id="acc-group-nature">Nature *</span>
          <div class="acc-m-segment acc-natures">
            {NATURES.map((n) => (
              <button
                key={n.id}
                type="button"
                class={`acc-m-segment__btn${form.nature === n.id ? ' is-on' : ''}`}
                aria-pressed={form.nature === n.id}
                onClick={() => set({ nature: n.id })}
              >
                {n.label}
              </button>
            ))}
          </div>
        </div>
        <div class="acc-form__field">
          <span class="acc-form__label">Appears in Profit &amp; Loss?</span>
          <label class="acc-form__check">
            <input type="checkbox" checked={form.is_pl} onChange={(e) => set({ is_pl: e.currentTarget.checked })} />
            Show in P&amp;L statement (typically on for income/expense)
          </label>
        </div>
        <label class="acc-form__field">
          <span class="acc-form__label">Notes</span>
          <textarea class="acc-input" rows={2} value={form.notes} onInput={(e) => set({ notes: e.currentTarget.value })} />
        </label>
        {error && <p class="acc-form__error" role="alert">{error}</p>}
      </form>
    </Modal>
  );
}
