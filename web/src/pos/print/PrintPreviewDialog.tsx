// The print preview: the document for the chosen paper in a white sheet, printed through a
// hidden frame. It stays open after printing and closes only by its own controls.
import { FileText, Printer, ReceiptText, X } from 'lucide-preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useFocusTrap } from '../../shell/focusTrap';
import { paperFormats, type PaperId } from './papers';
import { printHtml } from './printFrame';
import './print.css';

const PX_PER_MM = 3.5;
// Documents are laid out in real millimetres (96 px per inch); the preview sheet is drawn at
// 3.5 px per millimetre, so the frame's content is scaled to match.
const PREVIEW_ZOOM = PX_PER_MM / (96 / 25.4);

export interface PrintPreviewProps {
  title: string;
  /** The document's HTML for a paper. */
  build(paper: PaperId): string;
  defaultPaper?: PaperId;
  closeHint?: string;
  onClose(): void;
  /** Told when the document is sent to the printer. */
  onPrint?(): void;
}

export function PrintPreviewDialog({ title, build, defaultPaper = 'thermal', closeHint, onClose, onPrint }: PrintPreviewProps) {
  const papers = paperFormats();
  const [paperId, setPaperId] = useState<PaperId>(defaultPaper);
  const paper = papers.find((p) => p.id === paperId) ?? papers[0];
  const html = useMemo(() => build(paper.id), [build, paper.id]);
  const frame = useRef<HTMLIFrameElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const printNow = useRef<HTMLButtonElement>(null);
  // Escape is not a way out: the preview closes only by its own buttons.
  useFocusTrap(panel, { initialFocus: printNow });

  useEffect(() => {
    const doc = frame.current?.contentDocument;
    if (!doc) return;
    doc.open();
    doc.write(html);
    doc.close();
    doc.documentElement.style.setProperty('zoom', String(PREVIEW_ZOOM));
  }, [html]);

  const width = PX_PER_MM * paper.widthMm;
  return (
    <div class="qv-print-overlay">
      <div ref={panel} class="qv-print" role="dialog" aria-modal="true" aria-label={title} tabIndex={-1}>
        <header class="qv-print__head">
          <h2><Printer size={18} aria-hidden="true" /> {title}</h2>
          <button type="button" class="qv-print__icon-btn" data-dialog-close title="Close (print later)" aria-label="Close preview" onClick={onClose}>
            <X size={18} />
          </button>
        </header>
        <div class="qv-print__papers" role="radiogroup" aria-label="Paper">
          <span class="qv-print__label">Paper</span>
          {papers.map((p) => (
            <button
              key={p.id}
              type="button"
              role="radio"
              aria-checked={p.id === paper.id}
              class={`qv-print__paper${p.id === paper.id ? ' is-active' : ''}`}
              data-paper={p.id}
              onClick={() => setPaperId(p.id)}
            >
              {p.id === 'thermal' ? <ReceiptText size={15} aria-hidden="true" /> : <FileText size={15} aria-hidden="true" />}
              {p.label}
            </button>
          ))}
        </div>
        <p class="qv-print__note">Preview is approximate — actual output respects your printer driver.</p>
        <div class="qv-print__stage" tabIndex={0} role="region" aria-label="Document preview">
          <div
            class="qv-print__sheet"
            style={{ width: `${width}px`, minHeight: `${PX_PER_MM * Math.min(paper.heightMm, 300)}px` }}
          >
            <iframe
              ref={frame}
              title={`${title} (${paper.label})`}
              class="qv-print__frame"
              style={{ width: `${width}px`, height: `${PX_PER_MM * Math.max(paper.heightMm, 320)}px` }}
            />
          </div>
        </div>
        <footer class="qv-print__foot">
          {closeHint && <p class="qv-print__hint">{closeHint}</p>}
          <div class="qv-print__buttons">
            <button type="button" class="qv-btn qv-btn--ghost" onClick={onClose}>Close (Print Later)</button>
            <button ref={printNow} type="button" class="qv-btn qv-btn--primary" onClick={() => { printHtml(html, paper); onPrint?.(); }}>
              <Printer size={15} aria-hidden="true" /> Print Now
            </button>
          </div>
        </footer>
      </div>
    </div>
  );
}
