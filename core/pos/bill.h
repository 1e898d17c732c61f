// The bill: totals of a cart under the tax settings and the cashier's discount, the
// change due, and amounts in words (Indian numbering). Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pos/records.h"

namespace qv::pos {

struct BillTotals {
  double subtotalBeforeDiscount = 0;
  double taxBeforeDiscount = 0;
  double discount = 0;
  double subtotal = 0;
  double tax = 0;
  double total = 0;
  double totalQuantity = 0;
  std::optional<double> uniformRate;  // none when tax is off, the cart is empty or rates mix
};

// Reads typed text the way the page's parseFloat does: leading blanks, then the longest
// decimal number at the start ("12abc" is 12). Nothing when no number starts the text.
std::optional<double> readDecimal(std::string_view text);

// `tax` may be null while the tax settings are not loaded: the amounts are then zero.
BillTotals computeBill(const std::vector<SaleLine>& lines, const TaxSettings* tax,
                       std::string_view discountValue, std::string_view discountMode);

// received − total, rounded; text that is empty or not a number counts as 0.
double changeDue(std::string_view receivedText, double total);

// What a sale records as received: 0 on pay later; otherwise the typed amount as typed,
// or the total when the text is empty, zero or not a number.
struct RecordedPayment {
  double received = 0;
  double balance = 0;  // total − received, rounded: positive is owed, negative is change
};
RecordedPayment recordedPayment(bool payLater, std::string_view receivedText, double total);

std::string amountInWords(double amount, std::string_view currencyWord = "Rupees");
std::string currencyWord(std::string_view currencyCode);

}  // namespace qv::pos
