/*
 * Computes each ledger's debit, credit and net over one or more date ranges. StoredBook reads the
 * chart once and the vouchers on demand, and the overloads for a store or a single range all lead
 * to the one that takes several. That one builds a row per ledger, starts the totals from the
 * openings, adds the voucher entries in a single scan and rounds only at the end. Rows, openings
 * and totals share the same positions, so they must grow in step.
 */
#include "core/accounting/ledger_balances.h"

#include "core/accounting/records.h"
#include "core/accounting/store.h"
#include "core/pos/rounding.h"
#include "core/storage/record_store.h"

namespace qv::accounting {
namespace json = boost::json;
using pos::roundMoney;

// A value that is not an object gives a range with both ends empty, which contains every date.
DateRange rangeFromJson(const json::value& value) {
  DateRange range;
  if (const auto* fields = value.if_object()) {
    range.from = std::string(textOf(*fields, "from"));
    range.to = std::string(textOf(*fields, "to"));
  }
  return range;
}

StoredBook::StoredBook(AccountingStore& store)
    : records_(store.records()),
      groups_(records_.readJson(ACC_GROUPS_KEY)),
      ledgers_(records_.readJson(ACC_LEDGERS_KEY)) {
  // The map points into the parsed groups, which groups_ keeps alive for as long as the book
  // exists. Elements that are not objects are skipped, and the first of several equal ids is kept.
  for (const auto& group : groups()) {
    if (const auto* fields = group.if_object()) groupsById_.emplace(textOf(*fields, "id"), fields);
  }
}

const json::array& StoredBook::list(const std::shared_ptr<const json::value>& value) {
  // Static, so that a reference can be returned even when the value is missing or not an array.
  static const json::array empty;
  return value && value->is_array() ? value->get_array() : empty;
}

const std::shared_ptr<const json::value>& StoredBook::parsedVouchers() const {
  if (!vouchers_) vouchers_ = records_.readJson(ACC_VOUCHERS_KEY);
  return vouchers_;
}

const EntryIndex& StoredBook::entryIndex() const {
  // The stored index is asked for only while the vouchers are not yet parsed and the storage has a
  // change stamp for them. Otherwise, or if no index comes back, it is taken over the parsed list.
  if (!index_ && !vouchers_ && records_.changeStamp(ACC_VOUCHERS_KEY)) index_ = storedEntryIndex(records_);
  return index_ ? *index_ : parsedEntryIndex();
}

const json::object* StoredBook::group(std::string_view id) const {
  const auto found = groupsById_.find(id);
  return found == groupsById_.end() ? nullptr : found->second;
}

std::vector<std::vector<LedgerBalance>> computeLedgerBalances(const StoredBook& book,
                                                              std::span<const DateRange> ranges) {
  struct Totals {
    double debit = 0;
    double credit = 0;
  };
  std::vector<LedgerBalance> rows;
  std::vector<Totals> openings;
  std::unordered_map<std::string_view, size_t> rowOf;
  for (const auto& stored : book.ledgers()) {
    const auto* ledger = stored.if_object();
    if (!ledger) continue;
    const json::object* group = book.group(textOf(*ledger, "group_id"));
    if (!group) continue;  // a ledger whose group is gone counts nowhere
    const std::string_view id = textOf(*ledger, "id");
    // A repeated ledger id keeps its first row. Leaving here, before anything is pushed, keeps
    // rows and openings aligned.
    if (!rowOf.emplace(id, rows.size()).second) continue;
    LedgerBalance row;
    row.ledger_id = id;
    row.ledger_name = textOf(*ledger, "name");
    row.group_id = textOf(*group, "id");
    row.group_name = textOf(*group, "name");
    row.nature = textOf(*group, "nature");
    rows.push_back(std::move(row));
    Totals opening;
    // An opening type other than debit counts as credit.
    if (const double amount = numberOf(*ledger, "opening_balance"); amount != 0) {
      (textOf(*ledger, "opening_type") == DEBIT ? opening.debit : opening.credit) += amount;
    }
    openings.push_back(opening);
  }

  // One set of totals per range, each starting from the openings (they count in every range).
  std::vector<std::vector<Totals>> totals(ranges.size(), openings);
  const EntryIndex& index = book.entryIndex();
  constexpr size_t kNoRow = size_t(-1);  // entries on unknown ledgers are ignored
  // Resolves each ledger of the index to its row once, so the scan below needs an array access per
  // entry instead of a hash lookup.
  std::vector<size_t> rowOfLedger(index.ledgerIds.size(), kNoRow);
  for (size_t l = 0; l < index.ledgerIds.size(); ++l) {
    if (const auto found = rowOf.find(index.ledgerIds[l]); found != rowOf.end()) {
      rowOfLedger[l] = found->second;
    }
  }
  std::vector<size_t> holding;  // the ranges the current voucher falls in
  holding.reserve(ranges.size());
  for (const auto& voucher : index.vouchers) {
    holding.clear();
    for (size_t r = 0; r < ranges.size(); ++r) {
      // Ranges may overlap: a voucher inside two of them is added to both.
      if (ranges[r].contains(voucher.date)) holding.push_back(r);
    }
    if (holding.empty()) continue;
    // A voucher's entries lie side by side in the index, so a start and a count are enough to walk
    // them.
    const auto* entry = index.entries.data() + voucher.firstEntry;
    for (const auto* end = entry + voucher.entryCount; entry != end; ++entry) {
      const size_t row = rowOfLedger[entry->ledger];
      if (row == kNoRow || entry->side == EntryIndex::Side::Neither) continue;
      for (const size_t r : holding) {
        Totals& t = totals[r][row];
        (entry->side == EntryIndex::Side::Debit ? t.debit : t.credit) += entry->amount;
      }
    }
  }

  std::vector<std::vector<LedgerBalance>> out;
  out.reserve(ranges.size());
  for (size_t r = 0; r < ranges.size(); ++r) {
    // The last range takes the rows by move and the earlier ones copy them, so rows must not be
    // read after that; the loop below uses out instead.
    out.push_back(r + 1 == ranges.size() ? std::move(rows) : rows);
    for (size_t i = 0; i < out[r].size(); ++i) {
      const Totals& t = totals[r][i];
      out[r][i].debit = roundMoney(t.debit);
      out[r][i].credit = roundMoney(t.credit);
      // Rounded from the raw totals, so it can differ from the shown sides: 10.006 and 5.004 show
      // as 10.01 and 5.00, but the net is 5.00, not 5.01.
      out[r][i].net = roundMoney(t.debit - t.credit);
    }
  }
  return out;
}

std::vector<LedgerBalance> computeLedgerBalances(const StoredBook& book, const DateRange& range) {
  // One range in means exactly one list out, so front() exists.
  return std::move(computeLedgerBalances(book, std::span<const DateRange>(&range, 1)).front());
}

std::vector<LedgerBalance> computeLedgerBalances(AccountingStore& store, const DateRange& range) {
  // The temporary book lives until the call has returned, and the rows own their text, so nothing
  // in the result points back into it.
  return computeLedgerBalances(StoredBook(store), range);
}

// Keeps the order of the rows and writes the amounts as numbers, already rounded.
json::array toJson(const std::vector<LedgerBalance>& rows) {
  json::array out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    out.push_back(json::object{{"ledger_id", row.ledger_id},
                               {"ledger_name", row.ledger_name},
                               {"group_id", row.group_id},
                               {"group_name", row.group_name},
                               {"nature", row.nature},
                               {"debit", row.debit},
                               {"credit", row.credit},
                               {"net", row.net}});
  }
  return out;
}

}  // namespace qv::accounting
