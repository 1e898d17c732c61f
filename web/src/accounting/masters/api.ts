// Typed access to the core's master screens: the Groups tree, the Ledgers list, their editors'
// Save and their exports. Filters and amounts are decided in the core; the screens only render.
import { callCore } from '../../platform/core';
import type { PdfModel, Rows } from '../../platform/export';
import type { Nature, Result, Side } from '../api';

export type GroupScope = 'all' | 'pl' | 'bs';

export interface GroupRow {
  id: string;
  name: string;
  depth: number;
  nature: Nature;
  is_pl: boolean;
  is_default: boolean;
  ledgers: number;
  balance: string; // symbol and absolute amount
}

export interface GroupsScreenData {
  total: number;
  filtered: boolean;
  rows: GroupRow[];
}

export interface GroupFilters {
  search: string;
  nature: Nature | '';
  scope: GroupScope;
}

export interface LedgerRow {
  id: string;
  name: string;
  is_default: boolean;
  group: string;
  opening: string;
  debit: string;
  credit: string;
  closing: string;
  closing_side: 'dr' | 'cr' | '';
}

export interface LedgerFilters {
  search: string;
  group_id: string;
}

export interface MasterExport {
  csv: string;
  rows: Rows;
  pdf: PdfModel;
}

export interface GroupForm {
  name: string;
  parent_id: string | null;
  nature: Nature;
  is_pl: boolean;
  notes: string;
}

export interface LedgerForm {
  name: string;
  group_id: string;
  opening_balance: string; // as typed; the core stores its absolute value
  opening_type: Side;
  party_phone: string;
  party_address: string;
  notes: string;
}

export const groupsScreen = (filters: GroupFilters, symbol: string) =>
  callCore<GroupsScreenData>('groupsScreen', { ...filters, symbol });
export const groupsExport = (symbol: string) => callCore<MasterExport>('groupsExport', { symbol });
/** Not ok with the editor's message: a check, a refused parent, or a write storage refused. */
export const saveGroupForm = (id: string | null, form: GroupForm) =>
  callCore<Result>('saveGroupForm', { id: id ?? '', form });

export const ledgersScreen = (filters: LedgerFilters, symbol: string) =>
  callCore<{ total: number; rows: LedgerRow[] }>('ledgersScreen', { ...filters, symbol });
export const ledgersExport = (filters: LedgerFilters, symbol: string) =>
  callCore<MasterExport>('ledgersExport', { ...filters, symbol });
export const saveLedgerForm = (id: string | null, form: LedgerForm) =>
  callCore<Result>('saveLedgerForm', { id: id ?? '', form });
