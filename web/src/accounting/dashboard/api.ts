// Typed access to the dashboard's figures and the fiscal-year close and re-open as the
// dashboard words them; every figure, label and message is the core's.
import { callCore, readCore } from '../../platform/core';
import type { VoucherTypeName } from '../api';

export interface Signed {
  label: string;
  amount: number; // absolute
  positive: boolean; // zero counts as a profit
}

export interface DashboardView {
  income_total: number;
  expense_total: number;
  net: Signed;
  balance_sheet: {
    balanced: boolean;
    status: string;
    asset_total: number;
    liability_total: number;
    equity_total: number;
    retained_pl: number;
    diff: number;
  };
  counts: { groups: number; ledgers: number; vouchers: number };
  /** Bar widths in percent, or null when there is no profit and loss activity. */
  bars: { income_pct: number; expense_pct: number } | null;
  fiscal_year: {
    from: string;
    to: string;
    label: string;
    income_total: number;
    expense_total: number;
    net: Signed;
    ytd: Signed;
  };
  /** The five newest, newest first; `amount` is absolute, `closed_at` an ISO-8601 UTC time. */
  closures: { from: string; to: string; closed_at: string; amount: number; profit: boolean }[];
  /** The newest closure, which a re-open undoes. */
  last_closure: { from: string; to: string } | null;
  recent: { id: string; number: string; type: VoucherTypeName; narration: string; date: string; debit_total: number }[];
  close_dialog: {
    title: string;
    intro: string;
    journal_before: string;
    journal_ledger: string;
    journal_after: string;
    notice: string;
  };
  reopen_prompt: string;
}

export const dashboardView = () => readCore<DashboardView>('dashboardView');
/** ok with the message line's text, or not ok with the alert's text ("Failed: " + reason). */
export const dashboardCloseFiscalYear = (post_closing_journal: boolean) =>
  callCore<{ ok: boolean; message: string }>('dashboardCloseFiscalYear', { post_closing_journal });
/** The message line's text: "Last FY re-opened." or "Failed: " + reason. */
export const dashboardReopenFiscalYear = () =>
  callCore<{ ok: boolean; message: string }>('dashboardReopenFiscalYear');
