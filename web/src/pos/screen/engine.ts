// The screen's one door to the core: each function forwards the cashier's intent to the
// core's cart, bill and checkout rules and hands back what to render.
import { callCore } from '../../platform/core';

export type LineKind = 'product' | 'service';

export interface CatalogueItem {
  id: string;
  name: string;
  sku: string;
  price: number;
  icon: string;
  description: string;
  tax_rate?: number;
  track_stock?: boolean;
  cost_price?: number;
  current_qty?: number;
  low_stock?: number;
  [field: string]: unknown;
}

export interface SaleLine extends CatalogueItem {
  quantity: number;
  kind: LineKind;
  cost_at_sale?: number;
  price_overridden?: boolean;
}

export interface CustomerForm { name: string; phone: string; address: string }
export interface Customer extends CustomerForm { id: string }

export interface PosTransaction {
  id: string;
  invoice_number: string;
  items: SaleLine[];
  total: number;
  customer: CustomerForm;
  [field: string]: unknown;
}

export interface Booking {
  id: string;
  booking_number: string;
  name: string;
  items: SaleLine[];
  customer: CustomerForm;
  notes: string;
  [field: string]: unknown;
}

export interface TaxSettings { enabled: boolean; rate: number; label: string; inclusive: boolean }

export interface AppSettings {
  currency: string;
  currency_symbol: string;
  logo_url: string | null;
  show_products: boolean;
  show_services: boolean;
  show_customer_details: boolean;
  [field: string]: unknown;
}

export interface InvoiceConfig { template: string; scope: string; allow_manual: boolean }

export interface CartState {
  lines: SaleLine[];
  customer: CustomerForm;
  receivedText: string;
  paymentMode: 'Cash' | 'UPI';
  payLater: boolean;
  narration: string;
  discountValue: string;
  discountMode: 'flat' | 'pct';
  discountReason: string;
  deliveryDate: string;
  manualInvoiceNumber: string;
  loadedBookingId: string | null;
  editingSale: PosTransaction | null;
  busy: boolean;
  token: string;
}

export interface BillTotals {
  subtotalBeforeDiscount: number;
  taxBeforeDiscount: number;
  discount: number;
  subtotal: number;
  tax: number;
  total: number;
  totalQuantity: number;
  uniformRate: number | null;
}

export interface StockState { tracked: boolean; onHand: number; remaining: number; out: boolean; low: boolean }

/** Everything the screen reads from the store, read again on every reload. */
export interface PosRecords {
  products: CatalogueItem[];
  services: CatalogueItem[];
  transactions: PosTransaction[];
  bookings: Booking[];
  customers: Customer[];
  settings: AppSettings;
  receiptConfig: Record<string, unknown>;
  tax: TaxSettings;
  invoiceConfig: InvoiceConfig;
}

export function loadRecords(): PosRecords {
  return {
    products: callCore('getProducts'),
    services: callCore('getServices'),
    transactions: callCore('getTransactions'),
    bookings: callCore('getBookings'),
    customers: callCore('getCustomers'),
    settings: callCore('getAppSettings'),
    receiptConfig: callCore('getReceiptConfig'),
    tax: callCore('getTaxSettings'),
    invoiceConfig: callCore('getInvoiceConfig'),
  };
}

/** The symbol written before every amount ("₹" when the settings hold none). */
export function currencySymbol(records: PosRecords): string {
  return records.settings.currency_symbol || '₹';
}

export const emptyBill = (): BillTotals => ({
  subtotalBeforeDiscount: 0, taxBeforeDiscount: 0, discount: 0, subtotal: 0, tax: 0, total: 0,
  totalQuantity: 0, uniformRate: null,
});

export function computeBill(cart: CartState, tax: TaxSettings): BillTotals {
  return callCore('computeBill', {
    lines: cart.lines, tax, discountValue: cart.discountValue, discountMode: cart.discountMode,
  });
}

export function changeDue(receivedText: string, total: number): number {
  return callCore<{ amount: number }>('changeDue', { receivedText, total }).amount;
}

export function stockState(item: CatalogueItem, inCart: number): StockState {
  return callCore('stockState', { item, inCart });
}

export function keepPhoneDigits(text: string): string {
  return callCore<{ text: string }>('phoneDigits', { text }).text;
}

export function peekNextInvoiceNumber(config: InvoiceConfig): string {
  return callCore<{ text: string }>('peekNextInvoiceNumber', { config }).text;
}

export function filterCatalogue<T extends CatalogueItem>(items: T[], search: string): T[] {
  const kept = callCore<number[]>('matchCatalogue', {
    items: items.map(({ name, sku }) => ({ name, sku })), search,
  });
  return kept.length === items.length ? items : kept.map((i) => items[i]);
}

export function customerSuggestions(customers: readonly Customer[], name: string, phone: string): Customer[] {
  if (!name.trim() && !phone) return [];
  const found = callCore<number[]>('suggestCustomers', {
    customers: customers.map((c) => ({ name: c.name, phone: c.phone })), name, phone,
  });
  return found.map((i) => customers[i]);
}

// ---- cart rules: the same cart object back means nothing changed ----

type RuleResult = { cart: CartState; change: string; alert: string };

/** Keeps the old object of every line the rule left as it was, so unchanged lines do not repaint. */
function keepUnchangedLines(before: CartState, after: CartState): CartState {
  const old = new Map(before.lines.map((l) => [l.id, l]));
  after.lines = after.lines.map((l) => {
    const o = old.get(l.id);
    return o && o.quantity === l.quantity && o.price === l.price &&
      o.price_overridden === l.price_overridden && o.kind === l.kind ? o : l;
  });
  return after;
}

function rule(name: string, cart: CartState, args: Record<string, unknown>): RuleResult {
  const r = callCore<RuleResult>(name, { cart, ...args });
  if (r.change === 'unchanged' || r.change === 'refused') r.cart = cart;
  else keepUnchangedLines(cart, r.cart);
  return r;
}

export const addByClick = (cart: CartState, item: CatalogueItem, kind: LineKind) =>
  rule('cartAddByClick', cart, { item, kind }).cart;
export function addWithQuantity(cart: CartState, item: CatalogueItem, kind: LineKind, quantity: string) {
  const r = rule('cartAddWithQuantity', cart, { item, kind, quantity });
  return { cart: r.cart, alert: r.alert };
}
export const setLinePrice = (cart: CartState, id: string, price: string) =>
  rule('cartSetPrice', cart, { id, price }).cart;
export const setLineQuantity = (cart: CartState, id: string, quantity: string) =>
  rule('cartSetQuantity', cart, { id, quantity }).cart;
export const incrementLine = (cart: CartState, id: string) => rule('cartIncrement', cart, { id }).cart;
export const decrementLine = (cart: CartState, id: string) => rule('cartDecrement', cart, { id }).cart;
export const removeLine = (cart: CartState, id: string) => rule('cartRemove', cart, { id }).cart;

/** "Cash" and "UPI" choose the mode and end pay-later; "Later" empties the received field. */
export function choosePayment(cart: CartState, mode: 'Cash' | 'UPI' | 'Later'): CartState {
  return mode === 'Later'
    ? { ...cart, payLater: true, receivedText: '' }
    : { ...cart, paymentMode: mode, payLater: false };
}

// ---- checkout and the cart's stored transitions ----

export interface CheckoutOutcome {
  ok: boolean;
  event: string;
  cart: CartState;
  message: string;
  openCustomerSection: boolean;
  reason?: string;
  warning?: string;
  sale?: PosTransaction;
  booking?: Booking;
}

/** "Now" as the web view writes local date and time, for unnamed bookings. */
const localNowText = () => new Date().toLocaleString();

export function emptyCart(): CartState {
  return callCore<{ cart: CartState }>('emptyCart').cart;
}
export function completeSale(cart: CartState): CheckoutOutcome {
  return callCore('completeSale', { cart });
}
export function bookingDialogPreset(cart: CartState): { open: boolean; message: string; name: string; notes: string } {
  return callCore('bookingDialogPreset', { cart, localText: localNowText() });
}
export function saveCartAsBooking(cart: CartState, name: string, notes: string): CheckoutOutcome {
  return callCore('saveCartAsBooking', { cart, name, notes, localText: localNowText() });
}
export function loadBookingIntoCart(cart: CartState, bookingId: string): CheckoutOutcome {
  return callCore('loadBookingIntoCart', { cart, bookingId });
}
export function loadSaleForEdit(cart: CartState, saleId: string): CheckoutOutcome {
  return callCore('loadSaleForEdit', { cart, saleId });
}
export function clearCart(cart: CartState): CheckoutOutcome {
  return callCore('clearCart', { cart });
}
