/*
 * Pins down the bill arithmetic, the reading of typed numbers and the wording of amounts. Most
 * tests walk a table of inputs and expected results, with line and taxOf building the cart lines
 * and settings that computeBill takes. Amounts are compared exactly, not within a tolerance, so
 * the expectations depend on the rounding done in the tested functions.
 */
#include "core/pos/bill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::pos {
namespace {

// Without a rate the line falls back to the rate of the tax settings; passing 0 is different and
// makes it untaxed.
SaleLine line(double quantity, double price, std::optional<double> rate = std::nullopt) {
  SaleLine l;
  l.id = "item";
  l.quantity = quantity;
  l.price = price;
  l.tax_rate = rate;
  return l;
}

// The defaults mean 18% added on top of the price, so taxOf(true) alone is the usual exclusive
// case.
TaxSettings taxOf(bool enabled, double rate = 18, bool inclusive = false) {
  TaxSettings t;
  t.enabled = enabled;
  t.rate = rate;
  t.inclusive = inclusive;
  return t;
}

TEST(Bill, WorkedCases) {
  // B: 160 + 36 = 196 with 35.28 tax; 20 off leaves 176, and the tax shrinks to 31.68. C: 118
  // inclusive is 100 + 18, and the 10% comes off the net 100, giving 90 + 16.2. D: 10 / 1.18
  // rounds to 8.47 and the tax to 1.53, which still add up to 10. E: only the 50 is taxed, so the
  // tax is 9 before the discount and 7.65 after it. G: a discount of 75 is cut to the 40 on the
  // bill.
  const struct {
    const char* name;
    std::vector<SaleLine> lines;
    TaxSettings tax;
    const char* discount;
    const char* mode;
    double before, taxBefore, discountAmount, subtotal, taxAmount, total;
  } cases[] = {
      {"A", {line(2, 80), line(3, 12)}, taxOf(false), "10", "pct", 196, 0, 19.6, 176.4, 0, 176.4},
      {"B", {line(2, 80), line(3, 12)}, taxOf(true), "20", "flat", 196, 35.28, 20, 176, 31.68, 207.68},
      {"C", {line(1, 118)}, taxOf(true, 18, true), "10", "pct", 100, 18, 10, 90, 16.2, 106.2},
      {"D", {line(1, 10)}, taxOf(true, 18, true), "", "flat", 8.47, 1.53, 0, 8.47, 1.53, 10},
      {"E", {line(1, 100, 0), line(1, 50)}, taxOf(true), "15", "pct", 150, 9, 22.5, 127.5, 7.65, 135.15},
      {"F", {line(1, 100, 5), line(2, 50)}, taxOf(true), "", "flat", 200, 23, 0, 200, 23, 223},
      {"G", {line(1, 40)}, taxOf(false), "75", "flat", 40, 0, 40, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Adds the case letter to a failure message, since all cases share the same checks.
    SCOPED_TRACE(c.name);
    const BillTotals b = computeBill(c.lines, &c.tax, c.discount, c.mode);
    EXPECT_EQ(b.subtotalBeforeDiscount, c.before);
    EXPECT_EQ(b.taxBeforeDiscount, c.taxBefore);
    EXPECT_EQ(b.discount, c.discountAmount);
    EXPECT_EQ(b.subtotal, c.subtotal);
    EXPECT_EQ(b.tax, c.taxAmount);
    EXPECT_EQ(b.total, c.total);
  }
}

TEST(Bill, CaseAChangeAndRecordedPayment) {
  EXPECT_EQ(changeDue("200", 176.4), 23.6);
  const RecordedPayment p = recordedPayment(false, "200", 176.4);
  EXPECT_EQ(p.received, 200);
  // The balance has the opposite sign to changeDue: 23.6 to hand back is stored as -23.6.
  EXPECT_EQ(p.balance, -23.6);
}

TEST(Bill, RecordedPaymentRules) {
  // Empty, zero and non-numeric text all count as paid in full. 200 typed against 500 leaves 300
  // owed, and pay later ignores the typed 300.
  const struct {
    bool payLater;
    const char* typed;
    double total, received, balance;
  } cases[] = {
      {false, "", 450, 450, 0},      {false, "0", 450, 450, 0},   {false, "abc", 450, 450, 0},
      {false, "500", 450, 500, -50}, {false, "200", 500, 200, 300}, {true, "300", 500, 0, 500},
  };
  for (const auto& c : cases) {
    const RecordedPayment p = recordedPayment(c.payLater, c.typed, c.total);
    EXPECT_EQ(p.received, c.received) << c.typed;
    EXPECT_EQ(p.balance, c.balance) << c.typed;
  }
}

TEST(Bill, UniformRate) {
  const TaxSettings on = taxOf(true), off = taxOf(false);
  // Neither line has a rate, so both take 18 from the settings and the bill is uniform.
  EXPECT_EQ(computeBill({line(1, 10), line(1, 5)}, &on, "", "flat").uniformRate, 18);
  EXPECT_EQ(computeBill({line(1, 10, 5), line(1, 5, 5)}, &on, "", "flat").uniformRate, 5);
  EXPECT_FALSE(computeBill({line(1, 100, 5), line(2, 50)}, &on, "", "flat").uniformRate);  // F
  // An explicit 0 is a rate of its own, so 0 and 18 count as mixed.
  EXPECT_FALSE(computeBill({line(1, 100, 0), line(1, 50)}, &on, "", "flat").uniformRate);
  EXPECT_FALSE(computeBill({line(1, 10)}, &off, "", "flat").uniformRate);
  EXPECT_FALSE(computeBill({}, &on, "", "flat").uniformRate);
}

TEST(Bill, EdgeCases) {
  const TaxSettings off = taxOf(false), on = taxOf(true);
  // A flat 10 is typed, but the subtotal of 0 caps the discount at 0.
  const BillTotals empty = computeBill({}, &on, "10", "flat");
  EXPECT_EQ(empty.total, 0);
  EXPECT_EQ(empty.discount, 0);
  EXPECT_EQ(empty.totalQuantity, 0);
  // Tax off ignores a line's own rate.
  EXPECT_EQ(computeBill({line(1, 100, 12)}, &off, "", "flat").tax, 0);
  // No discount from zero, negative or non-numeric entries.
  for (const char* typed : {"0", "-5", "abc", ""}) {
    EXPECT_EQ(computeBill({line(1, 100)}, &off, typed, "flat").discount, 0) << typed;
  }
  // Discounts above the subtotal are lowered to it.
  EXPECT_EQ(computeBill({line(1, 100)}, &off, "150", "pct").total, 0);
  EXPECT_EQ(computeBill({line(1, 100)}, &off, "150", "flat").discount, 100);
  // Zero subtotal keeps the unscaled tax (no division by zero).
  const BillTotals zero = computeBill({line(1, 0)}, &on, "", "flat");
  // A price of 0 makes the subtotal 0, where scaling the tax would compute 0 / 0 and yield NaN.
  EXPECT_EQ(zero.tax, 0);
  EXPECT_FALSE(std::isnan(zero.total));
  // Without tax settings the amounts are zero.
  const BillTotals unloaded = computeBill({line(2, 100)}, nullptr, "", "flat");
  EXPECT_EQ(unloaded.subtotal, 0);
  EXPECT_EQ(unloaded.total, 0);
  // The quantity is counted before computeBill looks at the settings.
  EXPECT_EQ(unloaded.totalQuantity, 2);
}

TEST(Bill, ReadsTypedNumbersAsThePageDoes) {
  // "." and "-" hold no digit and so give nothing, while "12abc" keeps its leading 12.
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"12", 12},   {" 12.5", 12.5}, {"12abc", 12}, {".5", 0.5},   {"-3", -3},
               {"+4", 4},    {"1e3", 1000},   {"", {}},     {"abc", {}},  {"inf", {}},
               {"nan", {}},  {".", {}},       {"-", {}}};
  for (const auto& c : cases) EXPECT_EQ(readDecimal(c.text), c.value) << c.text;
}

TEST(Bill, AmountInWords) {
  // The round amounts check that empty groups leave no extra spaces, and 250000000000 checks that
  // the crore count can itself run into thousands.
  const struct {
    double amount;
    const char* word;
    const char* words;
  } cases[] = {
      {176.40, "Rupees", "Rupees One Hundred Seventy Six and Forty Paise Only"},
      {207.68, "Rupees", "Rupees Two Hundred Seven and Sixty Eight Paise Only"},
      {2345678.91, "Rupees",
       "Rupees Twenty Three Lakh Forty Five Thousand Six Hundred Seventy Eight and Ninety One "
       "Paise Only"},
      {99999999.99, "Rupees",
       "Rupees Nine Crore Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine and "
       "Ninety Nine Paise Only"},
      {10000000, "Rupees", "Rupees One Crore Only"},
      {250000000000, "Rupees", "Rupees Twenty Five Thousand Crore Only"},
      {100000, "Rupees", "Rupees One Lakh Only"},
      {1001, "Rupees", "Rupees One Thousand One Only"},
      {100.05, "Rupees", "Rupees One Hundred and Five Paise Only"},
      {0.50, "Rupees", "Rupees Zero and Fifty Paise Only"},
      {0, "Rupees", "Rupees Zero Only"},
      {-5, "Rupees", "Minus Rupees Five Only"},
      {150.50, "Dollars", "Dollars One Hundred Fifty and Fifty Paise Only"},
      {105, "Rupees", "Rupees One Hundred Five Only"},
      {1000000000, "Rupees", "Rupees One Hundred Crore Only"},
      {12, "", "Twelve Only"},
  };
  for (const auto& c : cases) EXPECT_EQ(amountInWords(c.amount, c.word), c.words) << c.amount;
  EXPECT_EQ(amountInWords(std::numeric_limits<double>::quiet_NaN()), "—");
  // Leaves out the word to cover the default argument.
  EXPECT_EQ(amountInWords(42), "Rupees Forty Two Only");
}

TEST(Bill, CurrencyWord) {
  EXPECT_EQ(currencyWord("INR"), "Rupees");
  EXPECT_EQ(currencyWord("USD"), "Dollars");
  EXPECT_EQ(currencyWord("EUR"), "Euros");
  EXPECT_EQ(currencyWord("GBP"), "Pounds");
  // A code without a word of its own falls back to Rupees.
  EXPECT_EQ(currencyWord("JPY"), "Rupees");
}

}  // namespace
}  // namespace qv::pos
