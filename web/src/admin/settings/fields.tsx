// The small controls every Settings tab shares: cards, labelled fields, switches, masked
// fields with an eye toggle, and the message line of a form.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { CircleCheck, Eye, EyeOff, TriangleAlert, type LucideIcon } from 'lucide-preact';

export function Card({ title, Icon, subtitle, children, testId }: {
  title: ComponentChildren;
  Icon?: LucideIcon;
  subtitle?: ComponentChildren;
  children: ComponentChildren;
  testId?: string;
}) {
  return (
    <section class="st-card" data-testid={testId}>
      <h2 class="st-card__title">
        {Icon && <Icon size={18} aria-hidden="true" />}
        {title}
      </h2>
      {subtitle && <p class="st-card__subtitle">{subtitle}</p>}
      {children}
    </section>
  );
}

export function Field({ label, hint, children }: { label: string; hint?: ComponentChildren; children: ComponentChildren }) {
  return (
    <label class="st-field">
      <span class="st-field__label">{label}</span>
      {children}
      {hint && <span class="st-hint">{hint}</span>}
    </label>
  );
}

export function Switch({ label, checked, onChange }: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <label class="st-switch">
      <span>{label}</span>
      <input
        type="checkbox"
        role="switch"
        aria-checked={checked}
        checked={checked}
        onChange={(e) => onChange(e.currentTarget.checked)}
      />
      <span class="st-switch__track" aria-hidden="true" />
    </label>
  );
}

interface InputProps {
  placeholder?: string;
  autoComplete?: string;
  onKeyDown?: (e: KeyboardEvent) => void;
}

/** A masked field; with `toggle` an eye button shows and hides the text. */
export function SecretInput({ value, onValue, toggle = true, ...rest }: InputProps & {
  value: string;
  onValue: (text: string) => void;
  toggle?: boolean;
}) {
  const [shown, setShown] = useState(false);
  return (
    <span class="st-secret">
      <input
        autoComplete="off"
        {...rest}
        class="st-input"
        type={shown ? 'text' : 'password'}
        spellcheck={false}
        value={value}
        onInput={(e) => onValue(e.currentTarget.value)}
      />
      {toggle && (
        <button
          type="button"
          class="st-secret__eye"
          aria-label={shown ? 'Hide' : 'Show'}
          aria-pressed={shown}
          onClick={() => setShown(!shown)}
        >
          {shown ? <EyeOff size={16} aria-hidden="true" /> : <Eye size={16} aria-hidden="true" />}
        </button>
      )}
    </span>
  );
}

/** A form's message: "✓…" in the success style, anything else as an error. */
export function FormMessage({ text }: { text: string }) {
  if (!text) return null;
  const success = text.startsWith('✓');
  return (
    <p class={`st-message ${success ? 'st-message--success' : 'st-message--error'}`} role={success ? 'status' : 'alert'}>
      {success ? <CircleCheck size={16} aria-hidden="true" /> : <TriangleAlert size={16} aria-hidden="true" />}
      <span>{text}</span>
    </p>
  );
}

/** Reads a chosen image as a data URL, after the core's size rule; nothing when refused. */
export async function readImage(field: 'logo' | 'signature', file: File | undefined,
  check: (field: 'logo' | 'signature', size: number) => { ok: true } | { ok: false; reason: string }): Promise<string | null> {
  if (!file) return null;
  const verdict = check(field, file.size);
  if (!verdict.ok) {
    window.alert(verdict.reason);
    return null;
  }
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : null);
    reader.onerror = () => {
      window.alert('The image could not be read.');
      resolve(null);
    };
    reader.readAsDataURL(file);
  });
}
