// The small controls the master screens and editors share.
import { Search } from 'lucide-preact';

/** One choice of a few, as pressed buttons. */
export function Segments<T extends string>({ options, value, onChange, label, extraClass = '' }: {
  options: { id: T; label: string }[];
  value: T;
  onChange: (id: T) => void;
  label?: string; // names the buttons as a group where no heading does
  extraClass?: string;
}) {
  return (
    <div class={`acc-m-segment${extraClass ? ` ${extraClass}` : ''}`} role={label ? 'group' : undefined} aria-label={label}>
      {options.map((o) => (
        <button
          key={o.id}
          type="button"
          class={`acc-m-segment__btn${value === o.id ? ' is-on' : ''}`}
          aria-pressed={value === o.id}
          onClick={() => onChange(o.id)}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

/** The required name field of a master editor. */
export function NameField({ value, placeholder, onChange }: {
  value: string;
  placeholder: string;
  onChange: (name: string) => void;
}) {
  return (
    <label class="acc-form__field">
      <span class="acc-form__label">Name *</span>
      <input class="acc-input" placeholder={placeholder} value={value} onInput={(e) => onChange(e.currentTarget.value)} />
    </label>
  );
}

export function NotesField({ value, onChange }: { value: string; onChange: (notes: string) => void }) {
  return (
    <label class="acc-form__field">
      <span class="acc-form__label">Notes</span>
      <textarea class="acc-input" rows={2} value={value} onInput={(e) => onChange(e.currentTarget.value)} />
    </label>
  );
}

/** The search field of a master screen. */
export function SearchField({ what, value, onChange }: { what: string; value: string; onChange: (text: string) => void }) {
  return (
    <label class="acc-m-search">
      <Search size={15} aria-hidden="true" />
      <input
        class="acc-input"
        type="search"
        placeholder={`Search ${what}…`}
        aria-label={`Search ${what}`}
        value={value}
        onInput={(e) => onChange(e.currentTarget.value)}
      />
    </label>
  );
}
