// The stored vouchers' entries flattened into plain arrays, once per stored voucher list:
// every balance is summed from them, and a statement asked again (another period, another
// screen) scans a few bytes per entry instead of looking members up in the parsed tree.
#pragma once

#include <boost/json.hpp>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qv::accounting {

struct EntryIndex {
  struct Voucher {
    const boost::json::object* stored = nullptr;
    std::string_view date;
    uint32_t firstEntry = 0;  // its entries are entries[firstEntry, firstEntry + entryCount)
    uint32_t entryCount = 0;
  };
  enum class Side : uint8_t { Debit, Credit, Neither };  // Neither: a type that is no side
  struct Entry {
    uint32_t ledger = 0;  // index into ledgerIds
    Side side = Side::Neither;
    double amount = 0;
  };
  // The vouchers (objects with an entries list) in stored order, and their entries that are
  // objects, in stored order: the sums come out bit for bit as a walk over the stored list
  // gives them.
  std::vector<Voucher> vouchers;
  std::vector<Entry> entries;
  std::vector<std::string_view> ledgerIds;  // each ledger id the entries name, once
};

// The index of `vouchers` (the parsed stored list), built on the first call for that parse
// and kept while the parse lives; the views point into it, so the caller holds `vouchers`.
const EntryIndex& entryIndexOf(const std::shared_ptr<const boost::json::value>& vouchers);

}  // namespace qv::accounting
