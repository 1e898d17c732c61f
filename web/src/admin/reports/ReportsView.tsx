// The Reports view: Overview, Products and Ledger over a snapshot of the stored sales, with
// the period, search, refresh and the six exports. The page at /reports and the Accounts
// area's "Statistics" section both show it. Every figure and text comes from the core.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { Download, Package, Receipt, RefreshCw, Search, TrendingUp, Users, X } from 'lucide-preact';
import type { LucideIcon } from 'lucide-preact';
import { Spinner } from '../../shell/Loading';
import {
  PERIODS, capitalised, closeReports, exportReport, holdsSales, ledgerData, openReports, overviewData, productsData, readSales,
  type Period, type ProductSort, type ReportFile, type ReportView,
} from './api';
import { OverviewPanel } from './OverviewPanel';
import { ProductsPanel } from './ProductsPanel';
import { LedgerPanel } from './LedgerPanel';
import './reports.css';

const VIEWS: { id: ReportView; label: string; Icon: LucideIcon; file: ReportFile }[] = [
  { id: 'overview', label: 'Overview', Icon: Receipt, file: 'billing' },
  { id: 'products', label: 'Products', Icon: Package, file: 'products' },
  { id: 'ledger', label: 'Ledger', Icon: Users, file: 'ledger' },
];

export function ReportsView() {
  const [snapshot, setSnapshot] = useState(0); // 0 until the sales are read; bumped by refresh
  const [reads, setReads] = useState(0); // bumped when more of the sales were read for a view
  const [view, setView] = useState<ReportView>('overview');
  const [period, setPeriod] = useState<Period>('week');
  const [sort, setSort] = useState<ProductSort>('revenue');
  const [search, setSearch] = useState('');
  // Why the stored sales could not be read (thrown below, for the page's boundary to say).
  const [failure, setFailure] = useState<string | null>(null);
  const open = () => {
    try {
      openReports();
      setFailure(null);
      setSnapshot((n) => n + 1);
    } catch (error) {
      setFailure(error instanceof Error ? error.message : String(error));
    }
  };

  useEffect(() => {
    // Let the spinner paint before the sales list is read and decrypted.
    const timer = setTimeout(open, 0);
    return () => {
      clearTimeout(timer);
      closeReports();
    };
  }, []);

  // An opening may hold only the newest sales: a view needing more shows the spinner while
  // they are read.
  const holds = useMemo(() => snapshot > 0 && holdsSales(view, period), [snapshot, view, period, reads]);
  useEffect(() => {
    if (!snapshot || holds) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // After the spinner's frame: the read holds the page until it is done.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        try {
          readSales(view, period);
          setReads((n) => n + 1);
        } catch (error) {
          setFailure(error instanceof Error ? error.message : String(error));
        }
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [snapshot, holds, view, period]);

  const data = useMemo(() => {
    if (!snapshot || !holds) return null;
    if (view === 'overview') return { view, overview: overviewData(period, search) } as const;
    if (view === 'products') return { view, products: productsData(period, sort, search) } as const;
    return { view, ledger: ledgerData(search) } as const;
  }, [snapshot, holds, view, period, sort, search]);

  if (failure !== null) throw new Error(failure);
  if (!data) return <Spinner />;

  const refresh = open;
  const exportable =
    data.view === 'overview' ? data.overview.hasInvoices
      : data.view === 'products' ? data.products.hasRows
        : data.ledger.hasGroups;
  const file = VIEWS.find((v) => v.id === view)!.file;

  return (
    <section class="rp qv-fade-in" data-testid="reports">
      <div class="rp-bar">
        <h1 class="rp-title"><TrendingUp size={22} aria-hidden="true" /> Reports</h1>
        <div class="rp-seg" role="group" aria-label="Report view">
          {VIEWS.map(({ id, label, Icon }) => (
            <button key={id} type="button" class={`rp-seg__btn${id === view ? ' is-on' : ''}`}
              aria-pressed={id === view} onClick={() => setView(id)}>
              <Icon size={15} aria-hidden="true" /> {label}
            </button>
          ))}
        </div>
        {view !== 'ledger' && (
          <div class="rp-seg" role="group" aria-label="Period">
            {PERIODS.map((p) => (
              <button key={p} type="button" class={`rp-seg__btn${p === period ? ' is-on' : ''}`}
                aria-pressed={p === period} onClick={() => setPeriod(p)}>
                {capitalised(p)}
              </button>
            ))}
          </div>
        )}
        <span class="rp-bar__spacer" />
        {exportable && (
          <>
            <button type="button" class="rp-btn" onClick={() => exportReport(file, 'pdf', period)}>
              <Download size={15} aria-hidden="true" /> PDF
            </button>
            <button type="button" class="rp-btn" onClick={() => exportReport(file, 'xlsx', period)}>
              <Download size={15} aria-hidden="true" /> Excel
            </button>
          </>
        )}
        <button type="button" class="rp-btn rp-btn--icon" aria-label="Refresh report data" title="Refresh report data"
          onClick={refresh}>
          <RefreshCw size={16} aria-hidden="true" />
        </button>
      </div>

      <div class="rp-search">
        <Search size={16} aria-hidden="true" />
        <input type="search" value={search} placeholder="Search invoice #, customer, phone, or item…"
          aria-label="Search reports" onInput={(e) => setSearch(e.currentTarget.value)} />
        {search && (
          <button type="button" class="rp-search__clear" aria-label="Clear search" onClick={() => setSearch('')}>
            <X size={15} aria-hidden="true" />
          </button>
        )}
      </div>

      {data.view === 'overview' && <OverviewPanel key={snapshot} data={data.overview} />}
      {data.view === 'products' && <ProductsPanel data={data.products} sort={sort} onSort={setSort} />}
      {data.view === 'ledger' && <LedgerPanel key={snapshot} data={data.ledger} />}
    </section>
  );
}
