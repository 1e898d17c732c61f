// Facade operations of the point of sale: settings, catalogue, customers, sales and
// bookings, numbering, the bill, and the cart rules. Arguments and results are JSON;
// lists come back exactly as stored.
#include <cmath>

#include "core/platform/calendar.h"
#include "core/pos/bill.h"
#include "core/pos/cart.h"
#include "core/pos/checkout.h"
#include "core/pos/gst.h"
#include "core/pos/numbering.h"
#include "core/pos/pos_json.h"
#include "core/pos/store.h"
#include "core/wasm/arguments.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {
namespace json = boost::json;

// Built on the first call and kept for the life of the program, so the operations below share one
// store over recordStore().
pos::PosStore& posStore() {
  static pos::PosStore store(recordStore());
  return store;
}

// A value that numberOf cannot read counts as 0, so callers cannot tell a missing number from a
// typed zero. Where that matters, as in amountInWords, numberOf is called directly with another
// fallback.
double numberArg(const json::value& args, const char* name) {
  return pos::numberOf(&arg(args, name)).value_or(0);
}

// The checkout is built from the same posStore() the other operations use, so sales made through
// it and the catalogue calls work on one store. `book` is declared first because the checkout is
// constructed from it; statics are destroyed in reverse order, so the book also outlives the
// checkout. Inside the function the static hides the function's own name, and the return gives the
// object.
pos::Checkout& checkout() {
  static accounting::AccountingStore book(recordStore());
  static pos::Checkout checkout(posStore(), book);
  return checkout;
}

// The answer of operations that have nothing to report. It means the store call returned without
// throwing, not that a record with the given id was found.
json::object done() { return {{"ok", true}}; }

// Keeps the order of the given lines and turns each into a SaleLine; an empty array gives an empty
// bill or cart, not an error here.
std::vector<pos::SaleLine> linesArg(const json::value& args) {
  std::vector<pos::SaleLine> lines;
  for (const auto& line : arrayArg(args, "lines")) lines.push_back(pos::saleLineFromJson(line));
  return lines;
}

// The cart travels with each call: the caller sends its current cart and takes the new one from
// the answer, so the cart rules keep no cart between calls here.
pos::CartState cartArg(const json::value& args) { return pos::cartFromJson(arg(args, "cart")); }

// A cart rule's result with the bill of the new cart under the stored tax settings.
json::object withBill(json::object result, const pos::CartState& cart) {
  // Read again on every call, so a change saved through saveTaxSettings shows in the bill of the
  // next cart operation.
  const pos::TaxSettings tax = posStore().getTaxSettings();
  // The bill is computed from the `cart` passed in, not from what `result` holds, so callers must
  // pass the same cart they put in the result. The tax pointer is never null here, unlike in
  // computeBill below.
  result["bill"] = pos::toJson(pos::computeBill(cart.lines, &tax, cart.discountValue, cart.discountMode));
  return result;
}

// Uses r.cart, the cart after the rule, for both the answer and the bill, so the two cannot
// disagree. Billing the cart from the arguments would show the totals from before the change.
json::object cartRule(const pos::CartRuleResult& r) { return withBill(pos::toJson(r), r.cart); }

json::object outcome(const pos::CheckoutOutcome& o) { return withBill(pos::toJson(o), o.cart); }

}  // namespace

// ---- settings ----
QV_OPERATION(getAppSettings) { return posStore().getAppSettingsJson(); }
// Answers with the settings the store returns from saving, not an echo of the argument, so a
// caller should take over the answer as the current settings. The other three save operations of
// this section do the same.
QV_OPERATION(saveAppSettings) {
  return pos::toJson(posStore().saveAppSettings(objectArg(args, "settings")));
}
QV_OPERATION(getReceiptConfig) { return posStore().getReceiptConfigJson(); }
QV_OPERATION(saveReceiptConfig) {
  return pos::toJson(posStore().saveReceiptConfig(objectArg(args, "config")));
}
QV_OPERATION(getInvoiceConfig) { return posStore().getInvoiceConfigJson(); }
QV_OPERATION(saveInvoiceConfig) {
  return pos::toJson(posStore().saveInvoiceConfig(objectArg(args, "config")));
}
QV_OPERATION(getTaxSettings) { return posStore().getTaxSettingsJson(); }
QV_OPERATION(saveTaxSettings) {
  return pos::toJson(posStore().saveTaxSettings(objectArg(args, "settings")));
}
// {gstin} → {place}: "29-Karnataka" for a well-formed GSTIN, null otherwise.
QV_OPERATION(gstinPlace) {
  const auto state = pos::gst::gstinState(textArg(args, "gstin"));
  return json::object{{"place", state ? json::value(pos::gst::placeText(*state)) : json::value(nullptr)}};
}
// The states a buyer can be in, for the counter's GST fields: [{code, name}].
QV_OPERATION(gstStates) {
  json::array out;
  for (const pos::gst::State& s : pos::gst::states()) {
    out.push_back(json::object{{"code", s.code}, {"name", s.name}});
  }
  return out;
}
// The four defaults the screens show before the stored records are read.
QV_OPERATION(getPosDefaults) {
  // The stored settings are not asked for here, so the answer does not show what the shop has
  // saved.
  return json::object{{"appSettings", posStore().defaultAppSettings()},
                      {"receiptConfig", pos::defaultReceiptConfigJson()},
                      {"invoiceConfig", pos::defaultInvoiceConfigJson()},
                      {"taxSettings", pos::defaultTaxSettingsJson()}};
}

// ---- catalogue ----
QV_OPERATION(getProducts) { return posStore().listJson(pos::keys::kProducts); }
QV_OPERATION(saveProducts) {
  posStore().saveProducts(arrayArg(args, "products"));
  return done();
}
// Answers with the product as the store returns it, which the caller should use in place of what
// it sent.
QV_OPERATION(addProduct) { return pos::toJson(posStore().addProduct(objectArg(args, "product"))); }
QV_OPERATION(updateProduct) {
  posStore().updateProduct(textArg(args, "id"), objectArg(args, "changes"));
  return done();
}
QV_OPERATION(deleteProduct) {
  posStore().deleteProduct(textArg(args, "id"));
  return done();
}
QV_OPERATION(adjustProductStock) {
  // The quantity goes to the store as given, sign included; an unreadable one becomes 0. The store
  // hands back no product in some cases, and the answer is then null instead of an object.
  const auto product = posStore().adjustProductStock(textArg(args, "id"), numberArg(args, "quantity"));
  return product ? json::value(pos::toJson(*product)) : json::value(nullptr);
}
QV_OPERATION(deductStock) {
  // All lines are read before the store is called, and it gets them in one call, so a line that
  // fails to read stops the operation before any stock is touched.
  std::vector<pos::StockChange> changes;
  for (const auto& line : arrayArg(args, "lines")) {
    changes.push_back({textArg(line, "id"), numberArg(line, "quantity")});
  }
  posStore().deductStock(changes);
  return done();
}
QV_OPERATION(getServices) { return posStore().listJson(pos::keys::kServices); }
QV_OPERATION(saveServices) {
  posStore().saveServices(arrayArg(args, "services"));
  return done();
}
QV_OPERATION(addService) { return pos::toJson(posStore().addService(objectArg(args, "service"))); }
QV_OPERATION(updateService) {
  posStore().updateService(textArg(args, "id"), objectArg(args, "changes"));
  return done();
}
QV_OPERATION(deleteService) {
  posStore().deleteService(textArg(args, "id"));
  return done();
}

// ---- sales, bookings, customers ----
QV_OPERATION(getTransactions) { return posStore().listJson(pos::keys::kTransactions); }
QV_OPERATION(transactionCount) { return posStore().transactionCount(); }
QV_OPERATION(getBookings) { return posStore().listJson(pos::keys::kBookings); }
QV_OPERATION(updateBooking) {
  posStore().updateBooking(textArg(args, "id"), objectArg(args, "changes"));
  return done();
}
QV_OPERATION(deleteBooking) {
  posStore().deleteBooking(textArg(args, "id"));
  return done();
}
QV_OPERATION(getCustomers) { return posStore().listJson(pos::keys::kCustomers); }
QV_OPERATION(upsertCustomer) {
  posStore().upsertCustomer(textArg(args, "name"), textArg(args, "phone"), textArg(args, "address"));
  return done();
}

// ---- numbering ----
// {template, serial} → the template expanded with the current local date.
QV_OPERATION(formatInvoiceNumber) {
  auto& clock = services().clock;
  // The cast drops a fraction, so 12.9 becomes serial 12, and a missing serial becomes 0.
  const auto serial = static_cast<int64_t>(numberArg(args, "serial"));
  return json::object{{"text", pos::formatInvoiceNumber(textArg(args, "template"), serial,
                                                        clock.toLocal(clock.nowMillis()))}};
}
QV_OPERATION(generateInvoiceNumber) {
  return json::object{{"text", posStore().generateInvoiceNumber()}};
}
// {config?} → the number the next sale would take now; stores nothing.
QV_OPERATION(peekNextInvoiceNumber) {
  const json::value& given = arg(args, "config");
  // Stays empty unless `config` is an object, which lets the settings screen preview a numbering
  // it has not saved. With no config the store is given nothing and decides itself.
  std::optional<pos::InvoiceConfig> config;
  if (given.is_object()) config = pos::invoiceConfigFromJson(given);
  return json::object{{"text", posStore().peekNextInvoiceNumber(config)}};
}
QV_OPERATION(generateBookingNumber) {
  return json::object{{"text", posStore().generateBookingNumber()}};
}

// ---- bill ----
// {lines, discountValue, discountMode, tax?}: tax absent → the stored tax settings;
// tax null → not loaded (zero amounts).
QV_OPERATION(computeBill) {
  const json::value& taxArg = arg(args, "tax");
  std::optional<pos::TaxSettings> tax;
  // Presence is tested on the object itself, since is_object() is false for both an absent and a
  // null `tax`. Absent reads the stored settings, an object such as {} is parsed as settings, and
  // null or any other type leaves `tax` empty, which reaches computeBill as a null pointer.
  const json::object* o = args.if_object();
  if (o == nullptr || !o->contains("tax")) tax = posStore().getTaxSettings();
  else if (taxArg.is_object()) tax = pos::taxSettingsFromJson(taxArg);
  return pos::toJson(pos::computeBill(linesArg(args), tax ? &*tax : nullptr,
                                      textArg(args, "discountValue"), textArg(args, "discountMode")));
}
QV_OPERATION(changeDue) {
  // The received amount is passed on as typed text and interpreted by pos::changeDue; the total is
  // a number, 0 when it cannot be read.
  return json::object{
      {"amount", pos::jsonNumber(pos::changeDue(textArg(args, "receivedText"), numberArg(args, "total")))}};
}
QV_OPERATION(amountInWords) {
  const json::value& word = arg(args, "currencyWord");
  // NaN instead of numberArg's 0 keeps an unreadable amount apart from a real zero, which has
  // words of its own.
  const double amount = pos::numberOf(&arg(args, "amount")).value_or(std::nan(""));
  // Without a text `currencyWord` the one-argument form is called, so the default word is chosen
  // in pos and not here.
  return json::object{{"text", word.is_string() ? pos::amountInWords(amount, word.get_string())
                                                : pos::amountInWords(amount)}};
}
QV_OPERATION(currencyWord) {
  return json::object{{"text", pos::currencyWord(textArg(args, "currency"))}};
}

// ---- cart rules ----
QV_OPERATION(cartAddByClick) {
  return cartRule(pos::addByClick(cartArg(args), arg(args, "item"), textArg(args, "kind")));
}
QV_OPERATION(cartAddWithQuantity) {
  // The quantity stays text as typed, as do the price and quantity in the two operations below, so
  // reading and refusing odd input is left to the cart rules.
  return cartRule(pos::addWithQuantity(cartArg(args), arg(args, "item"), textArg(args, "kind"),
                                       textArg(args, "quantity")));
}
QV_OPERATION(cartSetPrice) {
  return cartRule(pos::setLinePrice(cartArg(args), textArg(args, "id"), textArg(args, "price")));
}
QV_OPERATION(cartSetQuantity) {
  return cartRule(pos::setLineQuantity(cartArg(args), textArg(args, "id"), textArg(args, "quantity")));
}
QV_OPERATION(cartIncrement) { return cartRule(pos::incrementLine(cartArg(args), textArg(args, "id"))); }
QV_OPERATION(cartDecrement) { return cartRule(pos::decrementLine(cartArg(args), textArg(args, "id"))); }
QV_OPERATION(cartRemove) { return cartRule(pos::removeLine(cartArg(args), textArg(args, "id"))); }
// {item, inCart} → the stock badge state of a catalogue item.
QV_OPERATION(stockState) {
  // `inCart` is what the cart already holds of the item; absent counts as 0.
  return pos::toJson(pos::stockState(pos::productFromJson(arg(args, "item")), numberArg(args, "inCart")));
}
QV_OPERATION(phoneDigits) { return json::object{{"text", pos::phoneDigits(textArg(args, "text"))}}; }

// ---- checkout: each takes {cart, ...} and answers the outcome with the new cart's bill ----
QV_OPERATION(emptyCart) {
  // Reads no argument, unlike the others of this section. The checkout returns a bare cart here
  // and not an outcome, so the `cart` key is put in by hand to give the same shape.
  const pos::CartState cart = checkout().emptyCart();
  return withBill(json::object{{"cart", pos::toJson(cart)}}, cart);
}
QV_OPERATION(completeSale) { return outcome(checkout().completeSale(cartArg(args))); }
// {cart, localText?} → whether the booking dialog opens, with its preset name and notes.
QV_OPERATION(bookingDialogPreset) {
  // Answers without a bill, because the result is a dialog preset and carries no new cart.
  const pos::BookingDialogPreset p = checkout().bookingDialogPreset(cartArg(args), textArg(args, "localText"));
  return json::object{{"open", p.open}, {"message", p.message}, {"name", p.name}, {"notes", p.notes}};
}
QV_OPERATION(saveCartAsBooking) {
  return outcome(checkout().saveCartAsBooking(cartArg(args), textArg(args, "name"),
                                              textArg(args, "notes"), textArg(args, "localText")));
}
QV_OPERATION(loadBookingIntoCart) {
  return outcome(checkout().loadBookingIntoCart(cartArg(args), textArg(args, "bookingId")));
}
QV_OPERATION(loadSaleForEdit) {
  return outcome(checkout().loadSaleForEdit(cartArg(args), textArg(args, "saleId")));
}
// Takes the current cart and answers a full outcome, where emptyCart just supplies a fresh cart.
QV_OPERATION(clearCart) { return outcome(checkout().clearCart(cartArg(args))); }

}  // namespace qv::wasm
