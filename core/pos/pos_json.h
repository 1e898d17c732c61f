// JSON forms of the bill and the cart rules' results, shared by the facade and the tests
// that compare the browser build with the native one.
#pragma once

#include <boost/json.hpp>

#include "core/pos/bill.h"
#include "core/pos/cart.h"

namespace qv::pos {

boost::json::object toJson(const BillTotals& bill);
boost::json::object toJson(const StockState& state);
boost::json::object toJson(const CartRuleResult& result);

}  // namespace qv::pos
