// The Customers section: every customer the POS recorded, with invoices, spent, due and last
// visit, searchable and exportable (CSV, PDF) in a basic or a full level of detail. Read once
// when the section opens; a long directory renders only the rows in view.
import { useMemo, useRef, useState } from 'preact/hooks';
import { FileDown, FileText, Search, Users } from 'lucide-preact';
import { CSV_MIME, download, savePdf } from '../../platform/export';
import type { SectionProps } from '../sections';
import { customerCsv, customerDirectory, customerPdf, customerSearchNeedle, listedRows } from './api';
import '../common.css';
import '../masters/masters.css';
import './customers.css';

const ROW_HEIGHT = 41; // px, one table row (kept in step with customers.css)
const OVERSCAN = 8;

export function CustomersScreen({ symbol }: SectionProps) {
  const directory = useMemo(() => customerDirectory(symbol), [symbol]);
  const [search, setSearch] = useState('');
  const [full, setFull] = useState(false);
  const [busy, setBusy] = useState(false);
  const needle = useMemo(() => customerSearchNeedle(search), [search]);
  const rows = useMemo(() => listedRows(directory.rows, needle), [directory, needle]);
  const view = full ? 'Full Detail' : 'Basic';

  const exportCsv = () => {
    const { file_name, csv } = customerCsv(search, full);
    download(file_name, new Blob([csv], { type: CSV_MIME }));
  };
  const exportPdf = async () => {
    setBusy(true);
    try {
      const { file_name, pdf } = customerPdf(search, full, symbol);
      await savePdf(file_name, pdf);
    } finally {
      setBusy(false);
    }
  };

  return (
    <section class="acc-customers qv-fade-in" data-testid="customers-screen">
      <header class="acc-screen__head">
        <div>
          <h1>Customers ({directory.count})</h1>
        </div>
        <div class="acc-actions">
          <div class="acc-m-segment" role="group" aria-label="Level of detail">
            {(['Basic', 'Full Detail'] as const).map((label) => (
              <button
                key={label}
                type="button"
                class={`acc-m-segment__btn${view === label ? ' is-on' : ''}`}
                aria-pressed={view === label}
                onClick={() => setFull(label === 'Full Detail')}
              >
                {label}
              </button>
            ))}
          </div>
          <button type="button" class="acc-btn" disabled={rows.length === 0} onClick={exportCsv}>
            <FileDown size={15} aria-hidden="true" /> CSV
          </button>
          <button type="button" class="acc-btn" disabled={rows.length === 0 || busy} onClick={exportPdf}>
            <FileText size={15} aria-hidden="true" /> PDF
          </button>
        </div>
      </header>

      <label class="acc-m-search">
        <Search size={15} aria-hidden="true" />
        <input
          class="acc-input"
          type="search"
          placeholder="Search by name, phone, or address…"
          aria-label="Search customers"
          value={search}
          onInput={(e) => setSearch(e.currentTarget.value)}
        />
      </label>
      <p class="acc-customers__explain">
        <strong>Basic</strong> = phone, name, address only · <strong>Full Detail</strong> = above + invoice
        count, totals, outstanding, full invoice history
      </p>

      {directory.count === 0 ? (
        <Empty text="No customers yet — they'll appear here after their first POS sale." />
      ) : rows.length === 0 ? (
        <Empty text="No customers match your search." />
      ) : (
        <CustomerTable rows={rows} />
      )}
    </section>
  );
}

function Empty({ text }: { text: string }) {
  return (
    <div class="acc-m-empty" data-testid="customers-empty">
      <Users size={22} aria-hidden="true" />
      <p>{text}</p>
    </div>
  );
}

/** The table with only the rows in view (and a few around them) in the document. */
function CustomerTable({ rows }: { rows: ReturnType<typeof listedRows> }) {
  const scroller = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const viewport = scroller.current?.clientHeight || 640;
  const first = Math.max(0, Math.floor(scrollTop / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(rows.length, Math.ceil((scrollTop + viewport) / ROW_HEIGHT) + OVERSCAN);
  return (
    <div
      ref={scroller}
      class="acc-customers__scroller"
      onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}
    >
      <table class="acc-m-table acc-customers__table" data-testid="customers-table" aria-rowcount={rows.length + 1}>
        <thead>
          <tr>
            <th>Phone</th>
            <th>Name</th>
            <th>Address</th>
            <th class="is-num">Invoices</th>
            <th class="is-num">Total Spent</th>
            <th class="is-num">Due</th>
            <th>Last Visit</th>
          </tr>
        </thead>
        <tbody>
          {first > 0 && <tr class="acc-customers__spacer" style={{ height: `${first * ROW_HEIGHT}px` }} aria-hidden="true" />}
          {rows.slice(first, last).map((row, i) => (
            <tr key={row.id} data-customer={row.id} aria-rowindex={first + i + 2}>
              <td>{row.phone}</td>
              <td class="acc-customers__name">{row.name}</td>
              <td class="acc-customers__address">{row.address}</td>
              <td class="is-num">{row.invoices}</td>
              <td class="is-num">{row.spent}</td>
              <td class={`is-num${row.has_due ? ' acc-tone--danger' : ''}`}>{row.due}</td>
              <td>{row.last_visit}</td>
            </tr>
          ))}
          {last < rows.length && (
            <tr class="acc-customers__spacer" style={{ height: `${(rows.length - last) * ROW_HEIGHT}px` }} aria-hidden="true" />
          )}
        </tbody>
      </table>
    </div>
  );
}
