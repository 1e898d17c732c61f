// Ledger Statement: one ledger's postings in the period with the running balance, with edit
// and delete on every voucher row.
import { useMemo, useState } from 'preact/hooks';
import { buildLedgerStatement, getLedgers } from '../api';
import type { SectionProps } from '../sections';
import { useVoucherActions, VoucherRowButtons } from '../vouchers/voucherActions';
import { Computing, ExportButtons, figure, money, ScreenHead, useComputed, useRevealed } from './common';
import { DateRangePicker, usePeriod } from './DateRangePicker';

/** A balance as its absolute value with " Dr" (zero or positive) or " Cr". */
function balanceText(symbol: string, balance: number) {
  return `${money(symbol, Math.abs(balance))} ${balance >= 0 ? 'Dr' : 'Cr'}`;
}

export function LedgerStatementScreen({ symbol }: SectionProps) {
  const ledgers = useMemo(() => getLedgers(), []);
  const [ledgerId, setLedgerId] = useState(ledgers[0]?.id ?? '');
  const [choice, setChoice, period] = usePeriod();
  const [change, setChange] = useState(0);
  const actions = useVoucherActions(symbol, () => setChange((n) => n + 1), (v) =>
    `This will permanently delete ${v.number} (${v.type.toUpperCase()}). The ledger statement, Trial Balance, P&L, and Balance Sheet will update immediately. This cannot be undone.`,
  );
  const statement = useComputed(
    () => (ledgerId ? buildLedgerStatement({ ledger_id: ledgerId, from: period.from, to: period.to }) : null),
    [ledgerId, period.from, period.to, change],
  );
  const [shown, more] = useRevealed(statement?.rows.length ?? 0, statement);

  const hasOpening = !!statement && (statement.opening_debit !== 0 || statement.opening_credit !== 0);
  return (
    <section class="st-screen qv-fade-in" data-testid="statement-ledger-stmt">
      <ScreenHead title="Ledger Statement" line="T-account view with running balance" />
      <div class="st-bar">
        <select aria-label="Ledger" value={ledgerId} onChange={(e) => setLedgerId(e.currentTarget.value)}>
          {ledgers.map((l) => <option key={l.id} value={l.id}>{l.name}</option>)}
        </select>
        <DateRangePicker value={choice} onChange={setChoice} />
        {statement && statement.rows.length > 0 && (
          <ExportButtons symbol={symbol} doc={() => ({ kind: 'ledger', label: period.label, statement })} />
        )}
      </div>
      {statement === undefined ? (
        <Computing />
      ) : statement === null ? (
        <p class="st-empty">Pick a ledger to view its statement.</p>
      ) : (
        <>
          <div class="st-summary" data-testid="ledger-summary">
            <div><span class="st-muted">Ledger</span><strong>{statement.ledger.name}</strong></div>
            <div><span class="st-muted">Group</span><strong>{statement.group.name}</strong></div>
            <div>
              <span class="st-muted">Closing Balance</span>
              <strong data-testid="closing-balance" class={statement.closing_debit > 0 ? 'st-dr' : statement.closing_credit > 0 ? 'st-cr' : ''}>
                {statement.closing_debit > 0
                  ? `${money(symbol, statement.closing_debit)} Dr`
                  : statement.closing_credit > 0
                    ? `${money(symbol, statement.closing_credit)} Cr`
                    : '—'}
              </strong>
            </div>
          </div>
          <table class="st-table" data-testid="ledger-table">
            <thead>
              <tr>
                <th>Date</th><th>Voucher</th><th>Particulars</th>
                <th class="num">Debit</th><th class="num">Credit</th><th class="num">Balance</th>
                <th><span class="qv-visually-hidden">Actions</span></th>
              </tr>
            </thead>
            <tbody>
              {hasOpening && (
                <tr class="st-row--opening">
                  <td /><td /><td>Opening Balance</td>
                  <td class="num">{figure(symbol, statement.opening_debit)}</td>
                  <td class="num">{figure(symbol, statement.opening_credit)}</td>
                  <td /><td />
                </tr>
              )}
              {statement.rows.slice(0, shown).map((row) => (
                <tr key={row.voucher_id}>
                  <td>{row.date}</td>
                  <td>{row.voucher_number}</td>
                  <td>{row.narration || '—'}</td>
                  <td class="num">{figure(symbol, row.debit)}</td>
                  <td class="num">{figure(symbol, row.credit)}</td>
                  <td class={`num ${row.running_balance >= 0 ? 'st-dr' : 'st-cr'}`}>
                    {balanceText(symbol, row.running_balance)}
                  </td>
                  <td class="st-actions"><VoucherRowButtons id={row.voucher_id} actions={actions} print={false} /></td>
                </tr>
              ))}
              {!hasOpening && statement.rows.length === 0 && (
                <tr><td colSpan={7} class="st-empty">No entries in this period.</td></tr>
              )}
            </tbody>
            <tfoot>
              <tr>
                <td colSpan={3}>TOTALS →</td>
                <td class="num">{money(symbol, statement.total_debit)}</td>
                <td class="num">{money(symbol, statement.total_credit)}</td>
                <td /><td />
              </tr>
            </tfoot>
          </table>
          {more}
        </>
      )}
      {actions.dialogs}
    </section>
  );
}
