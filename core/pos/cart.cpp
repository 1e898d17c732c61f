/*
 * The rules for changing a cart, plus its conversion to and from JSON. Each rule takes the cart by
 * value, edits that copy and returns it with a CartChange and, for a refusal, an alert text, so
 * the caller has to keep the returned cart. Typed numbers go through readDecimal, and text without
 * a number leaves the cart as it was. Stored quantities are rounded with roundQuantity and typed
 * prices with roundMoney.
 */
#include "core/pos/cart.h"

#include <algorithm>
#include <cctype>

#include "core/platform/json_text.h"
#include "core/pos/bill.h"
#include "core/pos/rounding.h"

namespace qv::pos {
namespace json = boost::json;

namespace {

// A value of another type counts as absent, so malformed input yields the fallback and no
// exception.
std::string textOf(const json::object& o, json::string_view key, std::string fallback = {}) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : fallback;
}

// The pointer leads into cart.lines, so a push_back or erase can invalidate it; the rules finish
// writing through it before they move the cart into the result.
SaleLine* findLine(CartState& cart, std::string_view id) {
  for (auto& line : cart.lines) {
    if (line.id == id) return &line;
  }
  return nullptr;
}

CartRuleResult result(CartState cart, CartChange change, std::string alert = {}) {
  return CartRuleResult{std::move(cart), change, std::move(alert)};
}

SaleLine newLine(const json::value& item, std::string_view kind, double quantity) {
  SaleLine line = saleLineFromJson(item);
  line.quantity = quantity;
  line.kind = std::string(kind);
  // Fixes the cost as it stands when the line is added; a tracked item with no cost price gets 0.
  // Untracked items keep what saleLineFromJson read.
  if (line.tracksStock()) line.cost_at_sale = line.cost_price.value_or(0);
  return line;
}

}  // namespace

std::string numberText(double x) { return platform::toJsonText(jsonNumber(x)); }

const char* toString(CartChange change) {
  switch (change) {
    case CartChange::Added: return "added";
    case CartChange::Changed: return "changed";
    case CartChange::Removed: return "removed";
    case CartChange::Refused: return "refused";
    // Leaves the switch for the shared return. With no default label, a compiler can warn when a
    // new CartChange has no case here.
    case CartChange::Unchanged: break;
  }
  return "unchanged";
}

// Accepts partial input: anything but an object gives a default cart, and a missing or mistyped
// text field falls back to empty text or to the default.
CartState cartFromJson(const json::value& v) {
  CartState cart;
  if (!v.is_object()) return cart;
  const json::object& o = v.get_object();
  if (const json::value* lines = o.if_contains("lines"); lines != nullptr && lines->is_array()) {
    for (const auto& line : lines->get_array()) cart.lines.push_back(saleLineFromJson(line));
  }
  if (const json::value* customer = o.if_contains("customer")) {
    cart.customer = customerDetailsFromJson(*customer);
  }
  cart.receivedText = textOf(o, "receivedText");
  // Passes the default already in the cart as fallback, so a missing mode doesn't blank it;
  // discountMode does the same.
  cart.paymentMode = textOf(o, "paymentMode", cart.paymentMode);
  // at() throws on a missing key, so contains() must come first, and the type check must precede
  // get_bool().
  cart.payLater = o.contains("payLater") && o.at("payLater").is_bool() && o.at("payLater").get_bool();
  cart.narration = textOf(o, "narration");
  cart.discountValue = textOf(o, "discountValue");
  cart.discountMode = textOf(o, "discountMode", cart.discountMode);
  cart.discountReason = textOf(o, "discountReason");
  cart.deliveryDate = textOf(o, "deliveryDate");
  cart.manualInvoiceNumber = textOf(o, "manualInvoiceNumber");
  // toJson writes null when no booking is loaded; null is not a string, so the optional stays
  // empty on the way back.
  if (const json::value* id = o.if_contains("loadedBookingId"); id != nullptr && id->is_string()) {
    cart.loadedBookingId = std::string(id->get_string());
  }
  if (const json::value* sale = o.if_contains("editingSale"); sale != nullptr && sale->is_object()) {
    cart.editingSale = transactionFromJson(*sale);
  }
  cart.busy = o.contains("busy") && o.at("busy").is_bool() && o.at("busy").get_bool();
  cart.token = textOf(o, "token");
  return cart;
}

json::object toJson(const CartState& cart) {
  json::array lines;
  lines.reserve(cart.lines.size());
  for (const auto& line : cart.lines) lines.emplace_back(toJson(line));
  json::object o;
  o["lines"] = std::move(lines);
  o["customer"] = toJson(cart.customer);
  o["receivedText"] = cart.receivedText;
  o["paymentMode"] = cart.paymentMode;
  o["payLater"] = cart.payLater;
  o["narration"] = cart.narration;
  o["discountValue"] = cart.discountValue;
  o["discountMode"] = cart.discountMode;
  o["discountReason"] = cart.discountReason;
  o["deliveryDate"] = cart.deliveryDate;
  o["manualInvoiceNumber"] = cart.manualInvoiceNumber;
  // The key is written even without a value, as null, so the object has the same set of keys for
  // any cart.
  o["loadedBookingId"] = cart.loadedBookingId ? json::value(*cart.loadedBookingId) : nullptr;
  o["editingSale"] = cart.editingSale ? json::value(toJson(*cart.editingSale)) : nullptr;
  o["busy"] = cart.busy;
  o["token"] = cart.token;
  return o;
}

double quantityInCart(const CartState& cart, std::string_view id) {
  for (const auto& line : cart.lines) {
    if (line.id == id) return line.quantity;
  }
  return 0;
}

StockState stockState(const Product& item, double inCart) {
  StockState s;
  // Untracked items keep the StockState defaults, whatever the cart holds.
  if (!item.tracksStock()) return s;
  s.tracked = true;
  s.onHand = item.current_qty.value_or(0);
  s.remaining = roundQuantity(s.onHand - inCart);
  s.out = s.remaining <= 0;
  // Low compares the stock on hand, not what remains after the cart. With 5 on hand, a limit of 5
  // and 5 in the cart, the item is both low and out.
  s.low = item.low_stock && s.onHand <= *item.low_stock && s.onHand > 0;
  return s;
}

CartRuleResult addByClick(CartState cart, const json::value& item, std::string_view kind) {
  const Product product = productFromJson(item);
  const double inCart = quantityInCart(cart, product.id);
  // One more unit must fit as a whole: with 2.5 on hand and 2 in the cart, 3 is too many and the
  // click does nothing. Unlike addWithQuantity, this gives no alert.
  if (product.tracksStock() && inCart + 1 > product.current_qty.value_or(0)) {
    return result(std::move(cart), CartChange::Unchanged);
  }
  if (SaleLine* line = findLine(cart, product.id)) {
    // Only the quantity of an existing line changes, so a price set by setLinePrice survives
    // another click.
    line->quantity = roundQuantity(line->quantity + 1);
    return result(std::move(cart), CartChange::Changed);
  }
  cart.lines.push_back(newLine(item, kind, 1));
  return result(std::move(cart), CartChange::Added);
}

CartRuleResult addWithQuantity(CartState cart, const json::value& item, std::string_view kind,
                               std::string_view typedQuantity) {
  const auto typed = readDecimal(typedQuantity);
  if (!typed || !(*typed > 0)) return result(std::move(cart), CartChange::Unchanged);
  const Product product = productFromJson(item);
  const double inCart = quantityInCart(cart, product.id);
  const double onHand = product.current_qty.value_or(0);
  // Counts what the cart already holds: with 5 on hand, 3 in the cart and 4 typed, 7 exceeds 5 and
  // the alert reports 2 left.
  if (product.tracksStock() && inCart + *typed > onHand) {
    return result(std::move(cart), CartChange::Refused,
                  "Only " + numberText(onHand - inCart) + " left in stock.");
  }
  if (SaleLine* line = findLine(cart, product.id)) {
    line->quantity = roundQuantity(line->quantity + *typed);
    return result(std::move(cart), CartChange::Changed);
  }
  cart.lines.push_back(newLine(item, kind, roundQuantity(*typed)));
  return result(std::move(cart), CartChange::Added);
}

CartRuleResult setLinePrice(CartState cart, std::string_view id, std::string_view typedPrice) {
  SaleLine* line = findLine(cart, id);
  const auto typed = readDecimal(typedPrice);
  // A price of 0 is accepted; a negative one or text without a number changes nothing.
  if (line == nullptr || !typed || *typed < 0) return result(std::move(cart), CartChange::Unchanged);
  line->price = roundMoney(*typed);
  line->price_overridden = true;
  return result(std::move(cart), CartChange::Changed);
}

CartRuleResult setLineQuantity(CartState cart, std::string_view id,
                               std::string_view typedQuantity) {
  SaleLine* line = findLine(cart, id);
  const auto typed = readDecimal(typedQuantity);
  if (line == nullptr || !typed) return result(std::move(cart), CartChange::Unchanged);
  // Typing 0 or less takes the line out, while empty or non-numeric text has already returned with
  // the line untouched.
  if (*typed <= 0) return removeLine(std::move(cart), id);
  line->quantity = roundQuantity(*typed);
  return result(std::move(cart), CartChange::Changed);
}

CartRuleResult incrementLine(CartState cart, std::string_view id) {
  SaleLine* line = findLine(cart, id);
  if (line == nullptr) return result(std::move(cart), CartChange::Unchanged);
  const double next = roundQuantity(line->quantity + 1);
  // Checks the stock figure stored in the line itself, as no product is passed in; a missing
  // figure counts as 0 and blocks the step.
  if (line->tracksStock() && next > line->current_qty.value_or(0)) {
    return result(std::move(cart), CartChange::Unchanged);
  }
  line->quantity = next;
  return result(std::move(cart), CartChange::Changed);
}

CartRuleResult decrementLine(CartState cart, std::string_view id) {
  SaleLine* line = findLine(cart, id);
  if (line == nullptr) return result(std::move(cart), CartChange::Unchanged);
  const double next = roundQuantity(line->quantity - 1);
  // No line stays at zero or below: 1.5 drops to 0.5 and remains, but 0.5 would reach -0.5 and is
  // removed.
  if (next <= 0) return removeLine(std::move(cart), id);
  line->quantity = next;
  return result(std::move(cart), CartChange::Changed);
}

CartRuleResult removeLine(CartState cart, std::string_view id) {
  const auto before = cart.lines.size();
  // Erases every line with this id, whereas findLine stops at the first.
  std::erase_if(cart.lines, [&](const SaleLine& line) { return line.id == id; });
  return result(std::move(cart), before == cart.lines.size() ? CartChange::Unchanged
                                                             : CartChange::Removed);
}

std::string phoneDigits(std::string_view typed) {
  std::string digits;
  for (const char c : typed) {
    // Keeps the first ten digits and drops everything else, so "98-76 5" becomes "98765". The cast
    // is needed because isdigit is undefined for negative char values.
    if (std::isdigit(static_cast<unsigned char>(c)) && digits.size() < 10) digits.push_back(c);
  }
  return digits;
}

}  // namespace qv::pos
