// Typed access to the point of sale in the core: settings, catalogue, customers, sales and
// bookings, numbering, the bill, the cart rules and checkout. The cart is a value the view
// holds: every cart operation takes it and answers the new cart, what happened and the bill.
import { callCore } from '../platform/core';

// ---- records (stored members the core does not know are carried along) ----

export interface AppSettings {
  id: string;
  currency: string;
  currency_symbol: string;
  header_title: string;
  logo_url: string | null;
  auto_backup_enabled: boolean;
  auto_backup_interval_minutes: number;
  backup_path: string;
  last_auto_backup_at?: string;
  auto_backup_interval_days?: number;
  show_products: boolean;
  show_services: boolean;
  show_customer_details: boolean;
  created_at: string;
  updated_at: string;
  [extra: string]: unknown;
}

export interface ReceiptConfig {
  header: string;
  shop_name: string;
  address: string;
  phone: string;
  gstin: string;
  footer: string;
  show_gst: boolean;
  show_address: boolean;
  show_phone: boolean;
  show_logo: boolean;
  show_signature: boolean;
  signature_label: string;
  signature_image: string;
  [extra: string]: unknown;
}

export interface InvoiceConfig {
  template: string;
  scope: 'daily' | 'continuous' | string;
  allow_manual: boolean;
  [extra: string]: unknown;
}

export interface TaxSettings {
  enabled: boolean;
  rate: number;
  label: string;
  inclusive: boolean;
  /** Documents split the tax into CGST/SGST or IGST with HSN/SAC codes. */
  gst_split?: boolean;
  [extra: string]: unknown;
}

export interface Service {
  id: string;
  name: string;
  sku: string;
  price: number;
  icon: string;
  description: string;
  tax_rate?: number;
  [extra: string]: unknown;
}

export interface Product extends Service {
  track_stock?: boolean;
  cost_price?: number;
  opening_qty?: number;
  current_qty?: number;
  low_stock?: number;
}

export interface Customer {
  id: string;
  name: string;
  phone: string;
  address: string;
  [extra: string]: unknown;
}

export interface CustomerDetails {
  name: string;
  phone: string;
  address: string;
  /** Taken at the counter while the GST split is on. */
  gstin?: string;
  /** Two-digit state code; '' or absent for the shop's own state. */
  state?: string;
}

export interface GstState {
  code: string;
  name: string;
}

export type LineKind = 'product' | 'service';

export interface SaleLine extends Product {
  quantity: number;
  kind: LineKind;
  cost_at_sale?: number;
  price_overridden?: boolean;
}

export type PaymentMode = 'Cash' | 'UPI' | 'Pay Later';

export interface PosTransaction {
  id: string;
  created_at: string;
  invoice_number: string;
  date: string; // DD/MM/YYYY
  time: string; // HH:MM:SS
  items: SaleLine[];
  subtotal: number;
  discount_amount?: number;
  discount_reason?: string;
  tax_enabled: boolean;
  tax_rate: number;
  tax_amount: number;
  total: number;
  received: number;
  balance: number;
  total_qty: number;
  payment_mode: PaymentMode | string;
  pay_later: boolean;
  delivery_date?: string;
  notes?: string;
  customer: CustomerDetails;
  currency: string;
  currency_symbol: string;
  edited_at?: string;
  [extra: string]: unknown;
}

export interface Booking {
  id: string;
  booking_number: string;
  name: string;
  items: SaleLine[];
  customer: CustomerDetails;
  payment_mode: PaymentMode | string;
  received: number;
  discount_amount?: number;
  discount_reason?: string;
  delivery_date?: string;
  notes: string;
  created_at: string;
  updated_at: string;
  [extra: string]: unknown;
}

export interface PosDefaults {
  appSettings: AppSettings;
  receiptConfig: ReceiptConfig;
  invoiceConfig: InvoiceConfig;
  taxSettings: TaxSettings;
}

// ---- bill ----

export interface BillTotals {
  subtotalBeforeDiscount: number;
  taxBeforeDiscount: number;
  discount: number;
  subtotal: number;
  tax: number;
  total: number;
  totalQuantity: number;
  /** The one rate all lines share; null when tax is off, the cart is empty or rates mix. */
  uniformRate: number | null;
}

export type DiscountMode = 'flat' | 'pct';

// ---- cart ----

export interface CartState {
  lines: SaleLine[];
  customer: CustomerDetails;
  receivedText: string;
  paymentMode: 'Cash' | 'UPI' | string;
  payLater: boolean;
  narration: string;
  discountValue: string;
  discountMode: DiscountMode | string;
  discountReason: string;
  deliveryDate: string;
  manualInvoiceNumber: string;
  loadedBookingId: string | null;
  editingSale: PosTransaction | null;
  busy: boolean;
  /** Identifies the cart until it is recorded; a repeated checkout of it is ignored. */
  token: string;
}

export type CartChange = 'unchanged' | 'added' | 'changed' | 'removed' | 'refused';

export interface CartRuleResult {
  cart: CartState;
  change: CartChange;
  /** The quantity dialog's stock alert ("Only 1 left in stock."); the dialog stays open. */
  alert: string;
  bill: BillTotals;
}

export interface StockState {
  tracked: boolean;
  onHand: number;
  remaining: number;
  out: boolean;
  low: boolean;
}

export type CheckoutEvent =
  | 'ignored'
  | 'needs-customer'
  | 'refused'
  | 'sale-recorded'
  | 'sale-updated'
  | 'booking-saved'
  | 'booking-loaded'
  | 'sale-loaded'
  | 'cleared';

export interface CheckoutOutcome {
  ok: boolean;
  event: CheckoutEvent;
  cart: CartState;
  /** Customer-section message; empty clears it. */
  message: string;
  openCustomerSection: boolean;
  /** Why the sale or booking was not saved (event "refused"); the cart is kept. */
  reason?: string;
  /** The sale stands but something after it (stock, accounting) could not be stored. */
  warning?: string;
  sale: PosTransaction | null;
  booking: Booking | null;
  bill: BillTotals;
}

export interface BookingDialogPreset {
  open: boolean;
  message: string;
  name: string;
  notes: string;
}

interface Ok {
  ok: true;
}
interface Text {
  text: string;
}

// ---- settings ----

export const getPosDefaults = () => callCore<PosDefaults>('getPosDefaults');
export const getAppSettings = () => callCore<AppSettings>('getAppSettings');
export const saveAppSettings = (settings: Partial<AppSettings>) =>
  callCore<AppSettings>('saveAppSettings', { settings });
export const getReceiptConfig = () => callCore<ReceiptConfig>('getReceiptConfig');
export const saveReceiptConfig = (config: Partial<ReceiptConfig>) =>
  callCore<ReceiptConfig>('saveReceiptConfig', { config });
export const getInvoiceConfig = () => callCore<InvoiceConfig>('getInvoiceConfig');
export const saveInvoiceConfig = (config: Partial<InvoiceConfig>) =>
  callCore<InvoiceConfig>('saveInvoiceConfig', { config });
export const getTaxSettings = () => callCore<TaxSettings>('getTaxSettings');
export const gstStates = () => callCore<GstState[]>('gstStates');

// ---- catalogue ----

export const getProducts = () => callCore<Product[]>('getProducts');
export const saveProducts = (products: Product[]) => callCore<Ok>('saveProducts', { products });
export const addProduct = (product: Omit<Product, 'id'>) =>
  callCore<Product>('addProduct', { product });
export const updateProduct = (id: string, changes: Partial<Product>) =>
  callCore<Ok>('updateProduct', { id, changes });
export const deleteProduct = (id: string) => callCore<Ok>('deleteProduct', { id });
export const adjustProductStock = (id: string, quantity: number) =>
  callCore<Product | null>('adjustProductStock', { id, quantity });
export const deductStock = (lines: { id: string; quantity: number }[]) =>
  callCore<Ok>('deductStock', { lines });
export const getServices = () => callCore<Service[]>('getServices');
export const saveServices = (services: Service[]) => callCore<Ok>('saveServices', { services });
export const addService = (service: Omit<Service, 'id'>) =>
  callCore<Service>('addService', { service });
export const updateService = (id: string, changes: Partial<Service>) =>
  callCore<Ok>('updateService', { id, changes });
export const deleteService = (id: string) => callCore<Ok>('deleteService', { id });

// ---- sales, bookings, customers ----

export const getTransactions = () => callCore<PosTransaction[]>('getTransactions');
/** How many sales are stored: the counter's History button shows it without reading them. */
export const transactionCount = () => callCore<number>('transactionCount');
export const getBookings = () => callCore<Booking[]>('getBookings');
export const updateBooking = (id: string, changes: Partial<Booking>) =>
  callCore<Ok>('updateBooking', { id, changes });
export const deleteBooking = (id: string) => callCore<Ok>('deleteBooking', { id });
export const getCustomers = () => callCore<Customer[]>('getCustomers');
export const upsertCustomer = (name: string, phone: string, address: string) =>
  callCore<Ok>('upsertCustomer', { name, phone, address });

// ---- numbering ----

/** The template expanded with `serial` and the current local date (the settings preview). */
export const formatInvoiceNumber = (template: string, serial: number) =>
  callCore<Text>('formatInvoiceNumber', { template, serial }).text;
export const generateInvoiceNumber = () => callCore<Text>('generateInvoiceNumber').text;
/** What the next sale would take now; stores nothing. */
export const peekNextInvoiceNumber = (config?: InvoiceConfig) =>
  callCore<Text>('peekNextInvoiceNumber', config ? { config } : {}).text;
export const generateBookingNumber = () => callCore<Text>('generateBookingNumber').text;

// ---- bill ----

/** `tax` undefined: the stored tax settings; null: not loaded yet (zero amounts). */
export function computeBill(
  lines: SaleLine[],
  discountValue: string,
  discountMode: DiscountMode | string,
  tax?: TaxSettings | null,
): BillTotals {
  const args: Record<string, unknown> = { lines, discountValue, discountMode };
  if (tax !== undefined) args.tax = tax;
  return callCore<BillTotals>('computeBill', args);
}
export const changeDue = (receivedText: string, total: number) =>
  callCore<{ amount: number }>('changeDue', { receivedText, total }).amount;
export const amountInWords = (amount: number, currencyWord?: string) =>
  callCore<Text>('amountInWords', currencyWord === undefined ? { amount } : { amount, currencyWord })
    .text;
export const currencyWord = (currency: string) => callCore<Text>('currencyWord', { currency }).text;

// ---- cart rules (no storage) ----

export const cartAddByClick = (cart: CartState, item: Product | Service, kind: LineKind) =>
  callCore<CartRuleResult>('cartAddByClick', { cart, item, kind });
export const cartAddWithQuantity = (
  cart: CartState,
  item: Product | Service,
  kind: LineKind,
  quantity: string,
) => callCore<CartRuleResult>('cartAddWithQuantity', { cart, item, kind, quantity });
export const cartSetPrice = (cart: CartState, id: string, price: string) =>
  callCore<CartRuleResult>('cartSetPrice', { cart, id, price });
export const cartSetQuantity = (cart: CartState, id: string, quantity: string) =>
  callCore<CartRuleResult>('cartSetQuantity', { cart, id, quantity });
export const cartIncrement = (cart: CartState, id: string) =>
  callCore<CartRuleResult>('cartIncrement', { cart, id });
export const cartDecrement = (cart: CartState, id: string) =>
  callCore<CartRuleResult>('cartDecrement', { cart, id });
export const cartRemove = (cart: CartState, id: string) =>
  callCore<CartRuleResult>('cartRemove', { cart, id });
export const stockState = (item: Product | Service, inCart: number) =>
  callCore<StockState>('stockState', { item, inCart });
export const phoneDigits = (text: string) => callCore<Text>('phoneDigits', { text }).text;

// ---- checkout and the cart's stored transitions ----

export const emptyCart = () => callCore<{ cart: CartState; bill: BillTotals }>('emptyCart');
export const completeSale = (cart: CartState) => callCore<CheckoutOutcome>('completeSale', { cart });
/** `localText`: now as the page writes local date and time, for an unnamed booking. */
export const bookingDialogPreset = (cart: CartState, localText?: string) =>
  callCore<BookingDialogPreset>('bookingDialogPreset', { cart, localText: localText ?? '' });
export const saveCartAsBooking = (cart: CartState, name: string, notes: string, localText?: string) =>
  callCore<CheckoutOutcome>('saveCartAsBooking', { cart, name, notes, localText: localText ?? '' });
export const loadBookingIntoCart = (cart: CartState, bookingId: string) =>
  callCore<CheckoutOutcome>('loadBookingIntoCart', { cart, bookingId });
export const loadSaleForEdit = (cart: CartState, saleId: string) =>
  callCore<CheckoutOutcome>('loadSaleForEdit', { cart, saleId });
export const clearCart = (cart: CartState) => callCore<CheckoutOutcome>('clearCart', { cart });
