// What the group and ledger editors share: the dialog with Cancel and Save, a Save that goes
// through the core (which checks the form and reports a write that storage refused), and the
// refusal shown under the fields while the dialog stays open with what was entered.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { Modal } from '../../shell/Modal';

/** A form's values and a setter that changes some of them. */
export function useForm<F>(initial: () => F): [F, (patch: Partial<F>) => void] {
  const [form, setForm] = useState<F>(initial);
  return [form, (patch) => setForm((f) => ({ ...f, ...patch }))];
}

export function MasterEditor({ title, testId, formId, save, onClose, onSaved, children }: {
  title: string;
  testId: string;
  formId: string;
  save: () => { ok: boolean; reason?: string };
  onClose: () => void;
  onSaved: () => void;
  children: ComponentChildren;
}) {
  const [error, setError] = useState('');
  const submit = (event: Event) => {
    event.preventDefault();
    const result = save();
    if (result.ok) onSaved();
    else setError(result.reason ?? 'Could not save.');
  };
  return (
    <Modal
      title={title}
      onClose={onClose}
      keepOnBackdrop
      testId={testId}
      footer={
        <>
          <button type="button" class="acc-btn" onClick={onClose}>Cancel</button>
          <button type="submit" form={formId} class="acc-btn acc-btn--primary">Save</button>
        </>
      }
    >
      <form id={formId} class="acc-form" onSubmit={submit} noValidate>
        {children}
        {error && <p class="acc-form__error" role="alert">{error}</p>}
      </form>
    </Modal>
  );
}
