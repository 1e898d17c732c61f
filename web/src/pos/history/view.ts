// What the core hands the history and bookings dialogs: display-ready cards, tiles, rows.
import { callCore } from '../../platform/core';
import { saveCsv, saveXlsx, type Rows, type Sheet } from '../../platform/export';

export interface HistoryCard {
  id: string;
  invoice: string;
  mode: string;
  tone: 'paylater' | 'cash' | 'other';
  edited: boolean;
  line: string;
  total: string;
  quantity: string;
}
export interface HistoryView {
  count: number;
  cards: HistoryCard[];
  modes: { mode: string; total: string }[];
  days: { date: string; total: string }[];
}

export interface DetailRow {
  label: string;
  value: string;
  tone?: '' | 'success' | 'error';
  grand?: boolean;
}
export interface SaleDetail {
  id: string;
  invoice: string;
  edited: boolean;
  editedHint: string;
  stamp: string;
  delivery: string;
  mode: string;
  modeTone: 'success' | 'accent';
  customer: { name: string; phone: string; address: string } | null;
  items: { position: number; icon: string; name: string; sku: string; quantity: string; rate: string; amount: string }[];
  totals: DetailRow[];
  payLater: { text: string; amount: string } | null;
  payment: DetailRow[];
  notes: string;
}

export interface BookingRow {
  id: string;
  name: string;
  number: string;
  line: string;
  gross: string;
  quantity: string;
}

/** A stored record as the core returns it (opaque here; the POS screen's types apply). */
export type StoredRecord = { id: string } & Record<string, unknown>;

/** The summary and the first `limit` cards; further cards come page by page. */
export const historyView = (limit: number) => callCore<HistoryView>('historyView', { limit });
export const historyCards = (offset: number, limit: number) =>
  callCore<{ cards: HistoryCard[] }>('historyCards', { offset, limit }).cards;
export const saleDetail = (id: string) =>
  callCore<{ view: SaleDetail | null; sale: StoredRecord | null }>('saleDetail', { id });
export const bookingsView = () => callCore<{ rows: BookingRow[]; bookings: StoredRecord[] }>('bookingsView');

export async function exportTransactionsCsv(): Promise<void> {
  const { fileName, rows } = callCore<{ fileName: string; rows: Rows }>('transactionsCsv');
  await saveCsv(fileName, rows);
}
export async function exportTransactionsXlsx(): Promise<void> {
  const { fileName, sheets } = callCore<{ fileName: string; sheets: Sheet[] }>('transactionsXlsx');
  await saveXlsx(fileName, sheets);
}
export async function exportBookingsCsv(): Promise<void> {
  const { fileName, rows } = callCore<{ fileName: string; rows: Rows }>('bookingsCsv');
  await saveCsv(fileName, rows);
}
export function deleteBooking(id: string): void {
  callCore('deleteListedBooking', { id });
}
