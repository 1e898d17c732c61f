// The Vouchers screen's rules: the search and type filter over the stored list, the rows it
// shows (only as many as asked for, so a long book opens quickly), and the exports of the
// filtered list (CSV rows, the two-sheet workbook, the "Vouchers Register" PDF).
#pragma once

#include <boost/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting/records.h"
#include "core/accounting/store.h"
#include "core/platform/services.h"

namespace qv::accounting {

struct VoucherFilter {
  std::string search;  // matched, trimmed and lower-cased, against number, narration, ledger names
  std::string type;    // empty: all types
};

// The vouchers as stored (most recently added first) with what the search compares, taken
// once when the screen opens (and again after each change it makes), so a keystroke filters
// in memory rather than reading and decrypting the whole book again. The stored JSON is
// shared with the record store's cache, not converted.
class VoucherSnapshot {
 public:
  explicit VoucherSnapshot(AccountingStore& store);

  size_t total() const { return vouchers_.size(); }
  // The vouchers the filter keeps, in stored order.
  std::vector<const boost::json::object*> matches(const VoucherFilter& filter) const;
  // The ledger's name, or the empty text for an unknown ledger.
  const std::string& ledgerName(std::string_view id) const;

 private:
  std::shared_ptr<const boost::json::value> stored_;
  std::vector<Ledger> ledgers_;
  std::vector<std::pair<std::string, size_t>> byId_;  // ledger id → index, sorted
  std::vector<const boost::json::object*> vouchers_;
  std::vector<std::string> haystacks_;  // number, narration and ledger names, lower-cased
};

// What the list shows: {total, count, rows:[first `limit` matches]}; each row is the voucher
// ({id, type, number, date, narration, entries, source, source_ref, created_at, ...}) with
// its `label`, `debit_total` and every entry's `ledger_name` ("" when unknown).
boost::json::object voucherListView(const VoucherSnapshot& book, const VoucherFilter& filter, size_t limit);

// One row per entry under the header "Voucher #", "Type", "Date", "Source", "Ledger", "Side",
// "Amount", "Narration".
boost::json::array voucherCsvRows(const VoucherSnapshot& book, const VoucherFilter& filter);
// Sheets "Vouchers" (one row per voucher) and "Entries" (one row per entry).
boost::json::array voucherWorkbookSheets(const VoucherSnapshot& book, const VoucherFilter& filter);
// The "Vouchers Register" draw-list; `generated` is the local date and time it was made.
boost::json::object voucherRegisterPdf(const VoucherSnapshot& book, const VoucherFilter& filter,
                                       std::string_view symbol, std::string_view generated);

// The local date and time written DD/MM/YYYY HH:MM, as the documents' "Generated:" lines show it.
std::string generatedStamp(const platform::LocalDateTime& now);

}  // namespace qv::accounting
