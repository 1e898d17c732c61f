// Typed access to the catalogue screens' operations in the core. The core reads and writes
// the store and decides every text; this module only names the calls.
import { callCore } from '../../platform/core';
import { CSV_MIME, saveFile } from '../../platform/export';

export type CatalogueKind = 'products' | 'services';

/** A stored product or service, as the editor copies it. */
export interface CatalogueItem {
  id: string;
  name: string;
  sku: string;
  price: number;
  icon: string;
  description: string;
  tax_rate?: number;
  track_stock?: boolean;
  cost_price?: number;
  opening_qty?: number;
  current_qty?: number;
  low_stock?: number;
  [extra: string]: unknown;
}

export interface CatalogueRow {
  id: string;
  name: string;
  icon: string;
  description: string;
  sku: string;
  price: string;
  alert?: 'OUT' | 'LOW';
  stock?: string;
  cost?: string;
  item: CatalogueItem;
}

export interface CatalogueScreenData {
  symbol: string;
  globalRate: string;
  /** The GST split is on: the editor asks for the HSN/SAC code. */
  gstSplit: boolean;
  title: string;
  subtitle: string;
  cardTitle: string;
  emptyText: string;
  defaultIcon: string;
  rows: CatalogueRow[];
}

/** The editor's working copy: texts as typed; `qty` null until the quantity is typed. */
export interface CatalogueForm {
  id?: string;
  name: string;
  sku: string;
  price: string;
  icon: string;
  description: string;
  tax_rate: string;
  /** HSN (goods) or SAC (services) code; '' for none. */
  hsn: string;
  track_stock: boolean;
  qty: string | null;
  cost_price: string;
  low_stock: string;
}

export interface ImportRow {
  name: string;
  sku: string;
  price: number;
  icon: string;
  description: string;
}

export interface ImportPreview {
  toAdd: ImportRow[];
  toUpdate: { id: string; patch: ImportRow }[];
  errors: string[];
  errorCount: number;
  replaceQuestion: string;
}

export type Outcome = { ok: true; message: string } | { ok: false; reason: string };

export const catalogueScreen = (kind: CatalogueKind) =>
  callCore<CatalogueScreenData>('catalogueScreen', { kind });

export const editorNotes = (form: CatalogueForm, symbol: string) =>
  callCore<{ openingValue?: string; margin?: string }>('catalogueEditorNotes', { form, symbol });

export const saveItem = (kind: CatalogueKind, form: CatalogueForm) =>
  callCore<Outcome>('saveCatalogueItem', { kind, form });

export const deleteItem = (kind: CatalogueKind, id: string) =>
  callCore<Outcome>('deleteCatalogueItem', { kind, id });

export const applyImport = (kind: CatalogueKind, mode: 'merge' | 'replace', preview: ImportPreview) =>
  callCore<Outcome>('applyCatalogueImport', { kind, mode, preview });

/** Reads a chosen file into a preview; files over the core's size limit are never read. */
export async function previewImport(kind: CatalogueKind, file: File): Promise<ImportPreview> {
  const first = callCore<ImportPreview | { needsText: true }>('previewCatalogueImport', {
    kind,
    size: file.size,
  });
  if (!('needsText' in first)) return first;
  try {
    const text = await file.text();
    return callCore<ImportPreview>('previewCatalogueImport', { kind, size: file.size, text });
  } catch (error) {
    const readError = error instanceof Error ? error.message : '';
    return callCore<ImportPreview>('previewCatalogueImport', { kind, size: file.size, readError });
  }
}

/** Saves the export file; answers the message to show. */
export async function exportList(kind: CatalogueKind): Promise<string> {
  const { fileName, text, message } = callCore<{ fileName: string; text: string; message: string }>(
    'exportCatalogue',
    { kind },
  );
  await saveFile(fileName, new Blob([text], { type: CSV_MIME }));
  return message;
}

export async function downloadTemplate(kind: CatalogueKind): Promise<void> {
  const { fileName, text } = callCore<{ fileName: string; text: string }>('catalogueTemplate', { kind });
  await saveFile(fileName, new Blob([text], { type: CSV_MIME }));
}
