// Typed access to the voucher editor, the Vouchers screen's list and exports, and the voucher
// prints in the core.
import { callCore } from '../../platform/core';
import { printPdf, renderPdf, savePdf, saveCsv, saveXlsx, todayStamp, type PdfModel, type Rows, type Sheet } from '../../platform/export';
import type { Ledger, Side, Voucher, VoucherEntry, VoucherTypeName } from '../api';

/** A row as the editor holds it: the amount is the field's text. */
export interface EditorRow {
  type: Side;
  ledger_id: string;
  amount: string;
}

export interface EditorForm {
  type: VoucherTypeName;
  number: string;
  date: string;
  narration: string;
  entries: EditorRow[];
}

export interface EditorState {
  form: EditorForm;
  /** Index of the row auto-balance keeps (read-only while it is on), or null. */
  balancing: number | null;
  totals: { debit: number; credit: number; balanced: boolean; status: string };
}

export const voucherTemplate = (type: VoucherTypeName, auto_balance: boolean) =>
  callCore<EditorState>('voucherTemplate', { type, auto_balance });
/** The form after a change: auto-balanced when on, with its totals. */
export const voucherEditorState = (form: EditorForm, auto_balance: boolean) =>
  callCore<EditorState>('voucherEditorState', { form, auto_balance });
export const voucherLedgerChoices = (type: VoucherTypeName) =>
  callCore<Ledger[]>('voucherLedgerChoices', { type });
/** Not ok with the reason to show: a refused check, or storage that did not take the write. */
export const saveVoucherForm = (form: EditorForm, id?: string) =>
  callCore<{ ok: boolean; reason?: string; voucher?: Voucher }>('saveVoucherForm', { form, id });

/** The stored voucher with that id, or null when there is none. */
export const storedVoucher = (id: string) => callCore<Voucher | null>('storedVoucher', { id });

/** Not ok when storage did not take the deletion (the voucher is then still there). */
export const deleteVoucherChecked = (id: string) =>
  callCore<{ ok: boolean; reason?: string }>('deleteVoucherChecked', { id });

export interface VoucherFilter {
  search: string;
  type: VoucherTypeName | '';
}

export type ListedEntry = VoucherEntry & { ledger_name: string };
export interface ListedVoucher
  extends Pick<Voucher, 'id' | 'type' | 'number' | 'date' | 'narration' | 'source' | 'source_ref' | 'created_at'> {
  label: string;
  debit_total: number;
  entries: ListedEntry[];
  [extra: string]: unknown;
}

/** Takes the screen's snapshot of the book (again after each save or delete it makes). */
export const voucherListOpen = () => callCore<{ total: number }>('voucherListOpen');
export const voucherListClose = () => callCore('voucherListClose');
/** The first `limit` vouchers of the snapshot the filter keeps. */
export const voucherListView = (filter: VoucherFilter, limit: number) =>
  callCore<{ total: number; count: number; rows: ListedVoucher[] }>('voucherListView', { ...filter, limit });

export function exportVouchersCsv(filter: VoucherFilter): Promise<void> {
  const { rows } = callCore<{ rows: Rows }>('voucherCsvRows', filter);
  return saveCsv(`vouchers-${todayStamp()}.csv`, rows);
}

export function exportVouchersXlsx(filter: VoucherFilter): Promise<void> {
  const { sheets } = callCore<{ sheets: Sheet[] }>('voucherWorkbook', filter);
  return saveXlsx(`vouchers-${todayStamp()}.xlsx`, sheets);
}

const registerPdf = (filter: VoucherFilter, symbol: string) =>
  callCore<PdfModel>('voucherRegisterPdf', { ...filter, symbol });

export const saveVouchersPdf = (filter: VoucherFilter, symbol: string) =>
  savePdf(`vouchers-${todayStamp()}.pdf`, registerPdf(filter, symbol));

export async function printVouchersPdf(filter: VoucherFilter, symbol: string): Promise<void> {
  printPdf(await renderPdf(registerPdf(filter, symbol)));
}

/** Prints one voucher as an A4 page (never saved as a file); ledger names come from the book. */
export async function printSingleVoucher(voucher: Voucher, symbol: string): Promise<void> {
  printPdf(await renderPdf(callCore<PdfModel>('singleVoucherPdf', { voucher, symbol })));
}
