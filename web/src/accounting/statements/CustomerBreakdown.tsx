// Who a ledger's postings came from: its all-time statement grouped by the customer named in
// each narration. Opened under a ledger of the trial balance, the trading account, the profit
// and loss or the balance sheet.
import { Computing, figure, useComputed } from './common';
import { customerBreakdown } from './api';

export function CustomerBreakdown({ ledgerId, symbol }: { ledgerId: string; symbol: string }) {
  const breakdown = useComputed(() => customerBreakdown(ledgerId), [ledgerId]);
  if (breakdown === undefined) return <Computing />;
  if (breakdown === null) return null;
  if (breakdown.count === 0) {
    return <p class="st-breakdown__empty" data-testid="customer-breakdown">No vouchers in this ledger yet</p>;
  }
  return (
    <table class="st-breakdown" data-testid="customer-breakdown">
      <thead>
        <tr><th>Customer</th><th class="num">Txns</th><th class="num">Total Dr</th><th class="num">Total Cr</th></tr>
      </thead>
      <tbody>
        {breakdown.groups.map((group) => (
          <tr key={group.name}>
            <td>{group.name}{group.count > 1 && <span class="st-muted"> ({group.count}×)</span>}</td>
            <td class="num">{group.count}</td>
            <td class="num">{figure(symbol, group.debit)}</td>
            <td class="num">{figure(symbol, group.credit)}</td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr>
          <td>TOTAL</td>
          <td class="num">{breakdown.count}</td>
          <td class="num">{figure(symbol, breakdown.total_debit)}</td>
          <td class="num">{figure(symbol, breakdown.total_credit)}</td>
        </tr>
      </tfoot>
    </table>
  );
}
