// How each voucher type looks: its help text on the Vouchers screen's chips and the tint of
// its badge wherever a type is shown.
import type { VoucherTypeName } from '../api';

export const TYPE_HELP: Record<VoucherTypeName, string> = {
  sales: 'Cr Sales / Dr Cash, Bank or Debtor',
  purchase: 'Dr Purchase / Cr Cash, Bank or Creditor',
  receipt: 'Money in: Dr Cash/Bank / Cr Debtor or Income',
  payment: 'Money out: Cr Cash/Bank / Dr Creditor or Expense',
  sales_return: 'Goods returned: Dr Sales Return / Cr Debtor or Cash',
  customer_return: 'Refund: Dr Sales Return / Cr Cash/Bank',
  journal: 'Free-form double entry',
  contra: 'Cash ↔ Bank only',
};

const TINT: Record<VoucherTypeName, string> = {
  sales: 'success',
  purchase: 'warning',
  sales_return: 'warning',
  payment: 'danger',
  customer_return: 'danger',
  receipt: 'accent',
  journal: 'neutral',
  contra: 'accent',
};

/** The badge classes of a voucher type (an unknown type gets the neutral tint). */
export function typeBadgeClass(type: string): string {
  return `acc-badge acc-badge--${TINT[type as VoucherTypeName] ?? 'neutral'}`;
}
