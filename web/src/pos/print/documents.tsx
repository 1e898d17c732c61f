// The sale and booking documents as the core builds them, and their print preview.
import { useCallback, useMemo } from 'preact/hooks';
import { callCore } from '../../platform/core';
import type { PaperId } from './papers';
import { PrintPreviewDialog } from './PrintPreviewDialog';

export const CLOSE_HINT = 'Close to print later — open the bookings or history list anytime to reprint.';

/** What a document is printed from: a recorded sale, or a booking (its lines and discount). */
export type DocumentSource =
  | { kind: 'sale'; sale: { id: string } }
  | { kind: 'booking'; booking: { id: string } }
  | { kind: 'credit_note'; note: { id: string } }
  | { kind: 'day_report'; closeId: string | null; openingFloat?: string };

export interface BuiltDocument {
  title: string;
  html: string;
}

export function buildDocument(source: DocumentSource, paper: PaperId): BuiltDocument {
  type Built = BuiltDocument & { ok?: boolean; reason?: string };
  let result: Built;
  if (source.kind === 'credit_note') {
    result = callCore<Built>('printCreditNote', { record: source.note, paper });
  } else if (source.kind === 'day_report') {
    result = callCore<Built>('printDayReport', { closeId: source.closeId, openingFloat: source.openingFloat ?? '', paper });
  } else {
    const record = source.kind === 'sale' ? source.sale : source.booking;
    result = callCore<Built>('printDocument', { kind: source.kind, record, paper });
  }
  if (result.ok === false) throw new Error(result.reason ?? 'The document could not be built');
  return result;
}

/** The preview of a sale ("Invoice — …") or a booking ("Booking Receipt — …"), on thermal paper first. */
export function DocumentPreview({ source, onClose, onPrint }: { source: DocumentSource; onClose(): void; onPrint?(): void }) {
  const build = useCallback((paper: PaperId) => buildDocument(source, paper).html, [source]);
  const title = useMemo(() => buildDocument(source, 'thermal').title, [source]);
  return <PrintPreviewDialog title={title} build={build} closeHint={CLOSE_HINT} onClose={onClose} onPrint={onPrint} />;
}
