/*
 * Turns the cart on the screen into stored records and stored records back into a cart. A checkout
 * validates the cart, computes the bill, builds the sale and tries to store it with all its
 * effects in one batch; if that fails, it stores the sale first and the rest in separate batches.
 * Bookings and earlier sales are loaded by overwriting the cart's fields, and loadedBookingId or
 * editingSale then decides whether a later save updates, replaces or deletes a stored record. The
 * cart's token, remembered once its sale is stored, keeps the same cart from being recorded twice.
 */
#include "core/pos/checkout.h"

#include <algorithm>
#include <exception>

#include "core/accounting/posting.h"
#include "core/pos/bill.h"
#include "core/pos/gst.h"
#include "core/platform/calendar.h"
#include "core/pos/moments.h"
#include "core/pos/returns.h"
#include "core/pos/rounding.h"

namespace qv::pos {
namespace json = boost::json;

namespace {

// Recording a 17th cart drops the oldest token, so the list stays short however long the program
// runs.
constexpr size_t kRememberedCarts = 16;

std::string trimmed(std::string_view s) {
  // Blank means a space or one of the control characters from tab to carriage return, which
  // include line feeds.
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// The customer as kept on a sale or booking; the buyer's GSTIN and state only while the GST
// split is on (the counter asks for them only then), and only when given.
CustomerDetails trimmedCustomer(const CustomerDetails& typed, const TaxSettings& tax) {
  // Starts from an empty record, so other members in the typed customer's extra do not reach the
  // sale or booking.
  CustomerDetails c;
  c.name = trimmed(typed.name);
  c.phone = trimmed(typed.phone);
  c.address = trimmed(typed.address);
  if (gst::splitOn(tax)) {
    if (const std::string g = gst::normalGstin(gst::buyerGstin(typed)); !g.empty()) c.extra["gstin"] = g;
    if (const std::string s = gst::buyerState(typed); !s.empty()) c.extra["state"] = s;
  }
  return c;
}

// The refusal of a buyer GSTIN that cannot be one, or empty.
std::string buyerGstinMessage(const CustomerDetails& typed, const TaxSettings& tax) {
  const std::string g = gst::buyerGstin(typed);
  if (!gst::splitOn(tax) || g.empty() || gst::isWellFormedGstin(g)) return {};
  return "Buyer GSTIN is not valid: 15 letters and digits, beginning with the state code.";
}

// The missing-details message, or empty when both phone and name are given.
std::string missingCustomerMessage(const CustomerDetails& typed, std::string_view suffix) {
  // Both fields are trimmed first, so one holding only spaces counts as missing. With a name but
  // no phone and the suffix " to save a booking.", the result is "Phone is required to save a
  // booking."
  const bool phone = !trimmed(typed.phone).empty();
  const bool name = !trimmed(typed.name).empty();
  if (phone && name) return {};
  if (!phone && !name) return "Phone and name are required" + std::string(suffix);
  return (phone ? "Name is required" : "Phone is required") + std::string(suffix);
}

std::optional<std::string> unlessEmpty(std::string s) {
  if (s.empty()) return std::nullopt;
  return s;
}

const std::string kSaleNotStored =
    "The sale was not saved: storage is full or unavailable. The cart is kept; free some "
    "space (for example by deleting old backups) and try again.";
const std::string kBookingNotStored =
    "The booking was not saved: storage is full or unavailable. The cart is kept.";
const std::string kStockNotStored =
    "The sale is saved, but the stock could not be updated: storage is full or unavailable.";

}  // namespace

const char* toString(CheckoutEvent event) {
  switch (event) {
    case CheckoutEvent::Ignored: return "ignored";
    case CheckoutEvent::NeedsCustomer: return "needs-customer";
    case CheckoutEvent::Refused: return "refused";
    case CheckoutEvent::SaleRecorded: return "sale-recorded";
    case CheckoutEvent::SaleUpdated: return "sale-updated";
    case CheckoutEvent::BookingSaved: return "booking-saved";
    case CheckoutEvent::BookingLoaded: return "booking-loaded";
    case CheckoutEvent::SaleLoaded: return "sale-loaded";
    case CheckoutEvent::Cleared: return "cleared";
  }
  return "ignored";
}

json::object toJson(const CheckoutOutcome& outcome) {
  json::object o;
  // ok is false only for Refused, so an ignored checkout or one that needs customer details still
  // reports true; callers have to read event to tell them apart. An empty reason or warning is
  // left out, while an absent sale or booking is written as null.
  o["ok"] = outcome.ok();
  o["event"] = toString(outcome.event);
  o["cart"] = toJson(outcome.cart);
  o["message"] = outcome.message;
  o["openCustomerSection"] = outcome.openCustomerSection;
  if (!outcome.reason.empty()) o["reason"] = outcome.reason;
  if (!outcome.warning.empty()) o["warning"] = outcome.warning;
  o["sale"] = outcome.sale ? json::value(toJson(*outcome.sale)) : nullptr;
  o["booking"] = outcome.booking ? json::value(toJson(*outcome.booking)) : nullptr;
  return o;
}

CartState Checkout::emptyCart() {
  CartState cart;
  // The new token is what lets the next cart be recorded after the previous one's token has been
  // remembered.
  cart.token = pos_.newId();
  return cart;
}

bool Checkout::alreadyRecorded(const std::string& token) const {
  // An empty token never matches. completeSale remembers whatever token the cart had, so without
  // this test one recorded cart with no token would block every later cart without one.
  return !token.empty() &&
         std::find(recordedTokens_.begin(), recordedTokens_.end(), token) != recordedTokens_.end();
}

std::string Checkout::localNowText() {
  auto& clock = pos_.services().clock;
  const auto local = clock.toLocal(clock.nowMillis());
  return localDateText(local) + ", " + localTimeText(local);
}

// Posts the sale's vouchers in a batch of its own and never fails the sale. A posting that is
// refused or throws is only logged, and its batch is left uncommitted. A posting that could not be
// stored becomes a warning on the outcome, for the cashier to see.
void Checkout::postToBook(const PosTransaction& sale, bool firstPosting, CheckoutOutcome& outcome) {
  storage::WriteBatch batch(pos_.records());
  std::string failure;
  bool notStored = false;
  try {
    (void)accounting_.seedDefaultsIfNeeded();
    const accounting::Result posted =
        accounting::postPOSTransaction(accounting_, sale, firstPosting);
    if (!posted.ok) {
      failure = posted.reason;
      notStored = posted.reason == accounting::POSTING_NOT_STORED;
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty() && !notStored) {
    // The posting itself failed: logged, the sale stands. Nothing of it is written.
    pos_.services().log.write(platform::LogLevel::Error, "Accounting auto-post failed: " + failure);
    return;
  }
  // When the posting already reported that it was not stored, the commit is not tried at all;
  // otherwise a failed commit gives the same warning.
  if (notStored || !batch.commit().ok) {
    outcome.warning = std::string(accounting::POSTING_NOT_STORED);
  }
}

void Checkout::writeSale(PosTransaction& sale, const CartState& cart, const SaleStamp& stamp) {
  // An edited sale keeps its date and time, and its number too unless a manual one is given; only
  // edited_at records the change. A new sale gets all three here.
  if (cart.editingSale) {
    if (!stamp.manualNumber.empty()) sale.invoice_number = stamp.manualNumber;
    sale.edited_at = platform::isoTimestamp(stamp.moment);
    pos_.replaceTransaction(sale.id, sale);
  } else {
    // Billing a booking removes it in the same batch that adds the sale, so the two are stored or
    // dropped together.
    if (cart.loadedBookingId) pos_.deleteBooking(*cart.loadedBookingId);
    // A number is drawn from the series only when no manual one was typed.
    sale.invoice_number =
        stamp.manualNumber.empty() ? pos_.generateInvoiceNumber() : stamp.manualNumber;
    sale.date = stamp.date;
    sale.time = stamp.time;
    // The record handed back by addTransaction replaces the local one, so the posting and the
    // outcome work with the sale as the store returned it.
    sale = pos_.addTransaction(std::move(sale));
  }
}

void Checkout::writeStock(const CartState& cart) {
  // An edit first puts back what the old version took, then deducts the new lines in full. With 10
  // on hand after a sale of 3, an edit to 5 goes to 13 and then 8. An item dropped from the sale
  // gets its stock back because the loop runs over the old lines.
  if (cart.editingSale) {
    for (const SaleLine& old : cart.editingSale->items) {
      (void)pos_.adjustProductStock(old.id, old.quantity);
    }
  }
  std::vector<StockChange> changes;
  changes.reserve(cart.lines.size());
  for (const SaleLine& line : cart.lines) changes.push_back({line.id, line.quantity});
  pos_.deductStock(changes);
}

void Checkout::writeCustomer(const CartState& cart, const PosTransaction& sale) {
  // A sale with neither name nor phone leaves the customer list alone. The extra details come from
  // the sale, not from the cart, so they follow the GST rules applied in trimmedCustomer.
  if (!trimmed(cart.customer.name).empty() || !trimmed(cart.customer.phone).empty()) {
    pos_.upsertCustomer(cart.customer.name, cart.customer.phone, cart.customer.address,
                        sale.customer.extra);
  }
}

std::optional<PosTransaction> Checkout::storeWholeSale(PosTransaction sale, const CartState& cart,
                                                       const SaleStamp& stamp) {
  // The sale is taken by value: if this attempt fails, the caller's copy has no number, date or
  // time from it, and the fallback starts from the same record. Each return before the commit
  // abandons all the writes made so far, including the drawn invoice number.
  storage::WriteBatch batch(pos_.records());
  try {
    writeSale(sale, cart, stamp);
    writeStock(cart);
    (void)accounting_.seedDefaultsIfNeeded();
    // A refused posting gives up the whole batch here, although it would not stop the sale in the
    // fallback. That way the sale can still be stored while postToBook logs the reason.
    if (!accounting::postPOSTransaction(accounting_, sale, /*firstPosting=*/!cart.editingSale).ok) {
      return std::nullopt;
    }
    writeCustomer(cart, sale);
  } catch (const platform::StorageReadError&) {
    throw;  // the operation fails as a whole
  } catch (const std::exception&) {
    return std::nullopt;  // the steps below meet it again and handle it on their own
  }
  if (!batch.commit().ok) return std::nullopt;
  return sale;
}

bool Checkout::storeSaleStepByStep(PosTransaction& sale, const CartState& cart,
                                   const SaleStamp& stamp, CheckoutOutcome& outcome) {
  // The sale, its number and the removal of the booking it bills are stored together or not
  // at all (a booking left standing beside its sale would be billed twice); if they cannot
  // be stored nothing of them is, and the cashier is told. The list of sales goes last.
  {
    // The braces end each batch before the next one starts, so a later step that fails cannot take
    // the stored sale with it.
    storage::WriteBatch batch(pos_.records());
    writeSale(sale, cart, stamp);
    if (!batch.commit().ok) return false;
  }
  {
    storage::WriteBatch batch(pos_.records());
    writeStock(cart);
    if (!batch.commit().ok) outcome.warning = kStockNotStored;
  }
  // postToBook assigns the warning rather than adding to it, so it gets an outcome of its own. Its
  // text is then joined to a stock warning that may already be there, with a space between them.
  CheckoutOutcome posting;
  postToBook(sale, /*firstPosting=*/!cart.editingSale, posting);
  if (!posting.warning.empty()) {
    outcome.warning += (outcome.warning.empty() ? "" : " ") + posting.warning;
  }
  {
    storage::WriteBatch batch(pos_.records());
    writeCustomer(cart, sale);
    (void)batch.commit();  // failures are logged by the record store
  }
  return true;
}

CheckoutOutcome Checkout::completeSale(CartState cart) {
  CheckoutOutcome outcome;
  // A busy or empty cart, or one already recorded, comes back untouched with the default event,
  // Ignored.
  if (cart.busy || cart.lines.empty() || alreadyRecorded(cart.token)) {
    outcome.cart = std::move(cart);
    return outcome;  // Ignored
  }
  const AppSettings app = pos_.getAppSettings();
  // Name and phone are required at checkout only while this setting is on; saving a booking always
  // requires them.
  if (app.show_customer_details) {
    outcome.message = missingCustomerMessage(cart.customer, ".");
    if (!outcome.message.empty()) {
      outcome.event = CheckoutEvent::NeedsCustomer;
      outcome.openCustomerSection = true;
      outcome.cart = std::move(cart);
      return outcome;
    }
  }

  const TaxSettings tax = pos_.getTaxSettings();
  // This check does not depend on the customer details setting: a malformed buyer GSTIN stops the
  // sale whenever the GST split is on.
  outcome.message = buyerGstinMessage(cart.customer, tax);
  if (!outcome.message.empty()) {
    outcome.event = CheckoutEvent::NeedsCustomer;
    outcome.openCustomerSection = true;
    outcome.cart = std::move(cart);
    return outcome;
  }

  auto& clock = pos_.services().clock;
  // The clock is read once, so the sale's date, its time and an edit's timestamp all describe the
  // same moment, even around midnight.
  const int64_t moment = clock.nowMillis();
  const auto local = clock.toLocal(moment);
  const BillTotals bill = computeBill(cart.lines, &tax, cart.discountValue, cart.discountMode);
  const RecordedPayment payment = recordedPayment(cart.payLater, cart.receivedText, bill.total);
  const InvoiceConfig invoiceConfig = pos_.getInvoiceConfig();
  // With manual numbers switched off, any text in the field is ignored: a new sale takes the next
  // number of the series and an edited one keeps its own.
  const std::string manualNumber =
      invoiceConfig.allow_manual ? trimmed(cart.manualInvoiceNumber) : std::string();

  // The sale's fields from the cart and the bill; left-out optional fields are dropped on edit.
  PosTransaction sale = cart.editingSale ? *cart.editingSale : PosTransaction{};
  // An edit starts from the sale as it was loaded, so members not assigned below, such as its id,
  // carry over. Optional fields are assigned even when empty, because skipping them would leave
  // the old values in place.
  sale.items = cart.lines;
  sale.subtotal = bill.subtotal;
  sale.tax_enabled = tax.enabled;
  sale.tax_rate = tax.enabled ? tax.rate : 0;
  sale.tax_amount = bill.tax;
  sale.total = bill.total;
  sale.received = payment.received;
  sale.balance = payment.balance;
  sale.total_qty = bill.totalQuantity;
  sale.discount_amount = bill.discount > 0 ? std::optional<double>(bill.discount) : std::nullopt;
  // A reason is kept only beside a discount above zero; one typed without a discount is dropped.
  sale.discount_reason =
      bill.discount > 0 ? unlessEmpty(trimmed(cart.discountReason)) : std::nullopt;
  sale.delivery_date = unlessEmpty(cart.deliveryDate);
  // "Pay Later" takes the place of the chosen mode, so the Cash or UPI choice is not kept on such
  // a sale.
  sale.payment_mode = cart.payLater ? "Pay Later" : cart.paymentMode;
  sale.pay_later = cart.payLater;
  sale.notes = unlessEmpty(trimmed(cart.narration));
  sale.customer = trimmedCustomer(cart.customer, tax);
  sale.currency = app.currency.empty() ? "INR" : app.currency;
  sale.currency_symbol = app.currency_symbol.empty() ? "₹" : app.currency_symbol;

  const bool editing = cart.editingSale.has_value();
  const SaleStamp stamp{moment, localDateText(local), localTimeText(local), manualNumber};
  // The first attempt works on a copy, and only its success replaces the local sale. Refusal needs
  // both ways to fail, and then the cart goes back with its token unchanged, so the cashier can
  // try again.
  if (std::optional<PosTransaction> stored = storeWholeSale(sale, cart, stamp)) {
    sale = std::move(*stored);
  } else if (!storeSaleStepByStep(sale, cart, stamp, outcome)) {
    outcome.event = CheckoutEvent::Refused;
    outcome.reason = kSaleNotStored;
    outcome.cart = std::move(cart);
    return outcome;
  }

  // The token is remembered only after the sale is stored; doing it earlier would make a retry of
  // a refused cart look like a repeat.
  recordedTokens_.push_back(cart.token);
  if (recordedTokens_.size() > kRememberedCarts) recordedTokens_.pop_front();
  outcome.event = editing ? CheckoutEvent::SaleUpdated : CheckoutEvent::SaleRecorded;
  outcome.sale = std::move(sale);
  outcome.cart = emptyCart();
  return outcome;
}

BookingDialogPreset Checkout::bookingDialogPreset(const CartState& cart,
                                                  const std::string& localText) {
  BookingDialogPreset preset;
  // With no lines, or with a sale being edited, the dialog stays closed and no message is given.
  if (cart.lines.empty() || cart.editingSale) return preset;
  preset.message = missingCustomerMessage(cart.customer, " to save a booking.");
  if (!preset.message.empty()) return preset;
  preset.open = true;
  const auto loaded = cart.loadedBookingId ? pos_.findBooking(*cart.loadedBookingId) : std::nullopt;
  // The name comes from the loaded booking first, then the customer, then "Booking " with the
  // local date and time. A booking deleted meanwhile is not found, so the later choices apply.
  if (loaded && !loaded->name.empty()) preset.name = loaded->name;
  else if (!trimmed(cart.customer.name).empty()) preset.name = cart.customer.name;
  else preset.name = "Booking " + (localText.empty() ? localNowText() : localText);
  preset.notes = loaded ? loaded->notes : "";
  return preset;
}

CheckoutOutcome Checkout::saveCartAsBooking(CartState cart, std::string_view dialogName,
                                            std::string_view dialogNotes,
                                            const std::string& localText) {
  CheckoutOutcome outcome;
  if (cart.lines.empty() || cart.editingSale) {
    outcome.cart = std::move(cart);
    return outcome;  // Ignored
  }
  if (!missingCustomerMessage(cart.customer, "").empty()) {
    outcome.event = CheckoutEvent::NeedsCustomer;
    outcome.message = "Phone and name are required.";
    outcome.openCustomerSection = true;
    outcome.cart = std::move(cart);
    return outcome;
  }
  const TaxSettings tax = pos_.getTaxSettings();
  const BillTotals bill = computeBill(cart.lines, &tax, cart.discountValue, cart.discountMode);

  Booking fields;
  const std::string name = trimmed(dialogName);
  // A blank dialog name does not stop the save; the booking is named after the current time, or
  // after the page's own text for it.
  fields.name = name.empty() ? "Booking " + (localText.empty() ? localNowText() : localText) : name;
  fields.items = cart.lines;
  fields.customer = trimmedCustomer(cart.customer, tax);
  fields.payment_mode = cart.payLater ? "Pay Later" : cart.paymentMode;
  // Text that cannot be read as a number counts as 0 received, and loadBookingIntoCart shows 0 as
  // an empty field.
  fields.received = readDecimal(cart.receivedText).value_or(0);
  if (bill.discount > 0) {
    fields.discount_amount = bill.discount;
    fields.discount_reason = unlessEmpty(trimmed(cart.discountReason));
  }
  fields.delivery_date = unlessEmpty(cart.deliveryDate);
  const std::string notes = trimmed(dialogNotes);
  // Notes from the dialog win; the cart's narration is used only when they are blank.
  fields.notes = notes.empty() ? trimmed(cart.narration) : notes;

  storage::WriteBatch batch(pos_.records());
  // A loaded booking that still exists is updated in place under its old number. If it was deleted
  // meanwhile, the cart is saved as a new booking instead of failing.
  const auto loaded = cart.loadedBookingId ? pos_.findBooking(*cart.loadedBookingId) : std::nullopt;
  Booking saved;
  if (loaded) {
    fields.booking_number = loaded->booking_number;
    json::object partial = toJson(fields);
    // These members belong to the stored booking; the fresh record's values for them must not be
    // merged over it.
    for (const char* member : {"id", "created_at", "updated_at"}) partial.erase(member);
    // Members this save leaves out (a removed discount) must not survive from before.
    pos_.updateBooking(loaded->id, partial, {"discount_amount", "discount_reason", "delivery_date"});
    saved = pos_.findBooking(loaded->id).value_or(*loaded);
  } else {
    saved = pos_.addBooking(std::move(fields));
  }
  if (!batch.commit().ok) {
    outcome.event = CheckoutEvent::Refused;
    outcome.reason = kBookingNotStored;
    outcome.cart = std::move(cart);
    return outcome;
  }
  // Ties the cart to the stored booking: saving again updates it rather than adding a second one,
  // and billing the cart deletes it.
  cart.loadedBookingId = saved.id;
  outcome.event = CheckoutEvent::BookingSaved;
  outcome.booking = std::move(saved);
  outcome.cart = std::move(cart);
  return outcome;
}

CheckoutOutcome Checkout::loadBookingIntoCart(CartState cart, std::string_view bookingId) {
  CheckoutOutcome outcome;
  const auto booking = pos_.findBooking(bookingId);
  if (!booking) {
    outcome.cart = std::move(cart);
    return outcome;  // Ignored: it was deleted meanwhile
  }
  // Whatever the cart held is overwritten, but its token stays, since loading records nothing.
  cart.lines = booking->items;
  cart.customer = booking->customer;
  cart.receivedText = booking->received > 0 ? numberText(booking->received) : "";
  cart.payLater = booking->payment_mode == "Pay Later";
  // "Pay Later" is a flag in the cart and not a payment mode, so the mode falls back to Cash,
  // ready in case the flag is switched off.
  cart.paymentMode = cart.payLater ? "Cash" : booking->payment_mode;
  cart.narration = booking->notes;
  cart.discountValue = booking->discount_amount ? numberText(*booking->discount_amount) : "";
  // Only the discount's amount is stored, so it comes back as a flat value even if it was typed as
  // a percentage. It no longer follows the lines when they change.
  cart.discountMode = "flat";
  cart.discountReason = booking->discount_reason.value_or("");
  cart.deliveryDate = booking->delivery_date.value_or("");
  cart.loadedBookingId = booking->id;
  // The number of a sale edited before belongs to that sale; kept, the booking's sale would
  // be recorded under it a second time.
  cart.editingSale.reset();
  cart.manualInvoiceNumber.clear();
  outcome.event = CheckoutEvent::BookingLoaded;
  outcome.openCustomerSection = !booking->customer.name.empty() ||
                                !booking->customer.phone.empty() ||
                                !booking->customer.address.empty();
  outcome.booking = *booking;
  outcome.cart = std::move(cart);
  return outcome;
}

CheckoutOutcome Checkout::loadSaleForEdit(CartState cart, std::string_view saleId) {
  CheckoutOutcome outcome;
  std::optional<PosTransaction> sale = pos_.findTransaction(saleId);
  if (!sale) {
    outcome.cart = std::move(cart);
    return outcome;  // Ignored
  }
  // Its credit notes stand on its lines as sold: an edit would take their ground away.
  if (!Returns(pos_, accounting_).creditNotesFor(saleId).empty()) {
    outcome.event = CheckoutEvent::Refused;
    outcome.reason = "Goods were returned against this sale, so it can no longer be edited.";
    outcome.cart = std::move(cart);
    return outcome;
  }
  cart.lines = sale->items;
  cart.customer = sale->customer;
  cart.payLater = sale->pay_later || sale->payment_mode == "Pay Later";
  // A pay-later sale opens with the received field empty, whatever amount is stored on it.
  cart.receivedText = !cart.payLater && sale->received > 0 ? numberText(sale->received) : "";
  cart.paymentMode = cart.payLater ? "Cash" : sale->payment_mode;
  cart.narration = sale->notes.value_or("");
  cart.discountValue = sale->discount_amount ? numberText(*sale->discount_amount) : "";
  cart.discountMode = "flat";
  cart.discountReason = sale->discount_reason.value_or("");
  cart.deliveryDate = sale->delivery_date.value_or("");
  // Shown in the manual number field, so saving without touching it keeps the number.
  cart.manualInvoiceNumber = sale->invoice_number;
  // This copy is both the base that completeSale builds the edited sale on and the record of the
  // old quantities that writeStock puts back. It has to be taken before the sale is moved into the
  // outcome.
  cart.editingSale = sale;
  cart.loadedBookingId.reset();
  outcome.event = CheckoutEvent::SaleLoaded;
  outcome.openCustomerSection = true;
  outcome.sale = std::move(sale);
  outcome.cart = std::move(cart);
  return outcome;
}

// The cart passed in is ignored and nothing stored is touched: a loaded booking or a sale under
// edit stays as it was.
CheckoutOutcome Checkout::clearCart(CartState) {
  CheckoutOutcome outcome;
  outcome.event = CheckoutEvent::Cleared;
  outcome.cart = emptyCart();
  return outcome;
}

}  // namespace qv::pos
