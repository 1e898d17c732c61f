/*
 * Turns cart lines and typed text into money amounts and words. Typed discounts and payments pass
 * through readDecimal, whose empty result each caller maps to its own default. computeBill sums
 * unrounded line amounts first, rounds the two sums, and derives discount, tax and total from
 * those rounded figures, so the order of its steps matters. amountInWords splits off the sign and
 * the fraction and leaves the whole part to wholeWords, which groups by crore, lakh and thousand.
 */
#include "core/pos/bill.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <cmath>
#include <limits>
#include <set>

#include "core/pos/rounding.h"

namespace qv::pos {

std::optional<double> readDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  text.remove_prefix(i);
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // Matched by hand because the digit check below would reject it; text after the word is ignored,
  // as it is after a number.
  if (body.substr(0, 8) == "Infinity") {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  const bool startsWithDigit = !body.empty() && (std::isdigit(static_cast<unsigned char>(body[0])) ||
                                                 (body[0] == '.' && body.size() > 1 &&
                                                  std::isdigit(static_cast<unsigned char>(body[1]))));
  if (!startsWithDigit) return std::nullopt;  // also keeps out "inf" and "nan"
  // The longest prefix of the decimal grammar, as parseFloat takes it.
  size_t end = 0;
  const auto digitsFrom = [&body](size_t at) {
    while (at < body.size() && std::isdigit(static_cast<unsigned char>(body[at]))) ++at;
    return at;
  };
  end = digitsFrom(0);
  if (end < body.size() && body[end] == '.') end = digitsFrom(end + 1);
  if (end < body.size() && (body[end] == 'e' || body[end] == 'E')) {
    size_t at = end + 1;
    if (at < body.size() && (body[at] == '+' || body[at] == '-')) ++at;
    const size_t exponentEnd = digitsFrom(at);
    // An exponent counts only if digits follow it, so "12e" and "12e+" both read as 12.
    if (exponentEnd > at) end = exponentEnd;
  }
  // strtod needs a terminated string, and it sees only the prefix scanned above: "0x1F" is cut to
  // "0" and not read as hexadecimal.
  const std::string number(body.substr(0, end));
  const double value = std::strtod(number.c_str(), nullptr);  // HUGE_VAL or 0 out of range
  return negative ? -value : value;
}

namespace {

double positiveOrZero(std::optional<double> v) { return v && *v > 0 ? *v : 0; }

}  // namespace

BillTotals computeBill(const std::vector<SaleLine>& lines, const TaxSettings* tax,
                       std::string_view discountValue, std::string_view discountMode) {
  BillTotals bill;
  // Summed before the null check, so the quantity is right even while the tax settings are not
  // loaded.
  for (const SaleLine& line : lines) bill.totalQuantity += line.quantity;
  if (tax == nullptr) return bill;

  double base = 0;
  double taxSum = 0;
  for (const SaleLine& line : lines) {
    const double amount = line.price * line.quantity;
    // A line's own rate wins over the setting, and an explicit 0 makes that line untaxed. With tax
    // off, both are ignored.
    const double rate = tax->enabled ? line.tax_rate.value_or(tax->rate) : 0;
    if (rate == 0) {
      base += amount;
    } else if (tax->inclusive) {
      // The price already holds the tax: 118 at 18% splits into 118 / 1.18 = 100 net and 18 tax.
      const double net = amount / (1 + rate / 100);
      base += net;
      taxSum += amount - net;
    } else {
      base += amount;
      taxSum += rate / 100 * amount;
    }
  }
  bill.subtotalBeforeDiscount = roundMoney(base);
  bill.taxBeforeDiscount = roundMoney(taxSum);

  const double value = positiveOrZero(readDecimal(discountValue));
  if (value > 0) {
    const double raw = discountMode == "pct" ? value / 100 * bill.subtotalBeforeDiscount : value;
    // The discount stays between 0 and the subtotal: a flat 75 on a bill of 40 becomes 40, so the
    // bill can't go negative through it.
    bill.discount = roundMoney(std::min(std::max(raw, 0.0), bill.subtotalBeforeDiscount));
  }
  bill.subtotal = roundMoney(bill.subtotalBeforeDiscount - bill.discount);
  // The discount lowers the tax in proportion: with 196 before, 35.28 tax and 20 off, 176 / 196 *
  // 35.28 gives 31.68. A zero subtotal skips the division.
  bill.tax = bill.subtotalBeforeDiscount > 0
                 ? roundMoney(bill.subtotal / bill.subtotalBeforeDiscount * bill.taxBeforeDiscount)
                 : bill.taxBeforeDiscount;
  bill.total = roundMoney(bill.subtotal + bill.tax);

  if (tax->enabled && !lines.empty()) {
    // One distinct rate means the whole bill shares it; a line at 0 beside one at 18 counts as
    // mixed.
    std::set<double> rates;
    for (const SaleLine& line : lines) rates.insert(line.tax_rate.value_or(tax->rate));
    if (rates.size() == 1) bill.uniformRate = *rates.begin();
  }
  return bill;
}

double changeDue(std::string_view receivedText, double total) {
  const auto received = readDecimal(receivedText);
  return roundMoney(received.value_or(0) - total);
}

RecordedPayment recordedPayment(bool payLater, std::string_view receivedText, double total) {
  RecordedPayment p;
  if (!payLater) {
    const auto typed = readDecimal(receivedText);
    // On pay later this is skipped and received stays 0, which leaves the full total as the
    // balance.
    p.received = typed && *typed != 0 ? *typed : total;
  }
  p.balance = roundMoney(total - p.received);
  return p;
}

namespace {

constexpr const char* kUnits[] = {"",        "One",     "Two",       "Three",    "Four",
                                  "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                  "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                  "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
constexpr const char* kTens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                                 "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// Words of 0..999; empty for 0.
std::string smallNumberWords(int n) {
  std::string out;
  const int hundreds = n / 100;
  const int rest = n % 100;
  if (hundreds > 0) {
    out = std::string(kUnits[hundreds]) + " Hundred";
    if (rest != 0) out += ' ';
  }
  if (rest >= 20) {
    out += kTens[rest / 10];
    if (rest % 10 != 0) out += std::string(" ") + kUnits[rest % 10];
  } else if (rest > 0) {
    out += kUnits[rest];
  }
  return out;
}

// Expects a whole number of zero or more. The crore count goes through this function again, so
// 250000000000 is 25000 crore and reads "Twenty Five Thousand Crore".
std::string wholeWords(double whole) {
  if (whole == 0) return "Zero";
  std::string out;
  const auto emit = [&out](const std::string& piece) {
    // smallNumberWords gives empty text for 0; skipping it keeps 10000000 from ending in a stray
    // space.
    if (piece.empty()) return;
    if (!out.empty()) out += ' ';
    out += piece;
  };
  const double crore = std::floor(whole / 1e7);
  double remainder = whole - crore * 1e7;
  if (crore > 0) emit(wholeWords(crore) + " Crore");
  // Less than one crore remains here, so lakh and thousand are at most 99 and the last part is
  // below 1000, within the range of smallNumberWords.
  const int lakh = static_cast<int>(std::floor(remainder / 1e5));
  remainder -= lakh * 1e5;
  if (lakh > 0) emit(smallNumberWords(lakh) + " Lakh");
  const int thousand = static_cast<int>(std::floor(remainder / 1e3));
  remainder -= thousand * 1e3;
  if (thousand > 0) emit(smallNumberWords(thousand) + " Thousand");
  emit(smallNumberWords(static_cast<int>(remainder)));
  return out;
}

}  // namespace

std::string amountInWords(double amount, std::string_view currencyWord) {
  // Infinity and NaN have no words, and converting them to int further down would be undefined.
  if (!std::isfinite(amount)) return "—";
  const double a = std::fabs(amount);
  const double whole = std::floor(a);
  const int paise = static_cast<int>(std::floor((a - whole) * 100 + 0.5));
  std::string prefix = currencyWord.empty() ? "" : std::string(currencyWord) + " ";
  std::string words = prefix + wholeWords(whole);
  words += paise > 0 ? " and " + smallNumberWords(paise) + " Paise Only" : " Only";
  return amount < 0 ? "Minus " + words : words;
}

std::string currencyWord(std::string_view code) {
  if (code == "USD") return "Dollars";
  if (code == "EUR") return "Euros";
  if (code == "GBP") return "Pounds";
  return "Rupees";
}

}  // namespace qv::pos
