// The cart column (or, on narrow screens, the sliding cart panel): customer, lines, totals,
// discount, delivery, invoice number, payment, narration, mode banners and the buttons.
import type { ComponentChildren } from 'preact';
import { DateField } from '../../shell/DateField';
import { CalendarIcon, CloseIcon, PencilIcon, SpinnerIcon } from './icons';
import { CartLines, type LineActions, type LineEditor } from './CartLines';
import { CustomerSection, type CustomerSectionProps } from './CustomerSection';
import { money, plainNumber } from './format';
import type { BillTotals, CartState, TaxSettings } from './engine';

export interface CartPaneProps {
  cart: CartState;
  bill: BillTotals;
  change: number;
  symbol: string;
  tax: TaxSettings;
  showCustomer: boolean;
  allowManualNumber: boolean;
  nextInvoiceNumber: string;
  loadedBookingName: string | null;
  narrow: boolean;
  editor: LineEditor;
  lineActions: LineActions;
  customer: Omit<CustomerSectionProps, 'customer'>;
  /** Sets one of the cart's typed fields. */
  onField<K extends keyof CartState>(field: K, value: CartState[K]): void;
  onPayment(mode: 'Cash' | 'UPI' | 'Later'): void;
  onDiscard(): void;
  onBooking(): void;
  onCheckout(): void;
  onClose(): void;
}

export function CartPane(props: CartPaneProps) {
  const { cart, bill, symbol, tax } = props;
  const editing = cart.editingSale;
  const empty = cart.lines.length === 0;
  return (
    <div class="pos-cart__inner">
      {props.narrow && (
        <header class="pos-cart__head">
          <h2>Cart</h2>
          <button type="button" class="pos-icon-btn" aria-label="Close cart" onClick={props.onClose}>
            <CloseIcon size={18} />
          </button>
        </header>
      )}
      <div class="pos-cart__scroll">
        {editing && (
          <Banner onDiscard={props.onDiscard}>Editing invoice: {editing.invoice_number}</Banner>
        )}
        {!editing && cart.loadedBookingId && (
          <Banner onDiscard={props.onDiscard}>
            Editing booking: {props.loadedBookingName || '(unnamed)'}
          </Banner>
        )}
        {props.showCustomer && <CustomerSection customer={cart.customer} {...props.customer} />}
        <CartLines lines={cart.lines} symbol={symbol} editor={props.editor} actions={props.lineActions} />
      </div>

      <div class="pos-cart__foot">
        <dl class="pos-totals">
          <Row label={`Subtotal (${plainNumber(bill.totalQuantity)} items)`}>
            {money(symbol, bill.subtotalBeforeDiscount)}
          </Row>
          {bill.discount > 0 && (
            <Row
              tone="warning"
              label={`Discount${cart.discountReason.trim() ? ` (${cart.discountReason.trim()})` : ''}`}
            >
              -{money(symbol, bill.discount)}
            </Row>
          )}
          {tax.enabled && bill.tax > 0 && (
            <Row
              label={`${tax.label} (${bill.uniformRate != null ? `${bill.uniformRate}%` : 'mixed'})${tax.inclusive ? ' incl.' : ''}`}
            >
              {money(symbol, bill.tax)}
            </Row>
          )}
          <Row label="Total" tone="total">{money(symbol, bill.total)}</Row>
        </dl>

        <div class="pos-inline">
          <div class="pos-switch" role="group" aria-label="Discount type">
            <button
              type="button"
              class={cart.discountMode === 'flat' ? 'is-active' : ''}
              aria-pressed={cart.discountMode === 'flat'}
              onClick={() => props.onField('discountMode', 'flat')}
            >
              {symbol}
            </button>
            <button
              type="button"
              class={cart.discountMode === 'pct' ? 'is-active' : ''}
              aria-pressed={cart.discountMode === 'pct'}
              onClick={() => props.onField('discountMode', 'pct')}
            >
              %
            </button>
          </div>
          <input
            type="number"
            min="0"
            step="0.01"
            inputMode="decimal"
            aria-label="Discount amount"
            placeholder={cart.discountMode === 'pct' ? 'Discount %' : `Discount (${symbol})`}
            value={cart.discountValue}
            onInput={(e) => props.onField('discountValue', e.currentTarget.value)}
          />
        </div>
        {parseFloat(cart.discountValue) > 0 && (
          <input
            type="text"
            class="pos-full"
            placeholder="Reason for discount (optional)"
            aria-label="Reason for discount"
            value={cart.discountReason}
            onInput={(e) => props.onField('discountReason', e.currentTarget.value)}
          />
        )}

        <div class="pos-inline">
          <label class="pos-inline__label" for="pos-delivery">
            <CalendarIcon size={14} /> Delivery
          </label>
          <DateField
            id="pos-delivery"
            aria-label="Delivery date"
            value={cart.deliveryDate}
            onChange={(date) => props.onField('deliveryDate', date)}
          />
          {cart.deliveryDate && (
            <button
              type="button"
              class="pos-icon-btn"
              title="Clear delivery date"
              aria-label="Clear delivery date"
              onClick={() => props.onField('deliveryDate', '')}
            >
              <CloseIcon size={14} />
            </button>
          )}
        </div>

        {props.allowManualNumber && (
          <div class="pos-inline">
            <label class="pos-inline__label" for="pos-invoice-number">Invoice#</label>
            <input
              id="pos-invoice-number"
              type="text"
              placeholder={props.nextInvoiceNumber}
              value={cart.manualInvoiceNumber}
              onInput={(e) => props.onField('manualInvoiceNumber', e.currentTarget.value)}
            />
          </div>
        )}

        <div class="pos-pay" role="group" aria-label="Payment">
          {(['Cash', 'UPI'] as const).map((mode) => {
            const active = !cart.payLater && cart.paymentMode === mode;
            return (
              <button
                key={mode}
                type="button"
                class={active ? 'is-active' : ''}
                aria-pressed={active}
                onClick={() => props.onPayment(mode)}
              >
                {mode}
              </button>
            );
          })}
          <button
            type="button"
            class={cart.payLater ? 'is-later' : ''}
            aria-pressed={cart.payLater}
            title="Mark this invoice unpaid — full amount becomes outstanding"
            onClick={() => props.onPayment('Later')}
          >
            Later
          </button>
        </div>
        {cart.payLater ? (
          <p class="pos-unpaid">Unpaid · {money(symbol, bill.total)} owed by customer</p>
        ) : (
          <div class="pos-inline">
            <input
              type="number"
              min="0"
              step="0.01"
              inputMode="decimal"
              aria-label={`Amount received in ${symbol}`}
              placeholder={`Received (${money(symbol, bill.total)})`}
              value={cart.receivedText}
              onInput={(e) => props.onField('receivedText', e.currentTarget.value)}
            />
            {cart.receivedText !== '' && (
              props.change >= 0
                ? <span class="pos-change pos-change--ok">Change: {money(symbol, props.change)}</span>
                : <span class="pos-change pos-change--due">Due: {money(symbol, Math.abs(props.change))}</span>
            )}
          </div>
        )}

        <textarea
          class="pos-full"
          rows={2}
          placeholder="Narration (optional) — printed on receipt"
          aria-label="Narration"
          value={cart.narration}
          onInput={(e) => props.onField('narration', e.currentTarget.value)}
        />

        <div class="pos-actions">
          <button
            type="button"
            class="pos-btn pos-btn--secondary"
            disabled={empty || editing != null}
            title={editing ? 'Finish the invoice edit first' : 'Save current cart as booking'}
            onClick={props.onBooking}
          >
            Booking
          </button>
          <button
            type="button"
            class="pos-btn pos-btn--primary pos-checkout"
            disabled={empty || cart.busy}
            onClick={props.onCheckout}
          >
            {cart.busy ? (
              <><SpinnerIcon size={16} class="pos-spin" /> Processing…</>
            ) : (
              <>
                {editing ? 'Update Invoice' : 'Save & Print'}
                <kbd class="pos-key">F2</kbd>
              </>
            )}
          </button>
        </div>
      </div>
    </div>
  );
}

function Row({ label, tone, children }: { label: string; tone?: string; children: ComponentChildren }) {
  return (
    <div class={`pos-totals__row${tone ? ` pos-totals__row--${tone}` : ''}`}>
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

function Banner({ children, onDiscard }: { children: ComponentChildren; onDiscard(): void }) {
  return (
    <div class="pos-banner" role="status">
      <PencilIcon size={14} />
      <span>{children}</span>
      <button
        type="button"
        class="pos-icon-btn"
        title="Discard changes"
        aria-label="Discard changes"
        onClick={onDiscard}
      >
        <CloseIcon size={14} />
      </button>
    </div>
  );
}
