// Products: the four figure cards, the top ten by revenue, the sortable breakdown table and
// every row's revenue contribution.
import { ChartColumn, Package, TrendingUp } from 'lucide-preact';
import type { ProductSort, ProductsData } from './api';
import { Empty, FigureCards } from './OverviewPanel';

const SORTS: { id: ProductSort; label: string }[] = [
  { id: 'revenue', label: 'Revenue' },
  { id: 'qty', label: 'Units' },
  { id: 'name', label: 'Name' },
];

export function ProductsPanel({ data, sort, onSort }: {
  data: ProductsData; sort: ProductSort; onSort: (sort: ProductSort) => void;
}) {
  if (!data.hasRows || !data.breakdown || !data.topBars || !data.cards || !data.contribution) {
    return (
      <div class="rp-card" data-testid="reports-products">
        <Empty title="No products sold" text="No sales recorded for this period. Try a different time range." />
      </div>
    );
  }
  const { breakdown, topBars, contribution } = data;
  return (
    <div class="rp-stack" data-testid="reports-products">
      <FigureCards cards={data.cards} testid="product-cards" />

      <div class="rp-card" data-testid="top-products">
        <h2 class="rp-card__title"><ChartColumn size={17} aria-hidden="true" /> Top Products by Revenue</h2>
        <p class="rp-card__sub">{topBars.sub}</p>
        <ul class="rp-hbars">
          {topBars.bars.map((bar, i) => (
            <li key={i}>
              <span class="rp-hbars__label">{bar.label}</span>
              <span class="rp-track">
                <span class="rp-track__fill is-gradient" style={{ width: `${bar.width}%`, opacity: bar.opacity }} />
              </span>
              <span class="rp-hbars__value">{bar.revenue}</span>
            </li>
          ))}
        </ul>
      </div>

      <div class="rp-card" data-testid="product-breakdown">
        <div class="rp-card__bar">
          <div>
            <h2 class="rp-card__title"><Package size={17} aria-hidden="true" /> Product Breakdown</h2>
            <p class="rp-card__sub">{breakdown.sub}</p>
          </div>
          <div class="rp-seg rp-seg--small" role="group" aria-label="Sort products">
            {SORTS.map(({ id, label }) => (
              <button key={id} type="button" class={`rp-seg__btn${id === sort ? ' is-on' : ''}`}
                aria-pressed={id === sort} onClick={() => onSort(id)}>{label}</button>
            ))}
          </div>
        </div>
        <div class="rp-scroll">
          <table class="rp-table rp-products">
            <thead>
              <tr>
                <th class="num">#</th><th>Product</th><th class="wide">SKU</th><th class="num">Units</th>
                <th class="num">Revenue</th><th class="num wide">Avg Price</th><th class="wide">% Rev</th>
                <th class="num wide">Invoices</th>
              </tr>
            </thead>
            <tbody>
              {breakdown.rows.map((row) => (
                <tr key={row.position}>
                  <td class="num rp-muted">{row.position}</td>
                  <td><span aria-hidden="true">{row.icon}</span> {row.name}</td>
                  <td class="wide rp-mono">{row.sku}</td>
                  <td class="num">{row.units}</td>
                  <td class="num">{row.revenue}</td>
                  <td class="num wide">{row.average}</td>
                  <td class="wide">
                    <span class="rp-share">
                      <span class="rp-track rp-track--small"><span class="rp-track__fill" style={{ width: `${row.shareWidth}%` }} /></span>
                      {row.share}
                    </span>
                  </td>
                  <td class="num wide">{row.invoices}</td>
                </tr>
              ))}
              {breakdown.empty && (
                <tr><td colSpan={8} class="rp-muted">{breakdown.empty}</td></tr>
              )}
            </tbody>
            {breakdown.footer && (
              <tfoot>
                <tr>
                  <td /><td /><td class="wide">Total</td><td class="num">{breakdown.footer.units}</td>
                  <td class="num">{breakdown.footer.revenue}</td><td class="wide" /><td class="wide">100%</td><td class="wide" />
                </tr>
              </tfoot>
            )}
          </table>
        </div>
      </div>

      <div class="rp-card" data-testid="revenue-contribution">
        <h2 class="rp-card__title"><TrendingUp size={17} aria-hidden="true" /> Revenue Contribution</h2>
        <ul class="rp-contrib">
          {contribution.map((row, i) => (
            <li key={i}>
              <div class="rp-contrib__line">
                <span>{row.label} <span class="rp-muted">{row.units}</span></span>
                <span>{row.revenue} <span class="rp-muted">{row.share}</span></span>
              </div>
              <span class="rp-track"><span class="rp-track__fill" style={{ width: `${row.width}%` }} /></span>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
