// The Security tab: "Change Admin Credentials", which asks for the current password first.
import { useState } from 'preact/hooks';
import { Lock, Save } from 'lucide-preact';
import { Card, Field, FormMessage, SecretInput } from './fields';
import { changeAdminCredentials } from './api';

/** `storedUsername` fills "New Username" each time the panel (re)loads its data. */
export function SecurityTab({ storedUsername }: { storedUsername: string }) {
  const [current, setCurrent] = useState('');
  const [username, setUsername] = useState(storedUsername);
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [message, setMessage] = useState('');
  const [busy, setBusy] = useState(false);

  const edit = (set: (text: string) => void) => (text: string) => {
    set(text);
    setMessage('');
  };
  const update = () => {
    setBusy(true);
    // Two slow hashes (the check and the new record): let the busy state paint first.
    requestAnimationFrame(() => setTimeout(() => {
      const result = changeAdminCredentials(current, username, password, confirmation);
      setBusy(false);
      if (!result.ok) {
        setMessage(result.reason);
        return;
      }
      setCurrent('');
      setPassword('');
      setConfirmation('');
      setMessage(result.message);
    }, 0));
  };

  return (
    <Card title="Change Admin Credentials" Icon={Lock} testId="card-credentials">
      <div class="st-grid st-grid--narrow">
        <Field label="Current Password (to confirm)">
          <SecretInput value={current} onValue={edit(setCurrent)} autoComplete="current-password" />
        </Field>
        <Field label="New Username">
          <input class="st-input" value={username} autoComplete="username"
            onInput={(e) => edit(setUsername)(e.currentTarget.value)} />
        </Field>
        <Field label="New Password">
          <SecretInput value={password} onValue={edit(setPassword)} autoComplete="new-password" />
        </Field>
        <Field label="Confirm New Password">
          <SecretInput value={confirmation} onValue={edit(setConfirmation)} autoComplete="new-password" />
        </Field>
      </div>
      <FormMessage text={message} />
      <div class="st-actions">
        <button type="button" class="st-btn st-btn--primary" disabled={busy} onClick={update}>
          <Save size={16} aria-hidden="true" />
          {busy ? 'Updating…' : 'Update Credentials'}
        </button>
      </div>
    </Card>
  );
}
