// Trial Balance: the period's balances by group, with the balanced check and a customer
// breakdown under any ledger.
import { Fragment } from 'preact';
import { computeTrialBalance } from '../api';
import type { SectionProps } from '../sections';
import { trialBalanceGroups } from './api';
import { CustomerBreakdown } from './CustomerBreakdown';
import { BalancedBadge, Computing, ExportButtons, figure, money, ScreenHead, useComputed, useOpenLedger } from './common';
import { DateRangePicker, usePeriod } from './DateRangePicker';

export function TrialBalanceScreen({ symbol }: SectionProps) {
  const [choice, setChoice, period] = usePeriod();
  const [openLedger, toggleLedger] = useOpenLedger();
  const result = useComputed(() => {
    const trialBalance = computeTrialBalance({ from: period.from, to: period.to });
    return { trialBalance, groups: trialBalanceGroups(trialBalance) };
  }, [period.from, period.to]);

  const tb = result?.trialBalance;
  const difference = tb ? Math.abs(tb.debit_total - tb.credit_total) : 0;
  const balanced = difference < 0.01;
  return (
    <section class="st-screen qv-fade-in" data-testid="statement-trial-balance">
      <ScreenHead title="Trial Balance">
        {tb && <BalancedBadge balanced={balanced} unbalancedText={`Unbalanced — Diff ${money(symbol, difference)}`} />}
      </ScreenHead>
      <div class="st-bar">
        <DateRangePicker value={choice} onChange={setChoice} />
        {tb && tb.rows.length > 0 && (
          <ExportButtons symbol={symbol} doc={() => ({ kind: 'trial-balance', label: period.label, statement: tb })} />
        )}
      </div>
      {!result ? (
        <Computing />
      ) : result.trialBalance.rows.length === 0 ? (
        <p class="st-empty">No balances in this period.</p>
      ) : (
        <>
          <p class="st-hint">Click any ledger row to expand its voucher history.</p>
          <table class="st-table" data-testid="trial-balance-table">
            <thead><tr><th>Particulars</th><th class="num">Debit</th><th class="num">Credit</th></tr></thead>
            <tbody>
              {result.groups.map((group) => (
                <Fragment key={group.group_name}>
                  <tr class="st-row--group">
                    <td>{group.group_name}</td>
                    <td class="num">{figure(symbol, group.net_debit)}</td>
                    <td class="num">{figure(symbol, group.net_credit)}</td>
                  </tr>
                  {group.rows.map((row) => (
                    <Fragment key={row.ledger_id}>
                      <tr
                        class={`st-row--ledger is-clickable${openLedger === row.ledger_id ? ' is-open' : ''}`}
                        data-ledger={row.ledger_id}
                        onClick={() => toggleLedger(row.ledger_id)}
                      >
                        <td>{row.ledger_name}</td>
                        <td class="num">{figure(symbol, row.net_debit)}</td>
                        <td class="num">{figure(symbol, row.net_credit)}</td>
                      </tr>
                      {openLedger === row.ledger_id && (
                        <tr class="st-row--breakdown"><td colSpan={3}><CustomerBreakdown ledgerId={row.ledger_id} symbol={symbol} /></td></tr>
                      )}
                    </Fragment>
                  ))}
                </Fragment>
              ))}
            </tbody>
            <tfoot>
              <tr class={balanced ? 'is-balanced' : 'is-unbalanced'} data-testid="trial-balance-totals">
                <td>TOTALS</td>
                <td class="num">{money(symbol, tb!.debit_total)}</td>
                <td class="num">{money(symbol, tb!.credit_total)}</td>
              </tr>
            </tfoot>
          </table>
        </>
      )}
    </section>
  );
}
