// Overview: the revenue card with its bar chart, the four figure cards, the billing summary
// with the payment split, and the recent (or searched) invoices with their details.
import { useMemo, useState } from 'preact/hooks';
import { ChevronDown, ChevronRight, Receipt, User } from 'lucide-preact';
import { invoiceDetail, type Bar, type FigureCard, type InvoiceRow, type OverviewData } from './api';

export function OverviewPanel({ data }: { data: OverviewData }) {
  return (
    <div class="rp-stack" data-testid="reports-overview">
      <div class="rp-card rp-hero">
        <div class="rp-hero__head">
          <div>
            <p class="rp-caption">Billing Revenue</p>
            <p class="rp-hero__amount" data-testid="overview-revenue">{data.revenue}</p>
          </div>
          <div class="rp-hero__side">
            <span data-testid="overview-invoices">{data.invoicesText}</span>
            <span data-testid="overview-items">{data.itemsText}</span>
          </div>
        </div>
        <BarChart bars={data.bars} />
      </div>

      <FigureCards cards={data.cards} testid="overview-cards" />

      <div class="rp-card">
        <h2 class="rp-card__title"><Receipt size={17} aria-hidden="true" /> Billing Summary</h2>
        {data.summary ? (
          <>
            <dl class="rp-summary" data-testid="billing-summary">
              {data.summary.map((row) => (
                <div key={row.label} class={row.strong ? 'is-strong' : undefined}>
                  <dt>{row.label}</dt>
                  <dd>{row.value}</dd>
                </div>
              ))}
            </dl>
            {data.split && (
              <div class="rp-split" data-testid="payment-split">
                <p class="rp-caption">Payment Split</p>
                <div class="rp-split__bar">
                  <span style={{ width: `${data.split.cashPercent}%` }} />
                </div>
                <div class="rp-split__captions">
                  <span>{data.split.cashText}</span>
                  <span>{data.split.upiText}</span>
                </div>
              </div>
            )}
          </>
        ) : (
          <Empty title="No activity this period" text="Make a sale in the POS to see reports here." />
        )}
      </div>

      {data.list && (
        <div class="rp-card" data-testid="invoice-list">
          <h2 class="rp-card__title">{data.list.title}</h2>
          {data.list.empty ? <p class="rp-muted">{data.list.empty}</p> : (
            <ul class="rp-rows">
              {data.list.rows.map((row) => <InvoiceItem key={row.index} row={row} />)}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}

export function BarChart({ bars }: { bars: Bar[] }) {
  return (
    <div class="rp-chart" data-testid="bar-chart" style={{ gridTemplateColumns: `repeat(${bars.length}, minmax(0, 1fr))` }}>
      {bars.map((bar, i) => (
        <div key={i} class="rp-chart__col">
          <div class="rp-chart__track">
            {bar.height > 0 && <div class="rp-chart__bar" style={{ height: `${bar.height}px` }} data-value={bar.value} />}
          </div>
          <span class="rp-chart__label">{bar.label}</span>
        </div>
      ))}
    </div>
  );
}

export function FigureCards({ cards, testid }: { cards: FigureCard[]; testid: string }) {
  return (
    <div class="rp-figures" data-testid={testid}>
      {cards.map((card) => (
        <div key={card.label} class="rp-card rp-figure">
          <p class="rp-caption">{card.label}</p>
          <p class={`rp-figure__value${card.accent ? ' is-accent' : ''}`}>{card.value}</p>
          {card.sub && <p class="rp-figure__sub">{card.sub}</p>}
        </div>
      ))}
    </div>
  );
}

export function Empty({ title, text }: { title: string; text: string }) {
  return (
    <div class="rp-empty">
      <p class="rp-empty__title">{title}</p>
      <p class="rp-muted">{text}</p>
    </div>
  );
}

export function ModeBadge({ mode, tone }: { mode: string; tone: 'success' | 'accent' }) {
  return <span class={`rp-badge is-${tone}`}>{mode}</span>;
}

function InvoiceItem({ row }: { row: InvoiceRow }) {
  const [open, setOpen] = useState(false);
  const detail = useMemo(() => (open ? invoiceDetail(row.index) : null), [open, row.index]);
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <li class={`rp-row${open ? ' is-open' : ''}`} data-invoice={row.invoice}>
      <button type="button" class="rp-row__head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span class="rp-mono">{row.invoice}</span>
        <span class="rp-muted">{row.date}</span>
        <span class="rp-row__name">{row.customer}</span>
        <ModeBadge mode={row.mode} tone={row.modeTone} />
        <span class="rp-row__total">{row.total}</span>
        <Chevron size={16} aria-hidden="true" />
      </button>
      {detail?.found && (
        <div class="rp-row__detail">
          {detail.customer && (
            <p class="rp-person">
              <User size={14} aria-hidden="true" />
              {[detail.customer.name, detail.customer.phone, detail.customer.address].filter(Boolean).map((part) => (
                <span key={part}>{part}</span>
              ))}
            </p>
          )}
          <table class="rp-table">
            <thead>
              <tr><th>Item</th><th>SKU</th><th class="num">Qty</th><th class="num">Price</th><th class="num">Amount</th></tr>
            </thead>
            <tbody>
              {detail.items.map((item, i) => (
                <tr key={i}>
                  <td>{item.item}</td><td class="rp-mono">{item.sku}</td><td class="num">{item.qty}</td>
                  <td class="num">{item.price}</td><td class="num">{item.amount}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr><td colSpan={4}>Total</td><td class="num">{detail.total}</td></tr>
            </tfoot>
          </table>
        </div>
      )}
    </li>
  );
}
