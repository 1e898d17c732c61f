/*
 * Checks the cart rules against a few small catalogue records, with no storage and no screen. Each
 * rule takes a cart and returns a new one, so a test either feeds r.cart into the next call to
 * build up state, or goes back to the same starting cart to try several inputs side by side. The
 * last test sends a cart through JSON and back.
 */
#include "core/pos/cart.h"

#include <gtest/gtest.h>

namespace qv::pos {
namespace {

using boost::json::parse;

const boost::json::value kTracked = parse(
    R"({"id":"p1","name":"Samosa","price":15,"track_stock":true,"cost_price":6,"current_qty":2,"hue":"gold"})");
const boost::json::value kHalf =
    parse(R"({"id":"p2","name":"Ghee","price":300,"track_stock":true,"current_qty":0.5})");
const boost::json::value kUntracked = parse(R"({"id":"p3","name":"Bag","price":5})");
const boost::json::value kService = parse(R"({"id":"s1","name":"Delivery","price":40})");

TEST(Cart, ClickAddsUpToTheStockOnHand) {
  CartState cart;
  auto r = addByClick(cart, kTracked, "product");
  EXPECT_EQ(r.change, CartChange::Added);
  // The second click raises the existing line from 1 to 2 instead of adding another. The third
  // finds all the stock already in the cart, so nothing changes and no alert is raised.
  r = addByClick(r.cart, kTracked, "product");
  EXPECT_EQ(r.change, CartChange::Changed);
  r = addByClick(r.cart, kTracked, "product");
  EXPECT_EQ(r.change, CartChange::Unchanged);
  EXPECT_TRUE(r.alert.empty());
  ASSERT_EQ(r.cart.lines.size(), 1u);
  const SaleLine& line = r.cart.lines[0];
  EXPECT_EQ(line.quantity, 2);
  EXPECT_EQ(line.kind, "product");
  EXPECT_EQ(line.cost_at_sale, 6);
  EXPECT_EQ(toJson(line).at("hue"), "gold");  // the whole catalogue record is copied
  EXPECT_TRUE(stockState(productFromJson(kTracked), 2).out);

  // 0.5 on hand is not out, but a click adds nothing.
  const StockState half = stockState(productFromJson(kHalf), 0);
  EXPECT_FALSE(half.out);
  EXPECT_EQ(addByClick(CartState{}, kHalf, "product").change, CartChange::Unchanged);

  r = addByClick(CartState{}, kService, "service");
  EXPECT_EQ(r.cart.lines[0].kind, "service");
  // The record has no cost_price, so the line's cost stays empty rather than becoming 0.
  EXPECT_FALSE(r.cart.lines[0].cost_at_sale);
}

TEST(Cart, QuantityDialogChecksStock) {
  CartState cart = addByClick(CartState{}, kTracked, "product").cart;  // 1 of 2 in the cart
  // 2 on hand less the 1 in the cart leaves 1, so 3 is refused as a whole rather than cut down to
  // what is left.
  auto r = addWithQuantity(cart, kTracked, "product", "3");
  EXPECT_EQ(r.change, CartChange::Refused);
  EXPECT_EQ(r.alert, "Only 1 left in stock.");
  EXPECT_EQ(r.cart.lines[0].quantity, 1);
  r = addWithQuantity(cart, kTracked, "product", "1");
  EXPECT_EQ(r.cart.lines[0].quantity, 2);
  for (const char* typed : {"", "abc", "0", "-1"}) {
    EXPECT_EQ(addWithQuantity(cart, kTracked, "product", typed).change, CartChange::Unchanged);
  }
  // A click needs room for a whole piece, but a typed quantity may use up exactly the 0.5 on hand.
  r = addWithQuantity(CartState{}, kHalf, "product", "0.5");
  EXPECT_EQ(r.change, CartChange::Added);
  r = addWithQuantity(CartState{}, kUntracked, "product", "1.23456");
  // Quantities are rounded to three decimals: 1.23456 becomes 1.235.
  EXPECT_EQ(r.cart.lines[0].quantity, 1.235);
}

TEST(Cart, LineEditors) {
  CartState cart = addByClick(CartState{}, kTracked, "product").cart;
  cart = addByClick(cart, kUntracked, "product").cart;

  auto r = setLinePrice(cart, "p3", "12.345");
  // Prices are rounded to two decimals: 12.345 becomes 12.35.
  EXPECT_EQ(r.cart.lines[1].price, 12.35);
  EXPECT_EQ(r.cart.lines[1].price_overridden, true);
  EXPECT_EQ(setLinePrice(cart, "p3", "5").cart.lines[1].price_overridden, true);  // same price
  EXPECT_EQ(setLinePrice(cart, "p3", "-1").change, CartChange::Unchanged);
  EXPECT_EQ(setLinePrice(cart, "p3", "x").change, CartChange::Unchanged);

  // The quantity editor has no stock test; 0 removes, letters change nothing.
  EXPECT_EQ(setLineQuantity(cart, "p1", "5").cart.lines[0].quantity, 5);
  EXPECT_EQ(setLineQuantity(cart, "p1", "0").cart.lines.size(), 1u);
  EXPECT_EQ(setLineQuantity(cart, "p1", "abc").change, CartChange::Unchanged);

  // "+" stops at the stock of the copied record; "−" below zero removes.
  r = incrementLine(cart, "p1");
  EXPECT_EQ(r.cart.lines[0].quantity, 2);
  EXPECT_EQ(incrementLine(r.cart, "p1").change, CartChange::Unchanged);
  r = setLineQuantity(cart, "p3", "0.5");
  // 0.5 less 1 is -0.5, so the line leaves the cart.
  r = decrementLine(r.cart, "p3");
  EXPECT_EQ(r.change, CartChange::Removed);
  EXPECT_EQ(r.cart.lines.size(), 1u);
  EXPECT_EQ(removeLine(cart, "p1").cart.lines.size(), 1u);
}

TEST(Cart, PhoneKeepsTenDigits) {
  // The digits are 919876543210; the first ten stay, so the country code uses up two places.
  EXPECT_EQ(phoneDigits("+91 98765-43210"), "9198765432");
  EXPECT_EQ(phoneDigits("abc"), "");
}

TEST(Cart, SurvivesTheFacadeRoundTrip) {
  CartState cart = addByClick(CartState{}, kTracked, "product").cart;
  cart.customer.name = "Ravi";
  cart.payLater = true;
  cart.loadedBookingId = "b1";
  cart.token = "t";
  const CartState back = cartFromJson(toJson(cart));
  EXPECT_EQ(back.lines.size(), 1u);
  EXPECT_EQ(back.customer.name, "Ravi");
  EXPECT_TRUE(back.payLater);
  EXPECT_EQ(back.loadedBookingId, "b1");
  EXPECT_FALSE(back.editingSale);
  EXPECT_EQ(back.token, "t");
}

}  // namespace
}  // namespace qv::pos
