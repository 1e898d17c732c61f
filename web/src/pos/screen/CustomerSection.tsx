// The collapsible customer form with the phone suggestions.
import { useEffect, useRef } from 'preact/hooks';
import { AlertIcon, ChevronIcon, UserIcon } from './icons';
import { customerSuggestions, type Customer, type CustomerForm } from './engine';
import type { GstState } from '../api';

export interface CustomerSectionProps {
  customer: CustomerForm;
  customers: readonly Customer[];
  open: boolean;
  suggestionsOpen: boolean;
  message: string;
  onToggle(): void;
  /** Returns the phone as kept (digits only, at most 10). */
  onPhone(text: string): string;
  onName(text: string): void;
  onAddress(text: string): void;
  onSuggestions(open: boolean): void;
  onChoose(customer: Customer): void;
  /** The buyer's GSTIN and state, asked for while the GST split is on. */
  gst?: {
    states: readonly GstState[];
    onGstin(text: string): void;
    onState(code: string): void;
  };
}

export function CustomerSection(props: CustomerSectionProps) {
  const { customer, open, message } = props;
  const root = useRef<HTMLDivElement>(null);
  const { onSuggestions } = props;

  // A press anywhere outside the section closes the suggestions.
  useEffect(() => {
    if (!props.suggestionsOpen) return;
    const onDown = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) onSuggestions(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [props.suggestionsOpen, onSuggestions]);

  const suggestions = open && props.suggestionsOpen
    ? customerSuggestions(props.customers, customer.name, customer.phone)
    : [];
  const flagged = message !== '';

  return (
    <div class={`pos-customer${open ? ' is-open' : ''}`} ref={root}>
      <button
        type="button"
        class="pos-customer__head"
        aria-expanded={open}
        onClick={props.onToggle}
      >
        <UserIcon size={15} />
        <span class="pos-customer__title">
          Customer<span class="pos-required">*</span>
        </span>
        <span class="pos-customer__summary">
          {customer.phone
            ? `${customer.phone}${customer.name ? ` · ${customer.name}` : ''}`
            : !open && <span class="pos-required">+ Required</span>}
        </span>
        <ChevronIcon size={15} class="pos-customer__chevron" />
      </button>
      {open && (
        <div class="pos-customer__fields">
          <label class="pos-field">
            <span>Phone *</span>
            <input
              type="tel"
              inputMode="numeric"
              autoComplete="off"
              class={flagged && !customer.phone.trim() ? 'has-error' : ''}
              value={customer.phone}
              onInput={(e) => {
                // The field shows the kept digits even when the state did not change.
                e.currentTarget.value = props.onPhone(e.currentTarget.value);
              }}
              onFocus={() => props.onSuggestions(true)}
            />
          </label>
          {suggestions.length > 0 && (
            <ul class="pos-suggestions" role="listbox" aria-label="Customer suggestions">
              {suggestions.map((c) => (
                <li key={c.id} role="option" aria-selected={false}>
                  <button type="button" onClick={() => props.onChoose(c)}>
                    <span class="pos-suggestions__phone">{c.phone}</span>
                    <span class="pos-suggestions__name">{c.name}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
          <label class="pos-field">
            <span>Name *</span>
            <input
              type="text"
              autoComplete="off"
              class={flagged && !customer.name.trim() ? 'has-error' : ''}
              value={customer.name}
              onInput={(e) => props.onName(e.currentTarget.value)}
            />
          </label>
          <label class="pos-field">
            <span>Address (optional)</span>
            <input
              type="text"
              autoComplete="off"
              value={customer.address}
              onInput={(e) => props.onAddress(e.currentTarget.value)}
            />
          </label>
          {props.gst && (
            <>
              <label class="pos-field">
                <span>Buyer GSTIN (optional)</span>
                <input
                  type="text"
                  autoComplete="off"
                  maxLength={15}
                  class={message.startsWith('Buyer GSTIN') ? 'pos-mono has-error' : 'pos-mono'}
                  value={customer.gstin ?? ''}
                  onInput={(e) => props.gst?.onGstin(e.currentTarget.value.toUpperCase())}
                />
              </label>
              <label class="pos-field">
                <span>Buyer State</span>
                <select value={customer.state ?? ''} onChange={(e) => props.gst?.onState(e.currentTarget.value)}>
                  <option value="">Same as shop</option>
                  {props.gst.states.map((s) => (
                    <option key={s.code} value={s.code}>{`${s.code} - ${s.name}`}</option>
                  ))}
                </select>
              </label>
            </>
          )}
          {flagged && (
            <p class="pos-message" role="alert">
              <AlertIcon size={14} />
              {message}
            </p>
          )}
        </div>
      )}
    </div>
  );
}
