// Files and print jobs from the core's tables and draw-lists. The core decides every cell,
// quote and coordinate (a workbook's XML included); this module only packs and hands bytes to
// the platform. The zip and PDF writers are loaded the first time a screen needs them.
import type { jsPDF } from 'jspdf';
import { callCore, core } from './core';

export type Cell = string | number | boolean | null | undefined;
export type Rows = Cell[][];
export interface Sheet {
  name: string;
  rows: Rows;
}

export const CSV_MIME = 'text/csv;charset=utf-8';
export const XLSX_MIME = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

// The save dialog's one type filter, chosen by the file name's last extension.
const SAVE_TYPES: Record<string, { mime: string; ext: string }> = {
  csv: { mime: 'text/csv', ext: '.csv' },
  xlsx: { mime: XLSX_MIME, ext: '.xlsx' },
  pdf: { mime: 'application/pdf', ext: '.pdf' },
  json: { mime: 'application/json', ext: '.json' },
};

/** Save-dialog options for a file name (exported for tests of the type filter). */
export function saveDialogOptions(fileName: string): Record<string, unknown> {
  const dot = fileName.lastIndexOf('.');
  const type = dot >= 0 ? SAVE_TYPES[fileName.slice(dot + 1).toLowerCase()] : undefined;
  const options: Record<string, unknown> = { suggestedName: fileName };
  if (type) options.types = [{ description: 'File', accept: { [type.mime]: [type.ext] } }];
  return options;
}

interface WritableFile {
  write(data: Blob): Promise<void>;
  close(): Promise<void>;
}
type SaveFilePicker = (options: Record<string, unknown>) => Promise<{
  createWritable(): Promise<WritableFile>;
}>;

/** Downloads the content under the file name (the desktop host asks where to save it). */
export function download(fileName: string, content: Blob): void {
  const url = URL.createObjectURL(content);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  // Released a little later: some web views start reading the address after the click returns.
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

/**
 * Saves through the platform's save dialog when it has one; a cancelled dialog is not an
 * error. Without a dialog, or when it fails any other way, the file is downloaded.
 */
export async function saveFile(fileName: string, content: Blob): Promise<void> {
  const picker = (window as unknown as { showSaveFilePicker?: SaveFilePicker }).showSaveFilePicker;
  if (typeof picker === 'function') {
    try {
      const handle = await picker.call(window, saveDialogOptions(fileName));
      const writable = await handle.createWritable();
      await writable.write(content);
      await writable.close();
      return;
    } catch (error) {
      if ((error as { name?: string })?.name === 'AbortError') return;
      console.warn('[platform] save dialog failed, downloading instead', error);
    }
  }
  download(fileName, content);
}

/** One CSV cell, quoted the RFC 4180 way when needed. */
export function csvCell(value: Cell): string {
  return callCore<{ text: string }>('csvCell', { value: value ?? null }).text;
}

/** The CSV file's text: byte-order mark, CR LF between rows. */
export function csvText(rows: Rows): string {
  return callCore<{ text: string }>('csvText', { rows }).text;
}

export function saveCsv(fileName: string, rows: Rows): Promise<void> {
  return saveFile(fileName, new Blob([csvText(rows)], { type: CSV_MIME }));
}

/** A workbook's XML parts as the core wrote them into core().exportView(), in zip order. */
export type WorkbookParts = { path: string; length: number }[];

/** The workbook's bytes; the core writes every part (sheet names cut, cells final). */
export async function xlsxBytes(sheets: Sheet[]): Promise<ArrayBuffer> {
  return workbookBytes(callCore<{ parts: WorkbookParts }>('xlsxWorkbook', { sheets }).parts);
}

/**
 * The parts of the workbook the core wrote last packed into the XLSX (zip) file. Call it
 * right after the core call that wrote them: their bytes are copied out before anything else.
 */
export async function workbookBytes(parts: WorkbookParts): Promise<ArrayBuffer> {
  const written = core().exportView().slice();
  const { zipSync } = await import('fflate');
  const files: Record<string, Uint8Array> = {};
  let at = 0;
  for (const { path, length } of parts) {
    files[path] = written.subarray(at, (at += length));
  }
  // The fastest deflate level: a year's line items pack in half the time of the default
  // level, into a file a third larger (about 2 MB).
  const bytes = zipSync(files, { level: 1 });
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
}

export async function saveXlsx(fileName: string, sheets: Sheet[]): Promise<void> {
  return saveFile(fileName, new Blob([await xlsxBytes(sheets)], { type: XLSX_MIME }));
}

/** Text the standard PDF fonts can draw: currency signs spelled out, other non-Latin-1 as "?". */
export function pdfSafeText(text: string): string {
  return callCore<{ text: string }>('pdfSafeText', { text }).text;
}

/** Today's local date as YYYY-MM-DD, for file names. */
export function todayStamp(now = new Date()): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

// ---- PDF: the core's draw-list replayed by jsPDF ----

type Rgb = [number, number, number];
export type PdfOp =
  | { op: 'text'; x: number; y: number; text: string; size: number; bold: boolean; color: Rgb; align: 'left' | 'center' | 'right' }
  | { op: 'line'; x1: number; y1: number; x2: number; y2: number; width: number; color: Rgb }
  | { op: 'rect'; x: number; y: number; w: number; h: number; fill: Rgb }
  | { op: 'page' };
export interface PdfModel {
  format: string;
  orientation: 'portrait' | 'landscape';
  unit: 'mm';
  /** A draw-list to replay, */
  ops?: PdfOp[];
  /** or the lengths of the page contents the core just wrote into core().exportView(). */
  pages?: number[];
}

/**
 * The PDF of a model. For page contents, call it right after the core call that wrote them:
 * they are read before anything else.
 */
export async function renderPdf(model: PdfModel): Promise<jsPDF> {
  const contents = model.pages ? pageContents(model.pages) : null;
  const { jsPDF: JsPdf } = await import('jspdf');
  const doc = new JsPdf({ orientation: model.orientation, unit: model.unit, format: model.format });
  if (contents) {
    writePages(doc, contents);
    return doc;
  }
  // The writer keeps its text state; long reports repeat one style for thousands of lines.
  let font = '';
  let size = 0;
  let color = '';
  for (const op of model.ops ?? []) {
    switch (op.op) {
      case 'text': {
        const weight = op.bold ? 'bold' : 'normal';
        if (weight !== font) doc.setFont('helvetica', (font = weight));
        if (op.size !== size) doc.setFontSize((size = op.size));
        const rgb = op.color.join();
        if (rgb !== color) {
          color = rgb;
          doc.setTextColor(...op.color);
        }
        doc.text(op.text, op.x, op.y, { align: op.align });
        break;
      }
      case 'line':
        doc.setLineWidth(op.width);
        doc.setDrawColor(...op.color);
        doc.line(op.x1, op.y1, op.x2, op.y2);
        break;
      case 'rect':
        doc.setFillColor(...op.fill);
        doc.rect(op.x, op.y, op.w, op.h, 'F');
        break;
      case 'page':
        doc.addPage();
        break;
    }
  }
  return doc;
}

/** The page contents the core wrote, as text (they are ASCII). */
function pageContents(lengths: number[]): string[] {
  const text = new TextDecoder().decode(core().exportView());
  let at = 0;
  return lengths.map((length) => text.slice(at, (at += length)));
}

// The writer's own page-content and font access (present, though its types leave them out).
interface WriterInternals {
  write(content: string): void;
  getFont(name: string, style: string): { id: string };
}

/** Each page's content stream as written by the core, whose text names /F1 and /F2. */
function writePages(doc: jsPDF, contents: string[]): void {
  const writer = doc.internal as unknown as WriterInternals;
  if (writer.getFont('helvetica', 'normal').id !== 'F1' || writer.getFont('helvetica', 'bold').id !== 'F2') {
    throw new Error('The PDF writer names its Helvetica fonts differently than the page contents expect.');
  }
  contents.forEach((content, index) => {
    if (index > 0) doc.addPage();
    writer.write(content);
  });
}

/** Saves a draw-list as a PDF under its file name (the writer's own download). */
export async function savePdf(fileName: string, model: PdfModel): Promise<void> {
  (await renderPdf(model)).save(fileName);
}

const PRINT_FRAME_LIFETIME_MS = 60_000;

interface HostPrinter {
  printPdf(base64: string): Promise<string>;
}

/**
 * Opens the print dialog for a finished PDF. The desktop host prints the document it is
 * handed through the system's print dialog (its pages admit no blob: frames or new windows);
 * a browser opens it in a new window, or a hidden frame when pop-ups are refused.
 */
export function printPdf(doc: jsPDF): void {
  const host = (window as unknown as { quovaneHost?: Partial<HostPrinter> }).quovaneHost;
  if (typeof host?.printPdf === 'function') {
    const dataUri = String(doc.output('datauristring'));
    host.printPdf(dataUri.slice(dataUri.indexOf(',') + 1)).catch((error) => {
      console.warn('[platform] printing failed', error);
    });
    return;
  }
  doc.autoPrint();
  const url = String(doc.output('bloburl'));
  if (window.open(url, '_blank')) return;
  const frame = document.createElement('iframe');
  Object.assign(frame.style, {
    position: 'fixed', top: '0', left: '-10000px', width: '0', height: '0', border: '0',
  });
  frame.src = url;
  frame.addEventListener('load', () => {
    try {
      frame.contentWindow?.print();
    } catch {
      // The frame's own print failing is not the user's problem; the frame still goes.
    }
  });
  document.body.appendChild(frame);
  setTimeout(() => frame.remove(), PRINT_FRAME_LIFETIME_MS);
}
