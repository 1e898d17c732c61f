// Day Book: the period's vouchers by date, newest first, each opening to its entries, with
// print, edit and delete on every voucher.
import { useEffect, useState } from 'preact/hooks';
import { ChevronRight } from 'lucide-preact';
import { accountingConstants } from '../api';
import type { SectionProps } from '../sections';
import { useVoucherActions, VoucherRowButtons } from '../vouchers/voucherActions';
import { dayBookView, type DayBookView, type DayBookVoucher } from './api';
import { Computing, ExportButtons, money, ScreenHead, useComputed, useRevealed } from './common';
import { DateRangePicker, usePeriod } from './DateRangePicker';

const DAY_BOOK_PAGE = 300;

export function DayBookScreen({ symbol }: SectionProps) {
  const [choice, setChoice, period] = usePeriod();
  const [type, setType] = useState('all');
  const [change, setChange] = useState(0);
  const actions = useVoucherActions(symbol, () => setChange((n) => n + 1), (v) =>
    `This will permanently delete ${v.number} (${v.type.toUpperCase()}). Trial Balance, P&L, and Balance Sheet will update immediately. This cannot be undone.`,
  );
  // A year at a busy counter is a few hundred thousand vouchers: the period's count and
  // turnover come whole, its vouchers a page ahead of what is revealed.
  const first = useComputed(
    () => dayBookView({ from: period.from, to: period.to }, type, DAY_BOOK_PAGE),
    [period.from, period.to, type, change],
  );
  const [further, setFurther] = useState<DayBookView | null>(null);
  useEffect(() => setFurther(null), [first]);
  const view = further ?? first;
  // Days are revealed a voucher count at a time: a day with many vouchers counts as many.
  const [shown, more] = useRevealed(first?.count ?? 0, first);
  const read = view ? view.days.reduce((n, day) => n + day.vouchers.length, 0) : 0;
  useEffect(() => {
    if (view && shown > read && read < view.count) {
      setFurther(dayBookView({ from: period.from, to: period.to }, type, shown + DAY_BOOK_PAGE));
    }
  }, [shown, read]);

  let budget = shown;
  const days = [];
  for (const day of view?.days ?? []) {
    if (budget <= 0) break;
    days.push({ ...day, vouchers: day.vouchers.slice(0, budget) });
    budget -= day.vouchers.length;
  }

  const line = view
    ? `${view.count} voucher${view.count === 1 ? '' : 's'} · total turnover ${money(symbol, view.turnover)}`
    : '';
  return (
    <section class="st-screen qv-fade-in" data-testid="statement-day-book">
      <ScreenHead title="Day Book" line={line} />
      <div class="st-bar">
        <DateRangePicker value={choice} onChange={setChoice} />
        <select aria-label="Voucher type" value={type} onChange={(e) => setType(e.currentTarget.value)}>
          <option value="all">All types</option>
          {accountingConstants().VOUCHER_TYPES.map(({ type: t }) => <option key={t} value={t}>{t}</option>)}
        </select>
        {view && view.count > 0 && (
          <ExportButtons
            symbol={symbol}
            doc={() => ({ kind: 'day-book', label: period.label, from: period.from, to: period.to, type })}
          />
        )}
      </div>
      {!view ? (
        <Computing />
      ) : view.count === 0 ? (
        <p class="st-empty">No vouchers in this period.</p>
      ) : (
        <div class="st-daybook">
          {days.map((day) => (
            <div class="st-day" key={day.date} data-testid="day-book-day">
              <h2 class="st-day__date">{day.date}</h2>
              {day.vouchers.map((voucher) => (
                <VoucherRow key={voucher.id} voucher={voucher} symbol={symbol} actions={actions} />
              ))}
            </div>
          ))}
          {more}
        </div>
      )}
      {actions.dialogs}
    </section>
  );
}

function VoucherRow({ voucher, symbol, actions }: {
  voucher: DayBookVoucher;
  symbol: string;
  actions: ReturnType<typeof useVoucherActions>;
}) {
  const [open, setOpen] = useState(false);
  return (
    <div class={`st-voucher${open ? ' is-open' : ''}`} data-testid="day-book-voucher" data-number={voucher.number}>
      <div class="st-voucher__line">
        <button type="button" class="st-voucher__row" aria-expanded={open} onClick={() => setOpen(!open)}>
          <ChevronRight size={14} class="st-voucher__arrow" aria-hidden="true" />
          <span class="st-badge">{voucher.type}</span>
          <span class="st-voucher__number">{voucher.number}</span>
          <span class="st-voucher__narration">{voucher.narration || '—'}</span>
          {voucher.source === 'pos' && <span class="st-badge st-badge--pos">POS</span>}
          <span class="st-voucher__amount num">{money(symbol, voucher.debit_sum)}</span>
        </button>
        <VoucherRowButtons id={voucher.id} actions={actions} />
      </div>
      {open && (
        <ul class="st-entries">
          {voucher.entries.map((entry, i) => (
            <li key={i}>
              <span class={`st-side st-side--${entry.side.toLowerCase()}`}>{entry.side}</span>
              <span>{entry.ledger_name || '—'}</span>
              <span class="num">{money(symbol, entry.amount)}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
