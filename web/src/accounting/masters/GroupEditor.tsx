// The group editor: name, parent, nature, the P&L flag and notes. The core checks the name and
// refuses a parent below the group itself.
import type { Group } from '../api';
import { saveGroupForm, type GroupForm } from './api';
import { NameField, NotesField, Segments } from './controls';
import { MasterEditor, useForm } from './MasterEditor';
import { NATURES } from './natures';

interface GroupEditorProps {
  group: Group | null; // null: a new group
  groups: Group[];
  onClose: () => void;
  onSaved: () => void;
}

export function GroupEditor({ group, groups, onClose, onSaved }: GroupEditorProps) {
  const [form, set] = useForm<GroupForm>(() => ({
    name: group?.name ?? '',
    parent_id: group?.parent_id ?? null,
    nature: group?.nature ?? 'asset',
    is_pl: group?.is_pl ?? false,
    notes: group?.notes ?? '',
  }));

  return (
    <MasterEditor
      title={group ? 'Edit Group' : 'New Group'}
      testId="group-editor"
      formId="acc-group-form"
      save={() => saveGroupForm(group?.id ?? null, form)}
      onClose={onClose}
      onSaved={onSaved}
    >
      <NameField value={form.name} placeholder="e.g. Office Expenses" onChange={(name) => set({ name })} />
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
        <Segments options={NATURES} value={form.nature} onChange={(nature) => set({ nature })} extraClass="acc-natures" />
      </div>
      <div class="acc-form__field">
        <span class="acc-form__label">Appears in Profit &amp; Loss?</span>
        <label class="acc-form__check">
          <input type="checkbox" checked={form.is_pl} onChange={(e) => set({ is_pl: e.currentTarget.checked })} />
          Show in P&amp;L statement (typically on for income/expense)
        </label>
      </div>
      <NotesField value={form.notes} onChange={(notes) => set({ notes })} />
    </MasterEditor>
  );
}
