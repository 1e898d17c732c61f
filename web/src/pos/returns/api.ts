// Returns and day closes as the core keeps them: typed wrappers over its operations.
import { callCore } from '../../platform/core';

export interface ReturnLine {
  line: number;
  icon: string;
  name: string;
  sku: string;
  rate: string;
  sold: number;
  returned: number;
  returnable: number;
  soldText: string;
  returnableText: string;
}
export interface ReturnDialogData {
  ok: boolean;
  reason?: string;
  invoice: string;
  lines: ReturnLine[];
  modes: string[];
}
/** A stored credit note (opaque here; the core reads and prints it). */
export type CreditNoteRecord = { id: string; number: string } & Record<string, unknown>;
export interface CreditNoteCard {
  id: string;
  number: string;
  stamp: string;
  mode: string;
  total: string;
  quantity: string;
  record: CreditNoteRecord;
}

export const returnDialog = (saleId: string) => callCore<ReturnDialogData>('returnDialog', { saleId });

export const recordReturn = (args: {
  saleId: string;
  quantities: { line: number; quantity: string }[];
  mode: string;
  reason: string;
}) => callCore<{ ok: boolean; reason?: string; note?: CreditNoteRecord }>('recordReturn', args);

export const saleCreditNotes = (saleId: string) =>
  callCore<{ notes: CreditNoteCard[] }>('saleCreditNotes', { saleId }).notes;

export const returnedSaleIds = () => new Set(callCore<{ ids: string[] }>('returnedSaleIds').ids);

// ---- the day close ----

export interface DayFigure { label: string; value: string; strong?: boolean }
export interface DayView {
  date: string;
  from: string;
  figures: DayFigure[];
  expected: string;
  closed: boolean;
  /** The float kept for this report ("500.00"), or empty. */
  storedFloat: string;
}
export interface CountView { ok: boolean; reason?: string; counted: string; difference: string; tone: 'over' | 'short' | 'even' }
export interface PastClose { id: string; number: string; date: string; counted: string; difference: string }

export const denominations = () => callCore<{ notes: number[] }>('dayCloseDenominations').notes;
export const dayView = (openingFloat: string) => callCore<DayView>('dayCloseView', { openingFloat });
export const countView = (args: CashCountArgs) => callCore<CountView>('dayCloseCount', args);
export const closeDay = (args: CashCountArgs) =>
  callCore<{ ok: boolean; reason?: string; close?: { id: string; number: string } }>('closeDay', args);
export const saveOpeningFloat = (openingFloat: string) =>
  callCore<{ ok: boolean; reason?: string }>('setOpeningFloat', { openingFloat });
export const pastCloses = () => callCore<{ closes: PastClose[] }>('pastDayCloses').closes;

export interface CashCountArgs {
  openingFloat: string;
  countedTotal: string;
  denominations: { note: number; count: string }[];
}
