// The cart the POS screen holds, and the rules that change it without touching storage:
// adding with a click or a chosen quantity (with the stock limits), the line price and
// quantity editors, "+", "−" and remove. Each rule returns the new cart and what happened;
// the screen only renders it.
#pragma once

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pos/records.h"

namespace qv::pos {

struct CartState {
  std::vector<SaleLine> lines;
  CustomerDetails customer;  // as typed
  std::string receivedText;
  std::string paymentMode = "Cash";  // "Cash" or "UPI"
  bool payLater = false;
  std::string narration;
  std::string discountValue;
  std::string discountMode = "flat";  // "flat" or "pct"
  std::string discountReason;
  std::string deliveryDate;
  std::string manualInvoiceNumber;
  std::optional<std::string> loadedBookingId;
  std::optional<PosTransaction> editingSale;
  bool busy = false;
  // Identifies this cart's content until it is recorded: a second checkout of a cart that
  // was already recorded (a repeated F2 on a stale value) is ignored.
  std::string token;
};

CartState cartFromJson(const boost::json::value& v);
boost::json::object toJson(const CartState& cart);

// What a cart rule did.
enum class CartChange {
  Unchanged,  // nothing happened (a limit, text that is not a number)
  Added,      // a new line
  Changed,    // a line's quantity or price
  Removed,    // a line left the cart
  Refused,    // the quantity dialog's stock alert; `alert` says why
};

struct CartRuleResult {
  CartState cart;
  CartChange change = CartChange::Unchanged;
  std::string alert;  // shown by the page's alert; the dialog stays open
};

const char* toString(CartChange change);

// Quantity of the catalogue item with `id` in the cart (0 when absent).
double quantityInCart(const CartState& cart, std::string_view id);

// The stock state of a catalogue item shown with `inCart` of it in the cart.
struct StockState {
  bool tracked = false;
  double onHand = 0;
  double remaining = 0;
  bool out = false;
  bool low = false;
};
StockState stockState(const Product& item, double inCart);

// `item` is the catalogue record as loaded (a product or a service); `kind` is the
// section it was picked from: "product" or "service".
CartRuleResult addByClick(CartState cart, const boost::json::value& item, std::string_view kind);
CartRuleResult addWithQuantity(CartState cart, const boost::json::value& item,
                               std::string_view kind, std::string_view typedQuantity);
CartRuleResult setLinePrice(CartState cart, std::string_view id, std::string_view typedPrice);
CartRuleResult setLineQuantity(CartState cart, std::string_view id,
                               std::string_view typedQuantity);
CartRuleResult incrementLine(CartState cart, std::string_view id);
CartRuleResult decrementLine(CartState cart, std::string_view id);
CartRuleResult removeLine(CartState cart, std::string_view id);

// The phone field keeps digits only, at most 10.
std::string phoneDigits(std::string_view typed);

// A number as the page writes it in a text field (String(n)): 12, 0.5, 23.6.
std::string numberText(double x);

}  // namespace qv::pos
