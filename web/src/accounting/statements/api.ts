// The statement screens' own core operations: the period picker, the day book by date, the
// trial balance by group, a ledger's customer breakdown, and every statement's PDF draw-list
// and workbook with its file name. The statements themselves come from ../api.
import { callCore, readCore } from '../../platform/core';
import type { PdfModel, Sheet } from '../../platform/export';
import type { DateRange, TrialBalance, TrialBalanceRow, VoucherTypeName } from '../api';

export type PresetId = 'fy' | 'quarter' | 'month' | 'year' | 'all' | 'custom';

export interface PeriodChoice {
  preset: PresetId;
  custom_from: string;
  custom_to: string;
}

/** Empty ends are open; `label` heads the documents, `slug` names their files. */
export interface Period {
  from: string;
  to: string;
  label: string;
  slug: string;
}

let presets: { id: PresetId; label: string }[] | null = null;
export function periodPresets() {
  presets ??= callCore<{ id: PresetId; label: string }[]>('periodPresets');
  return presets;
}

/** The period a choice stands for today; `fy_from` is the active fiscal year's start. */
export const statementPeriod = (choice: PeriodChoice, fy_from: string) =>
  callCore<Period>('statementPeriod', { ...choice, fy_from });

export interface DayBookEntry {
  side: 'Dr' | 'Cr';
  ledger_name: string;
  amount: number;
}
export interface DayBookVoucher {
  id: string;
  type: VoucherTypeName;
  number: string;
  narration: string;
  source: string;
  debit_sum: number;
  entries: DayBookEntry[];
}
export interface DayBookDay {
  date: string;
  vouchers: DayBookVoucher[];
}
export interface DayBookView {
  days: DayBookDay[];
  count: number;
  turnover: number;
}

/**
 * The day book of the range, of one type ('all' for every type), by date, newest first: its
 * count and turnover over the whole period, its days holding the first `limit` vouchers.
 */
export const dayBookView = (range: DateRange, type: string, limit: number) =>
  readCore<DayBookView>('dayBookView', { ...range, type, limit });

export interface TrialBalanceGroup {
  group_name: string;
  net_debit: number;
  net_credit: number;
  rows: TrialBalanceRow[];
}
export const trialBalanceGroups = (trial_balance: TrialBalance) =>
  readCore<TrialBalanceGroup[]>('trialBalanceGroups', { trial_balance });

export interface CustomerBreakdown {
  groups: { name: string; debit: number; credit: number; count: number }[];
  count: number;
  total_debit: number;
  total_credit: number;
}
/** From the ledger's all-time statement; null when there is none. */
export const customerBreakdown = (ledger_id: string) =>
  readCore<CustomerBreakdown | null>('customerBreakdown', { ledger_id });

export type StatementKind =
  | 'day-book'
  | 'ledger'
  | 'trial-balance'
  | 'trading-account'
  | 'profit-loss'
  | 'balance-sheet';

/** What a statement's documents are built from: its figures and the period's label. */
export interface StatementExport {
  kind: StatementKind;
  label: string;
  statement?: unknown;
  from?: string; // the day book is read again over its range, of its type
  to?: string;
  type?: string;
}

export const statementPdf = (doc: StatementExport, symbol: string) =>
  callCore<{ file_name: string; model: PdfModel }>('statementPdf', { ...doc, symbol });
export const statementSheets = (doc: StatementExport) =>
  callCore<{ file_name: string; sheets: Sheet[] }>('statementSheets', doc);
