// What the six statement screens share: computing after the frame has painted, revealing
// long lists as they scroll into view, the export buttons, and the one open customer
// breakdown.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { FileDown, FileSpreadsheet, Printer } from 'lucide-preact';
import { download, printPdf, renderPdf, savePdf, XLSX_MIME, xlsxBytes } from '../../platform/export';
import { statementPdf, statementSheets, type StatementExport } from './api';

export { money } from '../../pos/screen/format';

/**
 * The value of `compute`, worked out only after the screen's frame has painted (so a large
 * book never freezes the section switch), and again whenever `deps` change. Undefined
 * while computing. A computation that fails (a stored list that cannot be read, see
 * `readCore`) is thrown while rendering, for the section's boundary to say.
 */
export function useComputed<T>(compute: () => T, deps: unknown[]): T | undefined {
  const [state, setState] = useState<{ value: T } | { failure: string } | undefined>(undefined);
  useEffect(() => {
    setState(undefined);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        try {
          setState({ value: compute() });
        } catch (error) {
          setState({ failure: error instanceof Error ? error.message : String(error) });
        }
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, deps);
  if (state && 'failure' in state) throw new Error(state.failure);
  return state?.value;
}

export function Computing() {
  return (
    <p class="st-computing" role="status" data-testid="statement-computing">
      <span class="st-computing__dot" aria-hidden="true" /> Computing…
    </p>
  );
}

const REVEAL_STEP = 150;

/**
 * How many of `total` items to render: a first screenful, and more each time the returned
 * sentinel scrolls into view. Starts again when `resetKey` changes.
 */
export function useRevealed(total: number, resetKey: unknown): [number, ComponentChildren] {
  const [shown, setShown] = useState(REVEAL_STEP);
  const sentinel = useRef<HTMLDivElement>(null);
  useEffect(() => setShown(REVEAL_STEP), [resetKey]);
  useEffect(() => {
    const element = sentinel.current;
    if (!element || shown >= total) return;
    const observer = new IntersectionObserver((seen) => {
      if (seen.some((entry) => entry.isIntersecting)) setShown((n) => n + REVEAL_STEP);
    }, { rootMargin: '600px' });
    observer.observe(element);
    return () => observer.disconnect();
  }, [shown, total]);
  const more = shown < total ? <div ref={sentinel} class="st-more" aria-hidden="true" /> : null;
  return [Math.min(shown, total), more];
}

/** The ledger whose customer breakdown is open: one at a time, closed again by Escape. */
export function useOpenLedger(): [string | null, (id: string) => void] {
  const [open, setOpen] = useState<string | null>(null);
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open]);
  return [open, (id) => setOpen((current) => (current === id ? null : id))];
}

/**
 * "PDF" (the writer's own save), "Excel" (downloaded directly) and "Print". While the PDF
 * is built, "PDF" reads "Generating…" and both PDF buttons wait (unless `busyState` is off).
 */
export function ExportButtons({ doc, symbol, busyState = true }: {
  doc: () => StatementExport;
  symbol: string;
  busyState?: boolean;
}) {
  const [busy, setBusy] = useState(false);
  const pdf = async (print: boolean) => {
    if (busyState) setBusy(true);
    try {
      const { file_name, model } = statementPdf(doc(), symbol);
      if (print) printPdf(await renderPdf(model));
      else await savePdf(file_name, model);
    } catch (error) {
      console.warn('[platform] the PDF could not be built', error);
    } finally {
      setBusy(false);
    }
  };
  const excel = async () => {
    try {
      const { file_name, sheets } = statementSheets(doc());
      download(file_name, new Blob([await xlsxBytes(sheets)], { type: XLSX_MIME }));
    } catch (error) {
      console.warn('[platform] the workbook could not be built', error);
    }
  };
  return (
    <div class="st-exports" data-testid="statement-exports">
      <button type="button" class="st-btn" disabled={busy} onClick={() => pdf(false)}>
        <FileDown size={15} aria-hidden="true" /> {busy ? 'Generating…' : 'PDF'}
      </button>
      <button type="button" class="st-btn" onClick={excel}>
        <FileSpreadsheet size={15} aria-hidden="true" /> Excel
      </button>
      <button type="button" class="st-btn" disabled={busy} onClick={() => pdf(true)}>
        <Printer size={15} aria-hidden="true" /> Print
      </button>
    </div>
  );
}

/** A screen's heading, its line under it and its controls. */
export function ScreenHead({ title, line, children }: {
  title: string;
  line?: ComponentChildren;
  children?: ComponentChildren;
}) {
  return (
    <header class="st-head">
      <div>
        <h1>{title}</h1>
        {line !== undefined && <p class="st-head__line" data-testid="statement-line">{line}</p>}
      </div>
      {children && <div class="st-controls">{children}</div>}
    </header>
  );
}

export function BalancedBadge({ balanced, unbalancedText }: { balanced: boolean; unbalancedText: string }) {
  return (
    <span class={`st-status ${balanced ? 'is-ok' : 'is-off'}`} data-testid="statement-status">
      {balanced ? '✓ Balanced' : unbalancedText}
    </span>
  );
}

/** Two decimals, blank for 0 (table cells). */
export function figure(symbol: string, amount: number): string {
  return amount === 0 ? '' : symbol + amount.toFixed(2);
}
