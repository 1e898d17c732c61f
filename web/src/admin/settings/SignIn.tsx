// The sign-in card in front of the Settings panel, and the forced "Set a Secure Password"
// dialog shown while the default credentials are in use.
import { createPortal } from 'preact/compat';
import { useRef, useState } from 'preact/hooks';
import { Lock, TriangleAlert } from 'lucide-preact';
import { useFocusTrap } from '../../shell/focusTrap';
import { SecretInput } from './fields';
import { setInitialAdminCredentials, verifyAdminLogin } from './api';

/** Lets the page paint a busy state before the password check (a deliberately slow hash). */
const afterPaint = (work: () => void) => requestAnimationFrame(() => setTimeout(work, 0));

function ErrorBox({ text }: { text: string }) {
  if (!text) return null;
  return (
    <p class="st-message st-message--error" role="alert">
      <TriangleAlert size={16} aria-hidden="true" />
      <span>{text}</span>
    </p>
  );
}

export function SignInCard({ onSignedIn }: { onSignedIn: (mustChange: boolean) => void }) {
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [remember, setRemember] = useState(false);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const submit = () => {
    if (busy) return;
    setBusy(true);
    afterPaint(() => {
      const result = verifyAdminLogin(username, password, remember);
      setBusy(false);
      if (result.ok) onSignedIn(result.mustChange);
      else setError(result.reason);
    });
  };
  // Enter submits from either field, even with one of them empty.
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      submit();
    }
  };
  const edit = (set: (text: string) => void) => (text: string) => {
    set(text);
    setError('');
  };

  return (
    <div class="st-centre">
      <div class="st-signin" data-testid="admin-login">
        <div class="st-signin__icon" aria-hidden="true">
          <Lock size={26} />
        </div>
        <h1>Admin Login</h1>
        <p class="st-hint">Sign in as <code>admin</code> unless you have chosen another user name.</p>
        <input
          class="st-input"
          type="text"
          placeholder="Username"
          autoComplete="username"
          autoFocus
          value={username}
          onInput={(e) => edit(setUsername)(e.currentTarget.value)}
          onKeyDown={onKeyDown}
        />
        <SecretInput placeholder="Password" value={password} onValue={edit(setPassword)} onKeyDown={onKeyDown} />
        <label class="st-check">
          <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.currentTarget.checked)} />
          <span>Stay logged in for 24 hours</span>
        </label>
        <ErrorBox text={error} />
        <button
          type="button"
          class="st-btn st-btn--primary st-btn--wide"
          disabled={!username || !password || busy}
          onClick={submit}
        >
          {busy ? 'Signing in…' : 'Login'}
        </button>
      </div>
    </div>
  );
}

export function SetSecurePasswordDialog({ onDone }: { onDone: () => void }) {
  const [username, setUsername] = useState('admin');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const panel = useRef<HTMLDivElement>(null);

  // The panel behind cannot be reached: focus starts here and Tab stays inside.
  useFocusTrap(panel);

  const save = () => {
    if (busy) return;
    setBusy(true);
    afterPaint(() => {
      const result = setInitialAdminCredentials(username, password, confirmation);
      setBusy(false);
      if (result.ok) onDone();
      else setError(result.reason);
    });
  };

  return createPortal(
    <div class="st-modal__backdrop">
      <div ref={panel} class="st-modal" role="dialog" aria-modal="true" aria-labelledby="st-secure-title" tabIndex={-1}>
        <div class="st-modal__icon" aria-hidden="true">
          <TriangleAlert size={26} />
        </div>
        <h2 id="st-secure-title">Set a Secure Password</h2>
        <p>Default credentials detected. Set a unique password before accessing the admin panel.</p>
        <input
          class="st-input"
          type="text"
          placeholder="Username"
          autoComplete="username"
          value={username}
          onInput={(e) => setUsername(e.currentTarget.value)}
        />
        <SecretInput
          toggle={false}
          placeholder="New password (min 6 chars)"
          autoComplete="new-password"
          value={password}
          onValue={setPassword}
        />
        <SecretInput
          toggle={false}
          placeholder="Confirm password"
          autoComplete="new-password"
          value={confirmation}
          onValue={setConfirmation}
        />
        <ErrorBox text={error} />
        <button type="button" class="st-btn st-btn--primary st-btn--wide" disabled={busy} onClick={save}>
          {busy ? 'Saving…' : 'Set Password & Continue'}
        </button>
      </div>
    </div>,
    document.body,
  );
}
