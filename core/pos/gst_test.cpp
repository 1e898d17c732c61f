/*
 * Checks the reading of GSTINs, the halving of a tax amount and the split of recorded sales. The
 * helpers build the input: lines are billed through computeBill, the result is copied into a
 * transaction, and matching tax settings and a shop number are handed to splitSale. The tests then
 * compare the split with the sale's recorded figures, in rupees where the amounts are round and in
 * integer paise where shares are added up.
 */
#include "core/pos/gst.h"

#include <gtest/gtest.h>

#include "core/pos/bill.h"
#include "core/pos/rounding.h"

namespace qv::pos::gst {
namespace {

// Two well-formed numbers whose leading codes, 29 and 27, put the shop and the buyer in different
// states.
constexpr const char* kKarnataka = "29ABCDE1234F1Z5";
constexpr const char* kMaharashtra = "27AAACB1234C1ZX";

// Without a rate the line falls back to the sale's rate. An empty code leaves the member absent
// instead of storing a blank one.
SaleLine line(double price, double quantity, std::string hsn, std::optional<double> rate = {}) {
  SaleLine l;
  l.id = hsn + std::to_string(price);
  l.price = price;
  l.quantity = quantity;
  l.tax_rate = rate;
  if (!hsn.empty()) l.extra["hsn"] = hsn;
  return l;
}

// A sale recorded the way checkout records it: the bill under `tax`.
PosTransaction recorded(std::vector<SaleLine> lines, const TaxSettings& tax, std::string discount = "") {
  // Billing has to come before the lines are moved into the sale below. The discount is passed as
  // text and taken as a flat amount.
  const BillTotals bill = computeBill(lines, &tax, discount, "flat");
  PosTransaction t;
  t.items = std::move(lines);
  t.tax_enabled = tax.enabled;
  t.tax_rate = tax.enabled ? tax.rate : 0;
  t.subtotal = bill.subtotal;
  // Left unset when there is no discount, which splitSale reads as 0.
  if (bill.discount > 0) t.discount_amount = bill.discount;
  t.tax_amount = bill.tax;
  t.total = bill.total;
  return t;
}

// Shares its name with the function that reads the switch; the parameter types tell the two apart.
TaxSettings splitOn(double rate = 18, bool inclusive = false) {
  TaxSettings tax;
  tax.enabled = true;
  tax.rate = rate;
  tax.inclusive = inclusive;
  setSplit(tax, true);
  return tax;
}

ReceiptConfig shopIn(std::string gstin) {
  ReceiptConfig c;
  c.gstin = std::move(gstin);
  return c;
}

// Turns amounts into integers so that sums can be compared exactly. It rounds on its own, apart
// from the code under test.
int64_t paiseOf(double amount) { return std::llround(amount * 100); }

TEST(GstHalves, TheTwoHalvesAddUpAndTheOddPaisaGoesToCentralTax) {
  const struct {
    double tax, central, state;
  } cases[] = {
      {0.01, 0.01, 0.00},
      {0.05, 0.03, 0.02},
      {roundMoney(99.99 * 0.18), 9.00, 9.00},  // 17.9982 recorded as 18.00
      {17.99, 9.00, 8.99},
      {0, 0, 0},
      {1.005, 0.50, 0.50},  // recorded amounts are already rounded: 1.00
  };
  for (const auto& c : cases) {
    const Halves h = halve(c.tax);
    // Allows for a few units in the last place, since the expected values are decimal literals.
    EXPECT_DOUBLE_EQ(h.central, c.central) << c.tax;
    EXPECT_DOUBLE_EQ(h.state, c.state) << c.tax;
    EXPECT_EQ(paiseOf(h.central) + paiseOf(h.state), paiseOf(roundMoney(c.tax))) << c.tax;
  }
}

TEST(GstNumbers, WellFormedGstinsAndTheirStates) {
  const struct {
    const char* gstin;
    std::optional<std::string> state;
  } cases[] = {
      {kKarnataka, "29"},
      {"  29abcde1234f1z5 ", "29"},  // blanks and letter case do not matter
      {"", std::nullopt},
      {"29ABCDE1234F1Z", std::nullopt},     // 14 characters
      {"29ABCDE1234F1Z55", std::nullopt},   // 16
      {"99ABCDE1234F1Z5", std::nullopt},    // no such state
      {"2XABCDE1234F1Z5", std::nullopt},
      {"29ABCD11234F1Z5", std::nullopt},    // the PAN's letters
      {"29ABCDE12X4F1Z5", std::nullopt},    // the PAN's digits
      {"29ABCDE1234F1Z-", std::nullopt},
      {"ॐ9ABCDE1234F1Z5", std::nullopt},
  };
  for (const auto& c : cases) {
    // Both functions are held to the same table, so they cannot drift apart. The last case fails
    // on length: its first character takes three bytes in UTF-8, which makes 17 in all.
    EXPECT_EQ(gstinState(c.gstin), c.state) << c.gstin;
    EXPECT_EQ(isWellFormedGstin(c.gstin), c.state.has_value()) << c.gstin;
  }
  EXPECT_EQ(placeText("29"), "29-Karnataka");
  EXPECT_EQ(placeText("88"), "88");
}

TEST(GstSplit, SameStateOtherStateOrNoBuyerState) {
  const struct {
    const char* name;
    std::string shopGstin, buyerGstin, buyerState;
    bool split, interState;
    std::string place;
  } cases[] = {
      {"no buyer state: the shop's state", kKarnataka, "", "", true, false, "29"},
      {"buyer state chosen, same", kKarnataka, "", "29", true, false, "29"},
      {"buyer state chosen, other", kKarnataka, "", "27", true, true, "27"},
      {"buyer GSTIN, same state", kKarnataka, "29AAACB1234C1ZX", "", true, false, "29"},
      {"buyer GSTIN, other state", kKarnataka, kMaharashtra, "", true, true, "27"},
      {"buyer GSTIN wins over the chosen state", kKarnataka, kMaharashtra, "29", true, true, "27"},
      {"unknown chosen state counts as none", kKarnataka, "", "88", true, false, "29"},
      {"malformed buyer GSTIN is not read", kKarnataka, "27XYZ", "", true, false, "29"},
      {"empty shop GSTIN: no split", "", kMaharashtra, "", false, false, ""},
      {"malformed shop GSTIN: no split", "29-not-a-gstin", kMaharashtra, "", false, false, ""},
  };
  for (const auto& c : cases) {
    // 100 at 18% records a tax of 18, so the expected figures below are 9 and 9 within the state
    // or 18 across states.
    PosTransaction t = recorded({line(100, 1, "0902")}, splitOn());
    // An empty cell leaves the member out, so "none" is tested as a missing member.
    if (!c.buyerGstin.empty()) t.customer.extra["gstin"] = c.buyerGstin;
    if (!c.buyerState.empty()) t.customer.extra["state"] = c.buyerState;
    const auto s = splitSale(t, splitOn(), shopIn(c.shopGstin));
    ASSERT_EQ(s.has_value(), c.split) << c.name;
    // The refused cases end here; the assertion above has already matched them.
    if (!s) continue;
    EXPECT_EQ(s->interState, c.interState) << c.name;
    EXPECT_EQ(s->placeOfSupply, c.place) << c.name;
    ASSERT_EQ(s->byRate.size(), 1u);
    if (c.interState) {
      EXPECT_EQ(s->total.integrated, 18) << c.name;
      EXPECT_EQ(s->total.central + s->total.state, 0) << c.name;
    } else {
      EXPECT_EQ(s->total.central, 9) << c.name;
      EXPECT_EQ(s->total.state, 9) << c.name;
      EXPECT_EQ(s->total.integrated, 0) << c.name;
    }
  }
}

TEST(GstSplit, OnlyWithTheSwitchAndATaxedSale) {
  TaxSettings off = splitOn();
  // Starts from settings that do split, so the switch alone makes the difference.
  setSplit(off, false);
  const PosTransaction taxed = recorded({line(100, 1, "0902")}, splitOn());
  EXPECT_FALSE(splitSale(taxed, off, shopIn(kKarnataka)));
  TaxSettings noTax;
  // The sale is billed under default settings but split under switched-on ones, so the refusal has
  // to come from the sale's own tax flag.
  const PosTransaction untaxed = recorded({line(100, 1, "0902")}, noTax);
  EXPECT_FALSE(splitSale(untaxed, splitOn(), shopIn(kKarnataka)));
}

// Whatever the rates, codes, discount and pricing, the shares add up to what the sale
// recorded, row by row and in total.
TEST(GstSplit, SharesAlwaysAddUpToTheRecordedSale) {
  const struct {
    const char* name;
    std::vector<SaleLine> lines;
    TaxSettings tax;
    std::string discount;
    // Expected lengths of `rows` and `byRate`. The mixed case makes three rows from five lines:
    // 6109 at 18%, 0402 at 5%, and the line without a code at 0%.
    size_t rows, rates;
  } cases[] = {
      {"one odd paisa", {line(0.06, 1, "9963", 18)}, splitOn(), "", 1, 1},
      {"0.05 of tax", {line(1, 1, "1001", 5)}, splitOn(), "", 1, 1},
      {"18% of 99.99", {line(99.99, 1, "6109")}, splitOn(), "", 1, 1},
      {"mixed rates and codes with a discount",
       {line(99.99, 3, "6109"), line(45.55, 1, "0402", 5), line(10.01, 7, "6109"),
        line(250, 1, "", 0), line(33.33, 2, "0402", 5)},
       splitOn(), "17.77", 3, 3},
      {"inclusive prices", {line(118, 1, "2106"), line(52.5, 3, "9963", 5)}, splitOn(18, true), "",
       2, 2},
      {"inclusive with a discount", {line(99.99, 1, "2106"), line(10, 1, "2106")},
       splitOn(18, true), "9.99", 1, 1},
  };
  // Runs the table twice: first with no buyer state, where the supply falls to the shop's 29, then
  // with 27 chosen.
  for (const bool interState : {false, true}) {
    for (const auto& c : cases) {
      PosTransaction t = recorded(c.lines, c.tax, c.discount);
      if (interState) t.customer.extra["state"] = "27";
      // The settings that billed the sale also split it, although splitSale takes from them just
      // the switch and works out inclusive pricing from the amounts.
      const auto s = splitSale(t, c.tax, shopIn(kKarnataka));
      ASSERT_TRUE(s) << c.name;
      EXPECT_EQ(s->rows.size(), c.rows) << c.name;
      EXPECT_EQ(s->byRate.size(), c.rates) << c.name;
      EXPECT_EQ(paiseOf(s->total.taxable), paiseOf(t.subtotal)) << c.name;
      EXPECT_EQ(paiseOf(s->total.tax), paiseOf(t.tax_amount)) << c.name;
      for (const auto* list : {&s->rows, &s->byRate}) {
        int64_t taxable = 0, tax = 0;
        for (const TaxRow& r : *list) {
          taxable += paiseOf(r.taxable);
          tax += paiseOf(r.tax);
          EXPECT_EQ(paiseOf(r.central) + paiseOf(r.state) + paiseOf(r.integrated), paiseOf(r.tax)) << c.name;
          EXPECT_GE(paiseOf(r.central), paiseOf(r.state)) << c.name;
          // One paisa is enough for `byRate` here because no case has two codes at the same rate.
          // Rates add up the halves of their rows, so a case with several odd rows at one rate
          // would exceed it.
          EXPECT_LE(paiseOf(r.central) - paiseOf(r.state), 1) << c.name;
          if (interState) EXPECT_EQ(paiseOf(r.central) + paiseOf(r.state), 0) << c.name;
          else EXPECT_EQ(paiseOf(r.integrated), 0) << c.name;
        }
        EXPECT_EQ(taxable, paiseOf(t.subtotal)) << c.name;
        EXPECT_EQ(tax, paiseOf(t.tax_amount)) << c.name;
      }
    }
  }
}

TEST(GstSplit, RowsFollowTheLinesCodesAndRates) {
  // The third line repeats the first one's code after another code has come between, so it has to
  // join the first row: 100 + 2 * 50 = 200, with 36 of tax.
  const PosTransaction t = recorded(
      {line(100, 1, "6109"), line(200, 1, "0402", 5), line(50, 2, "6109"), line(40, 1, "", 0)},
      splitOn());
  const auto s = splitSale(t, splitOn(), shopIn(kKarnataka));
  ASSERT_TRUE(s);
  ASSERT_EQ(s->rows.size(), 3u);
  EXPECT_EQ(s->rows[0].hsn, "6109");
  EXPECT_EQ(s->rows[0].rate, 18);
  EXPECT_EQ(s->rows[0].taxable, 200);
  EXPECT_EQ(s->rows[0].tax, 36);
  EXPECT_EQ(s->rows[1].hsn, "0402");
  EXPECT_EQ(s->rows[1].rate, 5);
  // 200 at 5% is 10 of tax, which halves evenly.
  EXPECT_EQ(s->rows[1].central, 5);
  EXPECT_EQ(s->rows[1].state, 5);
  EXPECT_EQ(s->rows[2].hsn, "");  // an exempt line without a code
  // The exempt line still takes its part of the taxable value, though its tax weight is 0.
  EXPECT_EQ(s->rows[2].taxable, 40);
  EXPECT_EQ(s->rows[2].tax, 0);
}

}  // namespace
}  // namespace qv::pos::gst
