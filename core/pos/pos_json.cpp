/*
 * Turns a bill, a stock state and a cart rule's result into JSON objects, whose members Boost.JSON
 * keeps in the order inserted here.
 */
#include "core/pos/pos_json.h"

namespace qv::pos {
namespace json = boost::json;

json::object toJson(const BillTotals& bill) {
  json::object o;
  o["subtotalBeforeDiscount"] = jsonNumber(bill.subtotalBeforeDiscount);
  o["taxBeforeDiscount"] = jsonNumber(bill.taxBeforeDiscount);
  o["discount"] = jsonNumber(bill.discount);
  o["subtotal"] = jsonNumber(bill.subtotal);
  o["tax"] = jsonNumber(bill.tax);
  o["total"] = jsonNumber(bill.total);
  o["totalQuantity"] = jsonNumber(bill.totalQuantity);
  // An unset rate is written as null, not left out, so a bill has the same eight members in either
  // case.
  o["uniformRate"] = bill.uniformRate ? jsonNumber(*bill.uniformRate) : json::value(nullptr);
  return o;
}

json::object toJson(const StockState& s) {
  return {{"tracked", s.tracked}, {"onHand", jsonNumber(s.onHand)},
          {"remaining", jsonNumber(s.remaining)}, {"out", s.out}, {"low", s.low}};
}

json::object toJson(const CartRuleResult& r) {
  json::object o;
  o["cart"] = toJson(r.cart);
  o["change"] = toString(r.change);
  o["alert"] = r.alert;
  return o;
}

}  // namespace qv::pos
