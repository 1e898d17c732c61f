// Posting of point-of-sale activity into the book, and the one check every voucher passes
// before it is added.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/accounting/records.h"
#include "core/accounting/store.h"

namespace qv::pos {
struct PosTransaction;
struct CreditNote;
}  // namespace qv::pos

namespace qv::accounting {

// The only gate to the book: at least two entries, debits equal credits within half a cent,
// a non-zero total, a ledger on every entry.
[[nodiscard]] Result validateEntries(const std::vector<VoucherEntry>& entries);

// Told when the book could not store a posting, so checkout can warn the cashier while the
// sale stands. Entries that fail validation are not a failure: they are simply not posted.
inline constexpr std::string_view POSTING_NOT_STORED =
    "The accounting entries could not be stored: storage is full or unavailable.";

// Posts one recorded sale: a sales voucher and, when its items carry a cost, a cost-of-goods
// journal. Vouchers an earlier posting of the same sale made are removed first, unless the
// sale was only just recorded (`firstPosting`: its new id has none, and the book is then not
// read at all). The vouchers are dated with the sale's own local calendar date. The book is
// written once at the end, so a posting that cannot be stored leaves the book as it was.
// Inside a caller's write batch the writes join that batch and its commit tells whether they
// were stored.
Result postPOSTransaction(AccountingStore& store, const pos::PosTransaction& transaction,
                          bool firstPosting = false);

// Posts a credit note: a sales-return voucher (Sales Return A/c with the goods and services
// part, GST Output with the tax part, against Cash, UPI / Bank or Sundry Debtors by the refund
// mode) and, when the returned goods carry a cost, a journal putting the cost back into
// stock. Replaces what an earlier posting of the same note made.
Result postCreditNote(AccountingStore& store, const pos::CreditNote& note);

struct OpeningStock {
  std::string product_id;
  std::string product_name;
  double qty = 0;
  double cost = 0;
  std::optional<std::string> date;  // YYYY-MM-DD; today's local date when absent
};

// Posts the opening-stock journal of a new product (stock against owner's capital),
// replacing one posted earlier for the same product. Nothing when qty or cost is not above 0.
Result postOpeningStock(AccountingStore& store, const OpeningStock& args);

// The voucher date of a sale: its local date DD/MM/YYYY (or YYYY-MM-DD) written YYYY-MM-DD;
// the calendar date of `created_at` when `date` is neither.
std::string saleVoucherDate(std::string_view date, std::string_view createdAt);

}  // namespace qv::accounting
