// Typed access to the core's customer directory: the rows with their sums, the search text
// as rows are matched against it, and the exports of the listed rows.
import { callCore } from '../../platform/core';
import type { PdfModel } from '../../platform/export';

export interface CustomerRow {
  id: string;
  phone: string; // "—" when none
  name: string;
  address: string; // "—" when none
  invoices: number;
  spent: string;
  due: string; // "—" when nothing is due
  has_due: boolean;
  last_visit: string; // DD/MM/YYYY HH:MM or "—"
  search: string; // name, phone and address as the search matches them
}

export const customerDirectory = (symbol: string) =>
  callCore<{ count: number; rows: CustomerRow[] }>('customerDirectory', { symbol });

/** The search text as rows are matched against it (trimmed, lower-cased by the core). */
export const customerSearchNeedle = (search: string) => callCore<string>('customerSearchNeedle', { search });

/** A row is listed when its search text contains the needle. */
export const listedRows = (rows: CustomerRow[], needle: string) =>
  needle ? rows.filter((row) => row.search.includes(needle)) : rows;

export const customerCsv = (search: string, full: boolean) =>
  callCore<{ file_name: string; csv: string }>('customerExport', { search, full, format: 'csv' });
export const customerPdf = (search: string, full: boolean, symbol: string) =>
  callCore<{ file_name: string; pdf: PdfModel }>('customerExport', { search, full, format: 'pdf', symbol });
