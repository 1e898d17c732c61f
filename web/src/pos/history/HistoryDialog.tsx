// The transaction history: every sale as a card (list) or summed by mode and day (summary),
// the sale detail, and the CSV and Excel exports of all sales.
import { FileSpreadsheet, FileText, History } from 'lucide-preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { SaleDetailDialog } from './SaleDetailDialog';
import {
  exportTransactionsCsv, exportTransactionsXlsx, historyCards, historyView, type HistoryCard, type HistoryView,
  type StoredRecord,
} from './view';
import { ListDialog, RecordCard } from './ListDialog';
import { returnedSaleIds, type CreditNoteRecord } from '../returns/api';

type ViewChoice = 'list' | 'summary';
// The choice of view lasts while the POS screen is open.
let rememberedView: ViewChoice = 'list';

// Cards are painted in pages so a long history opens at once; more follow on scrolling.
const FIRST_PAGE = 40;
const NEXT_PAGE = 120;

export interface HistoryDialogProps {
  onClose(): void;
  onEditSale(sale: StoredRecord): void;
  onDetailOpen?(open: boolean): void;
  onPreview(sale: StoredRecord): void;
  onPreviewNote?(note: CreditNoteRecord): void;
}

export function HistoryDialog({ onClose, onEditSale, onDetailOpen, onPreview, onPreviewNote }: HistoryDialogProps) {
  const view = useMemo(() => historyView(FIRST_PAGE), []);
  const [returnsVersion, setReturnsVersion] = useState(0);
  const returned = useMemo(() => returnedSaleIds(), [returnsVersion]);
  const [choice, setChoiceState] = useState<ViewChoice>(rememberedView);
  const setChoice = (next: ViewChoice) => { rememberedView = next; setChoiceState(next); };
  const [detailId, setDetailId] = useState<string | null>(null);
  const empty = view.count === 0;

  const openDetail = (id: string | null) => {
    setDetailId(id);
    onDetailOpen?.(id !== null);
  };

  return (
    <>
      <ListDialog
        label="Transaction History"
        kind="history"
        heading={<h2><History size={18} aria-hidden="true" /> Transaction History</h2>}
        closeLabel="Close transaction history"
        onClose={onClose}
        tools={<>
          <div class="qv-switch" role="tablist" aria-label="View">
            {(['list', 'summary'] as const).map((v) => (
              <button key={v} type="button" role="tab" aria-selected={choice === v}
                class={choice === v ? 'is-active' : ''} onClick={() => setChoice(v)}>
                {v === 'list' ? 'List' : 'Summary'}
              </button>
            ))}
          </div>
          <button type="button" class="qv-btn qv-btn--small" title="Export all transactions as CSV"
            disabled={empty} onClick={() => void exportTransactionsCsv()}>
            <FileText size={14} aria-hidden="true" /> CSV
          </button>
          <button type="button" class="qv-btn qv-btn--small" title="Export all transactions as Excel"
            disabled={empty} onClick={() => void exportTransactionsXlsx()}>
            <FileSpreadsheet size={14} aria-hidden="true" /> Excel
          </button>
        </>}
      >
          {empty ? (
            <div class="qv-list__empty">
              <p class="qv-list__empty-title">No transactions yet</p>
              <p>Completed sales will appear here</p>
            </div>
          ) : choice === 'list' ? (
            <CardList first={view.cards} count={view.count} returned={returned} onOpen={openDetail} />
          ) : (
            <Summary modes={view.modes} days={view.days} />
          )}
      </ListDialog>
      {detailId !== null && (
        <SaleDetailDialog
          id={detailId}
          onClose={() => openDetail(null)}
          onPreview={(sale) => { openDetail(null); onPreview(sale); }}
          onEdit={(sale) => { openDetail(null); onEditSale(sale); }}
          onPreviewNote={(note) => { setReturnsVersion((v) => v + 1); onPreviewNote?.(note); }}
        />
      )}
    </>
  );
}

function CardList({ first, count, returned, onOpen }: {
  first: HistoryCard[];
  count: number;
  returned: Set<string>;
  onOpen(id: string): void;
}) {
  const [cards, setCards] = useState(first);
  const end = useRef<HTMLLIElement>(null);
  useEffect(() => {
    if (cards.length >= count || !end.current) return;
    const watcher = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) setCards((shown) => shown.concat(historyCards(shown.length, NEXT_PAGE)));
    }, { rootMargin: '600px' });
    watcher.observe(end.current);
    return () => watcher.disconnect();
  }, [cards.length, count]);

  return (
    <ul class="qv-cards" aria-label="Transactions">
      {cards.map((card) => (
        <li key={card.id}>
          <RecordCard tone={card.tone} line={card.line} amount={card.total} quantity={card.quantity}
            onClick={() => onOpen(card.id)} title={<>
              <strong>{card.invoice}</strong>
              <span class={`qv-badge qv-badge--${card.tone}`}>{card.mode}</span>
              {card.edited && <span class="qv-badge qv-badge--edited">Edited</span>}
              {returned.has(card.id) && <span class="qv-badge qv-badge--returns">Returns</span>}
            </>} />
        </li>
      ))}
      {cards.length < count && <li ref={end} class="qv-cards__more" aria-hidden="true" />}
    </ul>
  );
}

function Summary({ modes, days }: Pick<HistoryView, 'modes' | 'days'>) {
  return (
    <div class="qv-summary">
      <section>
        <h3>Payment Mode</h3>
        <div class="qv-tiles">
          {modes.map((m) => (
            <div key={m.mode} class="qv-tile" data-testid="mode-tile">
              <span class="qv-tile__label">{m.mode}</span>
              <strong>{m.total}</strong>
            </div>
          ))}
        </div>
      </section>
      <section>
        <h3>Daily Sales</h3>
        <ul class="qv-days">
          {days.map((d) => (
            <li key={d.date} data-testid="day-row"><span>{d.date}</span><strong>{d.total}</strong></li>
          ))}
        </ul>
      </section>
    </div>
  );
}
