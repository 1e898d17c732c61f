// A panel of statement sections (profit and loss, trading account, balance sheet): each group
// with its subtotal and its ledgers, any of which opens its customer breakdown.
import type { ComponentChildren } from 'preact';
import { Fragment } from 'preact';
import type { Section } from '../api';
import { CustomerBreakdown } from './CustomerBreakdown';
import { money } from './common';

export interface Breakdown {
  open: string | null;
  toggle: (ledgerId: string) => void;
}

export function SectionList({ sections, symbol, breakdown }: {
  sections: Section[];
  symbol: string;
  breakdown: Breakdown;
}) {
  return (
    <>
      {sections.map((section) => (
        <div class="st-group" key={section.group_id} data-testid="statement-group">
          <div class="st-group__head">
            <span>{section.group_name}</span>
            <span class="num">{money(symbol, section.subtotal)}</span>
          </div>
          {section.ledgers.map((ledger) => (
            <Fragment key={ledger.id}>
              <button
                type="button"
                class={`st-group__ledger${breakdown.open === ledger.id ? ' is-open' : ''}`}
                data-ledger={ledger.id}
                aria-expanded={breakdown.open === ledger.id}
                onClick={() => breakdown.toggle(ledger.id)}
              >
                <span>{ledger.name}</span>
                <span class="num">{money(symbol, ledger.amount)}</span>
              </button>
              {breakdown.open === ledger.id && <CustomerBreakdown ledgerId={ledger.id} symbol={symbol} />}
            </Fragment>
          ))}
        </div>
      ))}
    </>
  );
}

export function SectionPanel({ title, tone, total, symbol, empty, testId, children }: {
  title: string;
  tone: 'in' | 'out';
  total: number;
  symbol: string;
  empty: string | null; // shown instead of the children when set
  testId: string;
  children?: ComponentChildren;
}) {
  return (
    <div class={`st-panel st-panel--${tone}`} data-testid={testId}>
      <div class="st-panel__head">
        <h2>{title}</h2>
        <span class="num">{money(symbol, total)}</span>
      </div>
      <div class="st-panel__body">{empty !== null ? <p class="st-empty">{empty}</p> : children}</div>
    </div>
  );
}
