// Balance Sheet: everything up to and including the as-of date, liabilities and equity
// against assets, and the balance check.
import { useState } from 'preact/hooks';
import { DateField } from '../../shell/DateField';
import { computeBalanceSheet, todayLocalDate } from '../api';
import type { SectionProps } from '../sections';
import { BalancedBadge, Computing, ExportButtons, money, ScreenHead, useComputed, useOpenLedger } from './common';
import { SectionList, SectionPanel } from './SectionPanel';

export function BalanceSheetScreen({ symbol }: SectionProps) {
  const [asOf, setAsOf] = useState(() => todayLocalDate());
  const [open, toggle] = useOpenLedger();
  const sheet = useComputed(() => computeBalanceSheet({ asOf }), [asOf]);
  const difference = sheet ? Math.abs(sheet.total_left - sheet.total_right) : 0;
  const balanced = difference < 0.01;
  const breakdown = { open, toggle };

  return (
    <section class="st-screen qv-fade-in" data-testid="statement-balance-sheet">
      <ScreenHead title="Balance Sheet">
        {sheet && <BalancedBadge balanced={balanced} unbalancedText={`Diff ${money(symbol, difference)}`} />}
      </ScreenHead>
      <div class="st-bar">
        <DateField aria-label="Balance sheet as-of date" value={asOf} onChange={setAsOf} />
        <ExportButtons
          symbol={symbol}
          doc={() => ({ kind: 'balance-sheet', label: asOf, statement: sheet ?? computeBalanceSheet({ asOf }) })}
        />
      </div>
      {!sheet ? (
        <Computing />
      ) : (
        <>
          <p class="st-hint">Click any ledger row to expand its voucher history.</p>
          <div class="st-panels">
            <SectionPanel
              title="Liabilities & Equity"
              tone="out"
              total={sheet.total_right}
              symbol={symbol}
              empty={null}
              testId="panel-liabilities"
            >
              {sheet.liabilities.length > 0 && (
                <div class="st-side-section"><h3>Liabilities</h3><SectionList sections={sheet.liabilities} symbol={symbol} breakdown={breakdown} /></div>
              )}
              {sheet.equity.length > 0 && (
                <div class="st-side-section"><h3>Equity</h3><SectionList sections={sheet.equity} symbol={symbol} breakdown={breakdown} /></div>
              )}
              <div class={`st-retained ${sheet.retained_pl >= 0 ? 'st-dr' : 'st-cr'}`} data-testid="retained">
                <span>{sheet.retained_pl >= 0 ? 'Retained Profit' : 'Retained Loss'}</span>
                <span class="num">{money(symbol, Math.abs(sheet.retained_pl))}</span>
              </div>
            </SectionPanel>
            <SectionPanel
              title="Assets"
              tone="in"
              total={sheet.total_left}
              symbol={symbol}
              empty={sheet.assets.length ? null : 'No balances yet.'}
              testId="panel-assets"
            >
              <div class="st-side-section"><h3>Assets</h3><SectionList sections={sheet.assets} symbol={symbol} breakdown={breakdown} /></div>
            </SectionPanel>
          </div>
          <div class="st-check" data-testid="balance-check">
            <h3>Balance check</h3>
            <strong class={balanced ? 'st-dr' : 'st-cr'}>
              {balanced ? 'Books balance ✓' : `Out of balance by ${money(symbol, difference)}`}
            </strong>
            <span>Assets: {money(symbol, sheet.total_left)}</span>
            <span>Liab + Equity + P&L: {money(symbol, sheet.total_right)}</span>
          </div>
        </>
      )}
    </section>
  );
}
