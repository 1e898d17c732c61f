// "CSV", "Excel" and "Print" of a master list: the core gives the rows (shared by CSV and
// Excel), the CSV text and the print's draw-list; this only hands them to the platform.
import { useState } from 'preact/hooks';
import { FileDown, FileSpreadsheet, Printer } from 'lucide-preact';
import { CSV_MIME, printPdf, renderPdf, saveFile, saveXlsx, todayStamp } from '../../platform/export';
import type { MasterExport } from './api';

interface ExportButtonsProps {
  /** File names start with this, then today's date. */
  stem: string;
  sheet: string;
  /** Read when a button is pressed, so the file shows the list as it is then. */
  read: () => MasterExport;
}

export function ExportButtons({ stem, sheet, read }: ExportButtonsProps) {
  const [busy, setBusy] = useState(false);
  const run = (work: () => Promise<void>) => async () => {
    setBusy(true);
    try {
      await work();
    } catch (error) {
      console.error('[platform] export failed', error);
      window.alert('The file could not be written.');
    } finally {
      setBusy(false);
    }
  };
  const csv = run(() => saveFile(`${stem}${todayStamp()}.csv`, new Blob([read().csv], { type: CSV_MIME })));
  const excel = run(() => saveXlsx(`${stem}${todayStamp()}.xlsx`, [{ name: sheet, rows: read().rows }]));
  const print = run(async () => printPdf(await renderPdf(read().pdf)));
  return (
    <>
      <button type="button" class="acc-btn" disabled={busy} onClick={csv}>
        <FileDown size={15} aria-hidden="true" /> CSV
      </button>
      <button type="button" class="acc-btn" disabled={busy} onClick={excel}>
        <FileSpreadsheet size={15} aria-hidden="true" /> Excel
      </button>
      <button type="button" class="acc-btn" disabled={busy} onClick={print}>
        <Printer size={15} aria-hidden="true" /> Print
      </button>
    </>
  );
}
