// The catalogue pane: search, grid/list switch, the Products and Services sections.
// Tiles are memoised on (item, quantity in cart), so a click repaints one tile, not 500.
import { memo } from 'preact/compat';
import { useEffect, useMemo, useRef } from 'preact/hooks';
import type { JSX } from 'preact';
import { Link } from '../../shell/router';
import { BoxIcon, GridIcon, ListIcon, SearchIcon, WrenchIcon } from './icons';
import { money, quantityText } from './format';
import { filterCatalogue, stockState, type CatalogueItem, type LineKind } from './engine';

export type ViewMode = 'grid' | 'list';

export interface CatalogueProps {
  products: CatalogueItem[];
  services: CatalogueItem[];
  showProducts: boolean;
  showServices: boolean;
  searchText: string;
  appliedSearch: string;
  viewMode: ViewMode;
  symbol: string;
  inCart: ReadonlyMap<string, number>;
  onSearch(text: string): void;
  /** Enter in the search field: a scanner's code (or a typed one). */
  onScan(code: string): void;
  /** Why the last scan added nothing; '' when it did. */
  scanMessage: string;
  onViewMode(mode: ViewMode): void;
  onAdd(item: CatalogueItem, kind: LineKind): void;
  onCustomQuantity(item: CatalogueItem, kind: LineKind): void;
}

const ADD_HINT = 'Click to add · Right-click for custom qty';
const VIEW_BUTTONS = [['grid', 'Grid view', GridIcon], ['list', 'List view', ListIcon]] as const;

export function Catalogue(props: CatalogueProps) {
  const { showProducts, showServices, viewMode } = props;
  const both = showProducts && showServices;
  // The cashier starts typing at once: the search has focus when the screen opens.
  const search = useRef<HTMLInputElement>(null);
  useEffect(() => search.current?.focus(), []);
  return (
    <div class="pos-catalogue">
      <div class="pos-catalogue__tools">
        <label class="pos-search">
          <SearchIcon size={16} />
          <input
            ref={search}
            type="search"
            placeholder="Search by name or SKU..."
            aria-label="Search products and services by name or SKU"
            value={props.searchText}
            onInput={(e) => props.onSearch(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key !== 'Enter' || e.isComposing) return;
              e.preventDefault();
              props.onScan(e.currentTarget.value);
            }}
          />
        </label>
        <div class="pos-viewswitch" role="group">
          {VIEW_BUTTONS.map(([mode, label, Icon]) => (
            <button
              key={mode}
              type="button"
              class={viewMode === mode ? 'is-active' : ''}
              aria-pressed={viewMode === mode}
              aria-label={label}
              title={label}
              onClick={() => props.onViewMode(mode)}
            >
              <Icon size={16} />
            </button>
          ))}
        </div>
      </div>
      {props.scanMessage
        ? <p class="pos-catalogue__hint pos-scan-message" role="alert">{props.scanMessage}</p>
        : <p class="pos-catalogue__hint">{ADD_HINT}</p>}
      {!showProducts && !showServices ? (
        <div class="pos-empty">
          <p>All catalog sections are hidden.</p>
          <p class="pos-muted">Enable them in Settings → POS Dashboard Visibility.</p>
        </div>
      ) : (
        <div class={`pos-sections${both ? ' pos-sections--two' : ''}`}>
          {showProducts && (
            <Section title="Products" kind="product" items={props.products} {...props} />
          )}
          {showServices && (
            <Section title="Services" kind="service" items={props.services} {...props} />
          )}
        </div>
      )}
    </div>
  );
}

type SectionProps = CatalogueProps & { title: string; kind: LineKind; items: CatalogueItem[] };

function Section({ title, kind, items, appliedSearch, viewMode, symbol, inCart, onAdd, onCustomQuantity }: SectionProps) {
  // Filtered once per search or reload, not on every cart change.
  const shown = useMemo(() => filterCatalogue(items, appliedSearch), [items, appliedSearch]);
  const Icon = kind === 'product' ? BoxIcon : WrenchIcon;
  let body: JSX.Element;
  if (items.length === 0) {
    body = (
      <p class="pos-section__empty">
        {kind === 'product'
          ? <Link href="/accounts/?section=products">No products yet — add them in Admin → Products</Link>
          : <Link href="/accounts/?section=services">No services yet — add them in Admin → Services</Link>}
      </p>
    );
  } else if (shown.length === 0) {
    body = <p class="pos-section__empty">{`No ${title.toLowerCase()} match search`}</p>;
  } else {
    const Entry = viewMode === 'grid' ? Tile : Row;
    body = (
      <div class={viewMode === 'grid' ? 'pos-grid' : 'pos-list'}>
        {shown.map((item) => (
          <Entry
            key={item.id}
            item={item}
            kind={kind}
            symbol={symbol}
            inCart={inCart.get(item.id) ?? 0}
            onAdd={onAdd}
            onCustomQuantity={onCustomQuantity}
          />
        ))}
      </div>
    );
  }
  return (
    <section class="pos-section" aria-label={title} data-section={kind}>
      <header class="pos-section__head">
        <Icon size={16} />
        <h2>{title}</h2>
        <span class="pos-count">
          {shown.length}
          {shown.length !== items.length && ` / ${items.length}`}
        </span>
      </header>
      {body}
    </section>
  );
}

interface EntryProps {
  item: CatalogueItem;
  kind: LineKind;
  symbol: string;
  inCart: number;
  onAdd(item: CatalogueItem, kind: LineKind): void;
  onCustomQuantity(item: CatalogueItem, kind: LineKind): void;
}

/** What the tile and the row share: the stock reading, labels and the two click handlers. */
function useEntry({ item, kind, symbol, inCart, onAdd, onCustomQuantity }: EntryProps) {
  const stock = stockState(item, inCart);
  const disabled = stock.out;
  const badgeTone = stock.out ? 'out' : stock.low ? 'low' : 'ok';
  return {
    stock,
    badgeTone,
    buttonProps: {
      type: 'button' as const,
      disabled,
      'aria-disabled': disabled,
      'aria-label': disabled
        ? `${item.name} — out of stock`
        : `Add ${item.name} to cart, ${money(symbol, item.price)}`,
      title: disabled ? 'Out of stock' : ADD_HINT,
      'data-item': item.id,
      onClick: () => { if (!disabled) onAdd(item, kind); },
      onContextMenu: (e: MouseEvent) => {
        e.preventDefault();
        if (!disabled) onCustomQuantity(item, kind);
      },
    },
  };
}

const Tile = memo(function Tile(props: EntryProps) {
  const { item, symbol, inCart } = props;
  const { stock, badgeTone, buttonProps } = useEntry(props);
  return (
    <button class={`pos-tile${inCart > 0 ? ' is-in-cart' : ''}`} {...buttonProps}>
      {stock.tracked && (
        <span class={`pos-badge pos-badge--${badgeTone}`}>
          {stock.out ? 'OUT' : `${quantityText(stock.onHand)} left`}
        </span>
      )}
      {inCart > 0 && <span class="pos-tile__qty">{quantityText(inCart)}</span>}
      <span class="pos-tile__icon" aria-hidden="true">{item.icon}</span>
      <span class="pos-tile__name">{item.name}</span>
      {item.description && <span class="pos-tile__desc">{item.description}</span>}
      {item.sku && <span class="pos-tile__sku">{item.sku}</span>}
      <span class="pos-tile__price">{money(symbol, item.price)}</span>
    </button>
  );
});

const Row = memo(function Row(props: EntryProps) {
  const { item, symbol, inCart } = props;
  const { stock, badgeTone, buttonProps } = useEntry(props);
  return (
    <button class={`pos-row${inCart > 0 ? ' is-in-cart' : ''}`} {...buttonProps}>
      <span class="pos-row__icon" aria-hidden="true">{item.icon}</span>
      <span class="pos-row__name">
        {item.name}
        {stock.tracked && (
          <span class={`pos-badge pos-badge--compact pos-badge--${badgeTone}`}>
            {stock.out ? 'OUT' : quantityText(stock.onHand)}
          </span>
        )}
      </span>
      <span class="pos-row__sku">{item.sku}</span>
      <span class="pos-row__price">{money(symbol, item.price)}</span>
      <span class="pos-row__qty">{inCart > 0 ? `×${quantityText(inCart)}` : ''}</span>
    </button>
  );
});
