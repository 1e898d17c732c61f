// A date typed the way the shop writes it, DD/MM/YYYY, as every document prints it. A native
// date field shows the order of the system's language (MM/DD/YYYY on many machines) whatever
// the page says, so this is a text field. Values in and out stay YYYY-MM-DD ('' for none).
import { useEffect, useState } from 'preact/hooks';
import type { JSX } from 'preact';

/** "05/01/2026" (or 5/1/2026, 05-01-2026, 05.01.2026, 05012026) as "2026-01-05"; null if not a real date. */
export function parseShopDate(text: string): string | null {
  const match = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})$/.exec(text.trim()) ?? /^(\d{2})(\d{2})(\d{4})$/.exec(text.trim());
  if (!match) return null;
  const [day, month, year] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  if (year < 1000 || date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) {
    return null;
  }
  return `${match[3]}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

/** "2026-01-05" as "05/01/2026"; anything else as ''. */
export function formatShopDate(iso: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  return match ? `${match[3]}/${match[2]}/${match[1]}` : '';
}

type InputProps = Omit<JSX.HTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onInput' | 'type'>;

/**
 * Calls `onChange` with the ISO date once what is typed is a whole, real date, and with '' when
 * the field is emptied. Anything else is kept as typed and marked invalid until it is mended.
 */
export function DateField({ value, onChange, ...input }: InputProps & {
  value: string;
  onChange: (iso: string) => void;
}) {
  const [text, setText] = useState(() => formatShopDate(value));
  // A value set from outside (a reset, a loaded record) replaces what is shown, unless it is
  // the very date the field is showing in another spelling.
  useEffect(() => {
    if (parseShopDate(text) !== value && !(value === '' && text.trim() === '')) setText(formatShopDate(value));
  }, [value]);

  const typed = text.trim();
  const invalid = typed !== '' && parseShopDate(typed) === null;
  return (
    <input
      {...input}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      placeholder="DD/MM/YYYY"
      maxLength={10}
      value={text}
      aria-invalid={invalid}
      title={invalid ? 'Enter the date as DD/MM/YYYY' : undefined}
      onInput={(e) => {
        const next = e.currentTarget.value;
        setText(next);
        if (next.trim() === '') {
          if (value !== '') onChange('');
          return;
        }
        const iso = parseShopDate(next);
        if (iso !== null && iso !== value) onChange(iso);
      }}
    />
  );
}
