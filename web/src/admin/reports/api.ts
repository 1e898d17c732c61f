// What the core hands the Reports view: display-ready figures, rows and texts of a snapshot of
// the stored sales taken by `openReports` (again on refresh), and the six export documents.
import { callCore, readCore } from '../../platform/core';
import { download, renderPdf, saveFile, workbookBytes, XLSX_MIME, type PdfModel, type WorkbookParts } from '../../platform/export';

export type ReportView = 'overview' | 'products' | 'ledger';
export type Period = 'today' | 'week' | 'month' | 'year';
export type ProductSort = 'revenue' | 'qty' | 'name';

export const PERIODS: Period[] = ['today', 'week', 'month', 'year'];
export const capitalised = (key: string) => key.charAt(0).toUpperCase() + key.slice(1);

export interface Bar { label: string; value: number; height: number }
export interface FigureCard { label: string; value: string; sub: string; accent: boolean }
export interface SummaryRow { label: string; value: string; strong: boolean }
export interface InvoiceRow {
  index: number; invoice: string; date: string; customer: string; mode: string;
  modeTone: 'success' | 'accent'; total: string;
}
export interface OverviewData {
  period: Period;
  hasInvoices: boolean;
  revenue: string;
  invoicesText: string;
  itemsText: string;
  bars: Bar[];
  cards: FigureCard[];
  summary: SummaryRow[] | null;
  split: { cashPercent: number; cashText: string; upiText: string } | null;
  list: { title: string; rows: InvoiceRow[]; empty: string } | null;
}

export interface ProductRow {
  position: number; icon: string; name: string; sku: string; units: string; revenue: string;
  average: string; shareWidth: number; share: string; invoices: number;
}
export interface ProductsData {
  period: Period;
  hasRows: boolean;
  cards?: FigureCard[];
  topBars?: { sub: string; bars: { label: string; width: number; opacity: number; revenue: string }[] };
  breakdown?: {
    sub: string; sort: ProductSort; rows: ProductRow[]; empty: string;
    footer: { units: string; revenue: string } | null;
  };
  contribution?: { label: string; units: string; revenue: string; share: string; width: number }[];
}

export interface LedgerGroup { key: string; name: string; phone: string; spent: string; count: string }
export interface LedgerData { hasGroups: boolean; groups: LedgerGroup[]; empty: string }

export interface InvoiceDetail {
  found: boolean;
  customer: { name: string; phone: string; address: string } | null;
  items: { item: string; sku: string; qty: string; price: string; amount: string }[];
  total: string;
}
export interface CustomerDetail {
  found: boolean;
  phone: string;
  address: string;
  invoices: { invoice: string; stamp: string; mode: string; modeTone: 'success' | 'accent'; total: string }[];
}

/** Takes the snapshot of the stored sales; throws when they cannot be read. */
export const openReports = () => readCore<{ count: number; symbol: string }>('reportsOpen');
export const closeReports = () => callCore('reportsClose');

/** Whether the snapshot holds the sales a view of `period` needs (an opening may hold only the newest). */
export const holdsSales = (view: ReportView, period: Period) =>
  callCore<{ holds: boolean }>('reportsHolds', { view, period }).holds;
/** Reads the sales a view of `period` needs: some seconds at a year of a busy venue's sales. */
export const readSales = (view: ReportView, period: Period) => callCore('reportsRead', { view, period });

export const overviewData = (period: Period, search: string) =>
  callCore<OverviewData>('reportsView', { view: 'overview', period, search });
export const productsData = (period: Period, sort: ProductSort, search: string) =>
  callCore<ProductsData>('reportsView', { view: 'products', period, sort, search });
export const ledgerData = (search: string) => callCore<LedgerData>('reportsView', { view: 'ledger', search });
export const invoiceDetail = (index: number) => callCore<InvoiceDetail>('reportsInvoice', { index });
export const customerDetail = (key: string) => callCore<CustomerDetail>('reportsCustomer', { key });

export type ReportFile = 'billing' | 'products' | 'ledger';
export type FileFormat = 'pdf' | 'xlsx';

interface ExportModel { fileName: string; pdf?: PdfModel; parts?: WorkbookParts }

/** The file's name and bytes (the benchmark times this whole step). */
export async function buildReportFile(file: ReportFile, format: FileFormat, period: Period) {
  const model = callCore<ExportModel>('reportsExport', {
    file, format, period, generated: new Date().toLocaleString(),
  });
  const blob = model.pdf
    ? (await renderPdf(model.pdf)).output('blob')
    : new Blob([await workbookBytes(model.parts ?? [])], { type: XLSX_MIME });
  return { fileName: model.fileName, blob };
}

/**
 * Builds and saves one of the six files: a PDF as the PDF writer saves it (a download), a
 * workbook through the save dialog when there is one. A failure leaves the page as it was.
 */
export async function exportReport(file: ReportFile, format: FileFormat, period: Period): Promise<void> {
  try {
    const { fileName, blob } = await buildReportFile(file, format, period);
    if (format === 'pdf') download(fileName, blob);
    else await saveFile(fileName, blob);
  } catch (error) {
    console.warn('[platform] report export failed', error);
  }
}
