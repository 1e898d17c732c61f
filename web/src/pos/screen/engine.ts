// The screen's one door to the core: each function forwards the cashier's intent to the
// core's cart, bill and checkout rules (through the typed POS wrapper) and hands back what
// to render.
import { callCore } from '../../platform/core';
import * as api from '../api';
import type { BillTotals, CartState, Customer, LineKind, TaxSettings } from '../api';

export type {
  BillTotals, Booking, CartState, CheckoutOutcome, Customer, LineKind, PosTransaction,
  SaleLine, StockState, TaxSettings,
} from '../api';
export type CustomerForm = api.CustomerDetails;
/** A catalogue record as loaded: a product, or a service (which has no stock fields). */
export type CatalogueItem = api.Product;

/** Everything the screen reads from the store, read again on every reload. */
export interface PosRecords {
  products: api.Product[];
  services: api.Service[];
  transactionCount: number;
  bookings: api.Booking[];
  /** Read only once the customer section has opened (empty before). */
  customers: Customer[];
  settings: api.AppSettings;
  receiptConfig: api.ReceiptConfig;
  tax: TaxSettings;
  invoiceConfig: api.InvoiceConfig;
  gstStates: api.GstState[];
}

/**
 * The customers serve only the suggestions under the customer fields: a venue with thousands
 * of them would wait for them at every start and after every sale, so they are read only
 * `withCustomers`.
 */
export function loadRecords(withCustomers: boolean): PosRecords {
  return {
    products: api.getProducts(),
    services: api.getServices(),
    transactionCount: api.transactionCount(),
    bookings: api.getBookings(),
    customers: withCustomers ? api.getCustomers() : [],
    settings: api.getAppSettings(),
    receiptConfig: api.getReceiptConfig(),
    tax: api.getTaxSettings(),
    invoiceConfig: api.getInvoiceConfig(),
    gstStates: api.gstStates(),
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

export const computeBill = (cart: CartState, tax: TaxSettings) =>
  api.computeBill(cart.lines, cart.discountValue, cart.discountMode, tax);
export const changeDue = api.changeDue;
export const stockState = api.stockState;
export const keepPhoneDigits = api.phoneDigits;
export const peekNextInvoiceNumber = api.peekNextInvoiceNumber;

export function filterCatalogue<T extends api.Service>(items: T[], search: string): T[] {
  const kept = callCore<number[]>('matchCatalogue', {
    items: items.map(({ name, sku }) => ({ name, sku })), search,
  });
  return kept.length === items.length ? items : kept.map((i) => items[i]);
}

/** What a scanned code finds among the shown items: its position, or the message to show. */
export function matchScannedCode(items: readonly { name: string; sku: string }[], code: string):
  { position: number | null; message?: string } {
  return callCore('matchScannedCode', { items: items.map(({ name, sku }) => ({ name, sku })), code });
}

export function customerSuggestions(customers: readonly Customer[], name: string, phone: string): Customer[] {
  if (!name.trim() && !phone) return [];
  const found = callCore<number[]>('suggestCustomers', {
    customers: customers.map((c) => ({ name: c.name, phone: c.phone })), name, phone,
  });
  return found.map((i) => customers[i]);
}

// ---- cart rules: the same cart object back means nothing changed ----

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

function applied(before: CartState, r: api.CartRuleResult): api.CartRuleResult {
  if (r.change === 'unchanged' || r.change === 'refused') return { ...r, cart: before };
  keepUnchangedLines(before, r.cart);
  return r;
}

export const addByClick = (cart: CartState, item: CatalogueItem, kind: LineKind) =>
  applied(cart, api.cartAddByClick(cart, item, kind)).cart;
export function addWithQuantity(cart: CartState, item: CatalogueItem, kind: LineKind, quantity: string) {
  const r = applied(cart, api.cartAddWithQuantity(cart, item, kind, quantity));
  return { cart: r.cart, alert: r.alert };
}
export const setLinePrice = (cart: CartState, id: string, price: string) =>
  applied(cart, api.cartSetPrice(cart, id, price)).cart;
export const setLineQuantity = (cart: CartState, id: string, quantity: string) =>
  applied(cart, api.cartSetQuantity(cart, id, quantity)).cart;
export const incrementLine = (cart: CartState, id: string) => applied(cart, api.cartIncrement(cart, id)).cart;
export const decrementLine = (cart: CartState, id: string) => applied(cart, api.cartDecrement(cart, id)).cart;
export const removeLine = (cart: CartState, id: string) => applied(cart, api.cartRemove(cart, id)).cart;

/** "Cash" and "UPI" choose the mode and end pay-later; "Later" empties the received field. */
export function choosePayment(cart: CartState, mode: 'Cash' | 'UPI' | 'Later'): CartState {
  return mode === 'Later'
    ? { ...cart, payLater: true, receivedText: '' }
    : { ...cart, paymentMode: mode, payLater: false };
}

// ---- checkout and the cart's stored transitions ----

/** "Now" as the web view writes local date and time, for unnamed bookings. */
const localNowText = () => new Date().toLocaleString();

export const emptyCart = (): CartState => api.emptyCart().cart;
export const completeSale = api.completeSale;
export const bookingDialogPreset = (cart: CartState) => api.bookingDialogPreset(cart, localNowText());
export const saveCartAsBooking = (cart: CartState, name: string, notes: string) =>
  api.saveCartAsBooking(cart, name, notes, localNowText());
export const loadBookingIntoCart = api.loadBookingIntoCart;
export const loadSaleForEdit = api.loadSaleForEdit;
export const clearCart = api.clearCart;
