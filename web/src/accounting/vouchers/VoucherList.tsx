// The Vouchers screen: type chips that open the editor, search and type filter, the list
// with each voucher's detail, and the exports of the filtered list. The core filters; the
// list shows the first matches and grows as it is scrolled, so a long book opens at once.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ChevronDown, ChevronRight, FileDown, FileSpreadsheet, FileText, Pencil, Printer, Search, Trash2 } from 'lucide-preact';
import { accountingConstants, type Voucher, type VoucherTypeName } from '../api';
import type { SectionProps } from '../sections';
import {
  exportVouchersCsv,
  exportVouchersXlsx,
  printVouchersPdf,
  saveVouchersPdf,
  voucherListClose,
  voucherListOpen,
  voucherListView,
  type ListedVoucher,
  type VoucherFilter,
} from './api';
import { VoucherEditor } from './VoucherEditor';
import { useVoucherActions } from './voucherActions';
import { TYPE_HELP, typeBadgeClass } from './voucherTypes';
import '../common.css';
import './vouchers.css';

const FIRST_PAGE = 24;
const MORE = 120;

export function VoucherList({ symbol }: SectionProps) {
  const types = accountingConstants().VOUCHER_TYPES;
  const [search, setSearch] = useState('');
  const [type, setType] = useState<VoucherTypeName | ''>('');
  const [limit, setLimit] = useState(FIRST_PAGE);
  const [change, setChange] = useState(0);
  const [open, setOpen] = useState<string | null>(null);
  const [creating, setCreating] = useState<VoucherTypeName | null>(null);
  const [busy, setBusy] = useState(false);
  const end = useRef<HTMLDivElement>(null);
  const filter: VoucherFilter = { search, type };
  const refresh = () => setChange((n) => n + 1);
  const { actions, dialogs } = useVoucherActions(symbol, refresh, (v) =>
    `This will permanently delete ${v.number} (${v.type.toUpperCase()}) and remove it from all reports. This cannot be undone.`,
  );

  // The book is read once when the screen opens and again after each save or delete; the
  // filter and the length shown work on that snapshot.
  const opened = useMemo(() => voucherListOpen(), [change]);
  useEffect(() => () => { voucherListClose(); }, []);
  const view = useMemo(() => voucherListView(filter, limit), [search, type, limit, opened]);

  // More cards as the end of the list comes into view.
  useEffect(() => {
    const marker = end.current;
    if (!marker || view.rows.length >= view.count) return;
    const watcher = new IntersectionObserver((seen) => {
      if (seen.some((s) => s.isIntersecting)) setLimit((n) => n + MORE);
    });
    watcher.observe(marker);
    return () => watcher.disconnect();
  }, [view.rows.length, view.count]);

  const runExport = async (work: () => Promise<void>) => {
    try {
      await work();
    } catch (error) {
      console.warn('[platform] voucher export failed', error);
    }
  };
  const pdf = async () => {
    setBusy(true);
    try {
      await runExport(() => saveVouchersPdf(filter, symbol));
    } finally {
      setBusy(false);
    }
  };

  const filtered = search.trim() !== '' || type !== '';
  return (
    <section class="vch-screen qv-fade-in" data-testid="vouchers-screen" data-query={search}>
      <header class="acc-screen__head">
        <div>
          <h1>Vouchers</h1>
          <p class="acc-screen__sub">{view.total} entries · double-entry validated</p>
        </div>
      </header>

      <div class="vch-chips" role="group" aria-label="New voucher">
        {types.map((t) => (
          <button key={t.type} type="button" class={`vch-chip vch-chip--${t.type}`} onClick={() => setCreating(t.type)}>
            <span class={typeBadgeClass(t.type)}>{t.label}</span>
            <span class="vch-chip__help">{TYPE_HELP[t.type]}</span>
          </button>
        ))}
      </div>

      <div class="vch-toolbar">
        <label class="vch-search">
          <Search size={15} aria-hidden="true" />
          <input class="acc-input" type="search" placeholder="Search vouchers, ledgers, narration…"
            aria-label="Search vouchers" value={search}
            onInput={(e) => { setSearch(e.currentTarget.value); setLimit(FIRST_PAGE); }} />
        </label>
        <select class="acc-input" aria-label="Voucher type" value={type}
          onChange={(e) => { setType(e.currentTarget.value as VoucherTypeName | ''); setLimit(FIRST_PAGE); }}>
          <option value="">All types</option>
          {types.map((t) => <option key={t.type} value={t.type}>{t.label}</option>)}
        </select>
        {view.count > 0 && (
          <div class="acc-actions">
            <button type="button" class="acc-btn" disabled={busy} onClick={pdf}>
              <FileDown size={14} aria-hidden="true" /> {busy ? 'Generating…' : 'PDF'}
            </button>
            <button type="button" class="acc-btn" onClick={() => runExport(() => exportVouchersXlsx(filter))}>
              <FileSpreadsheet size={14} aria-hidden="true" /> Excel
            </button>
            <button type="button" class="acc-btn" onClick={() => runExport(() => exportVouchersCsv(filter))}>
              <FileText size={14} aria-hidden="true" /> CSV
            </button>
            <button type="button" class="acc-btn" onClick={() => runExport(() => printVouchersPdf(filter, symbol))}>
              <Printer size={14} aria-hidden="true" /> Print
            </button>
          </div>
        )}
      </div>

      {view.count === 0 ? (
        <div class="vch-empty" data-testid="vouchers-empty">
          <p class="vch-empty__title">No vouchers found</p>
          <p>{filtered ? 'Try a different search or filter' : 'Create your first voucher using the type chips above'}</p>
        </div>
      ) : (
        <ul class="vch-list" aria-label="Vouchers">
          {view.rows.map((v) => (
            <VoucherCard key={v.id} voucher={v} symbol={symbol} open={open === v.id}
              onToggle={() => setOpen(open === v.id ? null : v.id)} actions={actions} />
          ))}
        </ul>
      )}
      <div ref={end} class="vch-list__end" aria-hidden="true" />

      {creating && (
        <VoucherEditor defaultType={creating} onClose={() => setCreating(null)}
          onSaved={() => { setCreating(null); refresh(); }} />
      )}
      {dialogs}
    </section>
  );
}

interface CardProps {
  voucher: ListedVoucher;
  symbol: string;
  open: boolean;
  onToggle: () => void;
  actions: { edit: (v: Voucher) => void; print: (v: Voucher) => void; remove: (v: Voucher) => void };
}

function VoucherCard({ voucher: v, symbol, open, onToggle, actions }: CardProps) {
  const money = (n: number) => `${symbol}${n.toFixed(2)}`;
  const stored = (): Voucher => {
    const { label: _label, debit_total: _debit, entries, ...rest } = v;
    return { ...rest, entries: entries.map(({ ledger_name: _name, ...e }) => e) };
  };
  return (
    <li class={`vch-card acc-card${open ? ' is-open' : ''}`} data-testid="voucher-card" data-number={v.number}>
      <button type="button" class="vch-card__summary" aria-expanded={open} onClick={onToggle}>
        <span class="vch-card__chev" aria-hidden="true">{open ? <ChevronDown size={15} /> : <ChevronRight size={15} />}</span>
        <span class="vch-card__main">
          <span class="vch-card__line">
            <span class={typeBadgeClass(v.type)}>{v.label}</span>
            <span class="vch-card__number">{v.number}</span>
            <span class="vch-card__date">{v.date}</span>
            <span class="vch-card__amount">{money(v.debit_total)}</span>
          </span>
          <span class="vch-card__line vch-card__line--sub">
            <span class="vch-card__narration">{v.narration || '—'}</span>
            <span>{v.date}</span>
            {v.source === 'pos' && <span class="acc-badge acc-badge--accent">POS</span>}
          </span>
        </span>
      </button>
      {open && (
        <div class="vch-card__detail">
          <table class="vch-detail">
            <thead><tr><th>Particulars</th><th class="vch-num">Debit</th><th class="vch-num">Credit</th></tr></thead>
            <tbody>
              {v.entries.map((e, i) => (
                <tr key={i}>
                  <td><span class="vch-side">{e.type === 'debit' ? 'Dr' : 'Cr'}</span> {e.ledger_name || '—'}</td>
                  <td class="vch-num">{e.type === 'debit' ? money(e.amount) : ''}</td>
                  <td class="vch-num">{e.type === 'credit' ? money(e.amount) : ''}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p class="vch-card__note">{v.narration || 'No narration'}</p>
          <div class="acc-actions">
            <button type="button" class="acc-btn acc-btn--small" title="Print this voucher" onClick={() => actions.print(stored())}>
              <Printer size={13} aria-hidden="true" /> Print
            </button>
            <button type="button" class="acc-btn acc-btn--small" onClick={() => actions.edit(stored())}>
              <Pencil size={13} aria-hidden="true" /> Edit
            </button>
            <button type="button" class="acc-btn acc-btn--small" onClick={() => actions.remove(stored())}>
              <Trash2 size={13} aria-hidden="true" /> Delete
            </button>
          </div>
        </div>
      )}
    </li>
  );
}
