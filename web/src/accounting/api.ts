// Typed access to the accounting book in the core: chart, vouchers, settings, numbering and
// the point-of-sale postings. Every call reads and writes storage inside the core.
import { callCore, readCore } from '../platform/core';

export type Nature = 'asset' | 'liability' | 'income' | 'expense' | 'equity';
export type Side = 'debit' | 'credit';
export type VoucherTypeName =
  | 'sales'
  | 'purchase'
  | 'receipt'
  | 'payment'
  | 'sales_return'
  | 'customer_return'
  | 'journal'
  | 'contra';

export interface Group {
  id: string;
  name: string;
  parent_id: string | null;
  nature: Nature;
  is_default: boolean;
  is_pl: boolean;
  created_at: string;
  notes?: string;
  [extra: string]: unknown;
}

export interface Ledger {
  id: string;
  name: string;
  group_id: string;
  opening_balance: number;
  opening_type: Side;
  is_default: boolean;
  created_at: string;
  party_phone?: string;
  party_address?: string;
  notes?: string;
  [extra: string]: unknown;
}

export interface VoucherEntry {
  ledger_id: string;
  amount: number;
  type: Side;
}

export interface Voucher {
  id: string;
  type: VoucherTypeName;
  number: string;
  date: string; // YYYY-MM-DD
  narration: string;
  entries: VoucherEntry[];
  party_ledger_id?: string;
  source: 'pos' | 'manual';
  source_ref?: string;
  created_at: string;
  [extra: string]: unknown;
}

export interface FiscalYearClosure {
  from: string;
  to: string;
  closed_at: string;
  net_profit: number;
  closing_voucher_id?: string;
}

export interface AccountingSettings {
  fy_start_month: number;
  fy_start_day: number;
  last_serials: Record<VoucherTypeName, number>;
  current_fy_start?: string;
  fy_history?: FiscalYearClosure[];
  [extra: string]: unknown;
}

export interface Result {
  ok: boolean;
  reason?: string;
}

export type GroupFields = Pick<Group, 'name' | 'parent_id' | 'nature' | 'is_pl'> & {
  notes?: string;
};
export type LedgerFields = Pick<Ledger, 'name' | 'group_id' | 'opening_balance' | 'opening_type'> &
  Partial<Pick<Ledger, 'party_phone' | 'party_address' | 'notes'>>;
export type VoucherFields = Pick<Voucher, 'type' | 'date' | 'narration' | 'entries' | 'source'> &
  Partial<Pick<Voucher, 'number' | 'source_ref' | 'party_ledger_id'>>;

export interface OpeningStockArgs {
  product_id: string;
  product_name: string;
  qty: number;
  cost: number;
  date?: string;
}

export interface AccountingConstants {
  ACC_GROUPS_KEY: string;
  ACC_LEDGERS_KEY: string;
  ACC_VOUCHERS_KEY: string;
  ACC_SETTINGS_KEY: string;
  DEFAULT_GROUP_IDS: Record<string, string>;
  DEFAULT_LEDGER_IDS: Record<string, string>;
  DEFAULT_ACCOUNTING_SETTINGS: AccountingSettings;
  VOUCHER_TYPES: { type: VoucherTypeName; prefix: string; label: string }[];
}

let constants: AccountingConstants | null = null;
/** Storage keys, fixed ids of the default chart, default settings and the voucher types. */
export function accountingConstants(): AccountingConstants {
  constants ??= callCore<AccountingConstants>('accountingConstants');
  return constants;
}

export const getGroups = () => callCore<Group[]>('getGroups');
export const saveGroups = (groups: Group[]) => callCore<Result>('saveGroups', { groups });
export const addGroup = (fields: GroupFields) => callCore<Group>('addGroup', { fields });
/** Refused when the new parent would place the group under itself. */
export const updateGroup = (id: string, patch: Partial<Group>) =>
  callCore<Result>('updateGroup', { id, patch });
export const deleteGroup = (id: string) => callCore<Result>('deleteGroup', { id });

export const getLedgers = () => callCore<Ledger[]>('getLedgers');
export const saveLedgers = (ledgers: Ledger[]) => callCore<Result>('saveLedgers', { ledgers });
export const addLedger = (fields: LedgerFields) => callCore<Ledger>('addLedger', { fields });
export const updateLedger = (id: string, patch: Partial<Ledger>) => {
  callCore('updateLedger', { id, patch });
};
export const deleteLedger = (id: string) => callCore<Result>('deleteLedger', { id });

export const getVouchers = () => callCore<Voucher[]>('getVouchers');
export const saveVouchers = (vouchers: Voucher[]) =>
  callCore<Result>('saveVouchers', { vouchers });
export const addVoucher = (fields: VoucherFields) => callCore<Voucher>('addVoucher', { fields });
export const updateVoucher = (id: string, patch: Partial<Voucher>) => {
  callCore('updateVoucher', { id, patch });
};
export const deleteVoucher = (id: string) => {
  callCore('deleteVoucher', { id });
};
export const deleteVouchersBySource = (source: string, source_ref: string) =>
  callCore<Result>('deleteVouchersBySource', { source, source_ref });

export const getAccountingSettings = () => callCore<AccountingSettings>('getAccountingSettings');
/** A patch carrying last_serials replaces every counter: pass a complete copy. */
export const saveAccountingSettings = (patch: Partial<AccountingSettings>) =>
  callCore<AccountingSettings>('saveAccountingSettings', { patch });
export const generateVoucherNumber = (type: VoucherTypeName) =>
  callCore<string>('generateVoucherNumber', { type });
export const peekNextVoucherNumber = (type: VoucherTypeName) =>
  callCore<string>('peekNextVoucherNumber', { type });
/** Today's local calendar date, YYYY-MM-DD: the date of a new voucher. */
export const todayLocalDate = () => callCore<string>('todayLocalDate');

export const seedDefaultsIfNeeded = () => callCore<Result>('seedDefaultsIfNeeded');
export const resetChartOfAccounts = () => callCore<Result>('resetChartOfAccounts');

export const validateEntries = (entries: VoucherEntry[]) =>
  callCore<Result>('validateEntries', { entries });
/** Not ok only when the book could not store the posting; the sale itself stands. */
export const postPOSTransaction = (transaction: object) =>
  callCore<Result>('postPOSTransaction', { transaction });
export const postOpeningStock = (args: OpeningStockArgs) =>
  callCore<Result>('postOpeningStock', args);

// ---- statements: balances, statements, day book, ledger statement and the fiscal year ----
// Every call computes afresh from the stored book inside the core.

/** YYYY-MM-DD ends, both inclusive; an absent or empty end is open. */
export interface DateRange {
  from?: string;
  to?: string;
}

export interface LedgerBalanceRow {
  ledger_id: string;
  ledger_name: string;
  group_id: string;
  group_name: string;
  nature: Nature;
  debit: number;
  credit: number;
  net: number;
}

export interface TrialBalanceRow {
  ledger_id: string;
  ledger_name: string;
  group_name: string;
  debit_total: number;
  credit_total: number;
  net_debit: number;
  net_credit: number;
}

export interface TrialBalance {
  rows: TrialBalanceRow[];
  debit_total: number;
  credit_total: number;
}

/** One group's block: amounts by nature (a contra balance is negative). */
export interface Section {
  group_id: string;
  group_name: string;
  ledgers: { id: string; name: string; amount: number }[];
  subtotal: number;
}

export interface ProfitAndLoss {
  income: Section[];
  expense: Section[];
  income_total: number;
  expense_total: number;
  net_profit: number;
}

export interface TradingAccount {
  income: Section[];
  expense: Section[];
  income_total: number;
  expense_total: number;
  gross_profit: number;
}

export interface BalanceSheet {
  assets: Section[];
  liabilities: Section[];
  equity: Section[];
  asset_total: number;
  liability_total: number;
  equity_total: number;
  retained_pl: number;
  total_left: number;
  total_right: number;
}

export interface LedgerStatementRow {
  voucher_id: string;
  voucher_number: string;
  voucher_type: VoucherTypeName;
  date: string;
  narration: string;
  debit: number;
  credit: number;
  running_balance: number;
}

export interface LedgerStatement {
  ledger: Ledger;
  group: Group;
  opening_debit: number;
  opening_credit: number;
  rows: LedgerStatementRow[];
  total_debit: number;
  total_credit: number;
  closing_debit: number;
  closing_credit: number;
}

export interface FiscalYear {
  from: string;
  to: string;
  label: string;
}

export type CloseFiscalYearResult =
  | { ok: true; closure: FiscalYearClosure }
  | { ok: false; reason: string };

export const computeLedgerBalances = (range: DateRange = {}) =>
  readCore<LedgerBalanceRow[]>('computeLedgerBalances', range);
export const computeTrialBalance = (range: DateRange = {}) =>
  readCore<TrialBalance>('computeTrialBalance', range);
export const computeProfitAndLoss = (range: DateRange = {}) =>
  readCore<ProfitAndLoss>('computeProfitAndLoss', range);
export const computeTradingAccount = (range: DateRange = {}) =>
  readCore<TradingAccount>('computeTradingAccount', range);
/** Everything up to and including asOf (every voucher when absent or empty). */
export const computeBalanceSheet = (args: { asOf?: string } = {}) =>
  readCore<BalanceSheet>('computeBalanceSheet', args);
/** Vouchers as stored, newest date first. */
export const listDayBook = (range: DateRange = {}) => readCore<Voucher[]>('listDayBook', range);
/** Null when the ledger or its group does not exist. */
export const buildLedgerStatement = (args: { ledger_id: string } & DateRange) =>
  readCore<LedgerStatement | null>('buildLedgerStatement', args);
export const getCurrentFiscalYear = () => readCore<FiscalYear>('getCurrentFiscalYear');
/** All or nothing: a close that could not be stored leaves book and year as they were. */
export const closeFiscalYear = (args: { post_closing_journal?: boolean } = {}) =>
  callCore<CloseFiscalYearResult>('closeFiscalYear', args);
export const reopenLastFiscalYear = () => callCore<Result>('reopenLastFiscalYear');
