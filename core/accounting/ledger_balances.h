// Per-ledger balances over a date range: the debit and credit totals every statement is built
// from. Computed on each call from the stored book (its entries indexed once per stored list).
#pragma once

#include <boost/json.hpp>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/accounting/entry_index.h"
#include "core/accounting/records.h"

namespace qv::accounting {

class AccountingStore;

// Both ends inclusive, compared as YYYY-MM-DD text; an empty end is absent.
struct DateRange {
  std::string from;
  std::string to;
  bool contains(std::string_view date) const {
    return (from.empty() || date >= from) && (to.empty() || date <= to);
  }
};

// `from` and `to` members of a JSON object; anything but text counts as absent.
DateRange rangeFromJson(const boost::json::value& value);

// The stored chart as the record store parsed it, read once per computation and shared with
// its cache (never copied or converted to records), and the stored vouchers, read when first
// asked for: as their entry index alone where the storage can tell when the list changes (a
// year of vouchers is then never held parsed), else as the parsed list.
class StoredBook {
 public:
  explicit StoredBook(AccountingStore& store);

  const boost::json::array& groups() const { return list(groups_); }
  const boost::json::array& ledgers() const { return list(ledgers_); }
  // The parsed voucher list (read whole at the first call).
  const boost::json::array& vouchers() const { return list(parsedVouchers()); }
  storage::RecordStore& records() const { return records_; }
  // The stored group with that id, or null.
  const boost::json::object* group(std::string_view id) const;
  // The vouchers' entries as plain arrays (kept while the stored list is unchanged); their
  // `stored` objects may be null.
  const EntryIndex& entryIndex() const;
  // The same over the parsed list, every `stored` object set.
  const EntryIndex& parsedEntryIndex() const { return entryIndexOf(parsedVouchers()); }

 private:
  static const boost::json::array& list(const std::shared_ptr<const boost::json::value>& value);
  const std::shared_ptr<const boost::json::value>& parsedVouchers() const;

  storage::RecordStore& records_;
  std::shared_ptr<const boost::json::value> groups_, ledgers_;
  mutable std::shared_ptr<const boost::json::value> vouchers_;
  mutable std::shared_ptr<const EntryIndex> index_;
  std::unordered_map<std::string_view, const boost::json::object*> groupsById_;
};

struct LedgerBalance {
  std::string ledger_id;
  std::string ledger_name;
  std::string group_id;
  std::string group_name;
  std::string nature;
  double debit = 0;   // side totals, rounded to 2 decimals
  double credit = 0;
  double net = 0;     // unrounded debit total minus unrounded credit total, rounded
};

// One row per ledger whose group exists, in ledger-list order. Opening balances count in
// every range; entries on unknown ledgers are ignored.
std::vector<LedgerBalance> computeLedgerBalances(const StoredBook& book, const DateRange& range);
std::vector<LedgerBalance> computeLedgerBalances(AccountingStore& store, const DateRange& range);
// The same for several ranges from one scan of the vouchers: one list per range, in order.
std::vector<std::vector<LedgerBalance>> computeLedgerBalances(const StoredBook& book,
                                                              std::span<const DateRange> ranges);

boost::json::array toJson(const std::vector<LedgerBalance>& rows);

}  // namespace qv::accounting
