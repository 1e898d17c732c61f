#include "core/accounting/entry_index.h"

#include <unordered_map>

#include "core/accounting/records.h"

namespace qv::accounting {
namespace json = boost::json;
namespace {

EntryIndex build(const json::value& stored) {
  EntryIndex index;
  if (!stored.is_array()) return index;
  std::unordered_map<std::string_view, uint32_t> ledgerOf;
  for (const auto& element : stored.get_array()) {
    const auto* voucher = element.if_object();
    if (!voucher) continue;
    const auto* entries = voucher->if_contains("entries");
    if (!entries || !entries->is_array()) continue;
    EntryIndex::Voucher indexed{voucher, textOf(*voucher, "date"),
                                static_cast<uint32_t>(index.entries.size()), 0};
    for (const auto& item : entries->get_array()) {
      const auto* entry = item.if_object();
      if (!entry) continue;
      const std::string_view type = textOf(*entry, "type");
      const auto side = type == DEBIT    ? EntryIndex::Side::Debit
                        : type == CREDIT ? EntryIndex::Side::Credit
                                         : EntryIndex::Side::Neither;
      const auto [slot, added] = ledgerOf.emplace(textOf(*entry, "ledger_id"),
                                                  static_cast<uint32_t>(index.ledgerIds.size()));
      if (added) index.ledgerIds.push_back(slot->first);
      index.entries.push_back({slot->second, side, numberOf(*entry, "amount")});
    }
    indexed.entryCount = static_cast<uint32_t>(index.entries.size()) - indexed.firstEntry;
    index.vouchers.push_back(indexed);
  }
  return index;
}

}  // namespace

const EntryIndex& entryIndexOf(const std::shared_ptr<const json::value>& vouchers) {
  static const EntryIndex none;
  if (!vouchers) return none;
  // One stored voucher list at a time: the screens ask about the same book again and again.
  static std::weak_ptr<const json::value> builtFor;
  static EntryIndex index;
  if (builtFor.lock() != vouchers) {
    index = build(*vouchers);
    builtFor = vouchers;
  }
  return index;
}

}  // namespace qv::accounting
