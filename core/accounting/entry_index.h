// The stored vouchers' entries flattened into plain arrays: every balance is summed from them,
// and a statement asked again (another period, another screen) scans a few bytes per entry
// instead of looking members up in a parsed tree. Made either from the parsed list (pointing
// into it) or a page of stored vouchers at a time (owning its texts), so that a year of
// vouchers need never be held parsed at once.
#pragma once

#include <boost/json.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qv::storage {
class RecordStore;
}

namespace qv::accounting {

struct EntryIndex {
  struct Voucher {
    const boost::json::object* stored = nullptr;  // null in an index made page by page
    std::string_view date;
    std::string_view created_at;
    std::string_view type;
    uint32_t position = 0;    // its place in the stored list
    uint32_t firstEntry = 0;  // its entries are entries[firstEntry, firstEntry + entryCount)
    uint32_t entryCount = 0;
  };
  enum class Side : uint8_t { Debit, Credit, Neither };  // Neither: a type that is no side
  struct Entry {
    uint32_t ledger = 0;  // index into ledgerIds
    Side side = Side::Neither;
    double amount = 0;
  };
  // The vouchers (the objects of the stored list; one without an entries list has none) in
  // stored order, and their entries that are objects, in stored order: the sums come out bit
  // for bit as a walk over the stored list gives them.
  std::vector<Voucher> vouchers;
  std::vector<Entry> entries;
  std::vector<std::string_view> ledgerIds;  // each ledger id the entries name, once

  // The sum of a voucher's debit entries, in entry order.
  double debitSum(const Voucher& voucher) const;

 private:
  friend class EntryIndexBuilder;
  // What the views point to in an index that owns its texts: the few dates, types and ledger
  // ids once each, every creation time once.
  std::unordered_set<std::string> shared_;
  std::deque<std::string> own_;
};

// The index of `vouchers` (the parsed stored list), built on the first call for that parse
// and kept while the parse lives; the views point into it, so the caller holds `vouchers`.
const EntryIndex& entryIndexOf(const std::shared_ptr<const boost::json::value>& vouchers);

// The index of the vouchers stored in `records`, made a page of vouchers at a time and owning
// its texts (`stored` is null), kept with the store until the list changes where the storage
// keeps change stamps. Null when the stored list cannot be read.
std::shared_ptr<const EntryIndex> storedEntryIndex(storage::RecordStore& records);

}  // namespace qv::accounting
