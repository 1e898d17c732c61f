/*
 * Flattens stored vouchers into the arrays of an EntryIndex, along two paths that share one
 * builder. entryIndexOf walks a list already parsed and leaves views into it; storedEntryIndex
 * walks the store page by page and copies the texts, so its result stands alone. Both must feed
 * elements in stored order, since positions and entry ranges are counted as they arrive.
 */
#include "core/accounting/entry_index.h"

#include <unordered_map>

#include "core/accounting/records.h"
#include "core/storage/record_store.h"

namespace qv::accounting {
namespace json = boost::json;

// Adds vouchers to an index in stored order, keeping views into the parse they come from, or
// copies of their texts when the parse is only a page that goes away.
class EntryIndexBuilder {
 public:
  EntryIndexBuilder(EntryIndex& index, bool owning) : index_(index), owning_(owning) {}

  void add(const json::value& element) {
    // Counted before the object check, so an element that is no voucher still uses up a place: in
    // [v, 7, w], w gets position 2.
    const uint32_t position = position_++;
    const auto* voucher = element.if_object();
    if (!voucher) return;
    EntryIndex::Voucher indexed{owning_ ? nullptr : voucher,
                                shared(textOf(*voucher, "date")),
                                owned(textOf(*voucher, "created_at")),
                                shared(textOf(*voucher, "type")),
                                position,
                                static_cast<uint32_t>(index_.entries.size()),
                                0};
    if (const auto* entries = voucher->if_contains("entries"); entries && entries->is_array()) {
      for (const auto& item : entries->get_array()) {
        const auto* entry = item.if_object();
        if (!entry) continue;
        const std::string_view type = textOf(*entry, "type");
        const auto side = type == DEBIT    ? EntryIndex::Side::Debit
                          : type == CREDIT ? EntryIndex::Side::Credit
                                           : EntryIndex::Side::Neither;
        index_.entries.push_back({ledger(textOf(*entry, "ledger_id")), side, numberOf(*entry, "amount")});
      }
    }
    // Entries skipped above are not counted: with 10 entries already indexed and a list of object,
    // 7, object, firstEntry is 10 and entryCount 2.
    indexed.entryCount = static_cast<uint32_t>(index_.entries.size()) - indexed.firstEntry;
    index_.vouchers.push_back(indexed);
  }

 private:
  // Views into the set stay good as it grows: a rehash moves no element.
  std::string_view shared(std::string_view text) {
    return owning_ ? std::string_view(*index_.shared_.emplace(text).first) : text;
  }
  // Growing a deque at the back leaves earlier strings in place; a vector could move them and
  // break the views.
  std::string_view owned(std::string_view text) {
    return owning_ ? std::string_view(index_.own_.emplace_back(text)) : text;
  }
  uint32_t ledger(std::string_view id) {
    const auto found = ledgerOf_.find(id);
    if (found != ledgerOf_.end()) return found->second;
    const std::string_view kept = shared(id);
    const auto slot = static_cast<uint32_t>(index_.ledgerIds.size());
    index_.ledgerIds.push_back(kept);
    // Keyed by the kept view, not by `id`, which in an owning index points into a page about to
    // go.
    ledgerOf_.emplace(kept, slot);
    return slot;
  }

  EntryIndex& index_;
  const bool owning_;
  uint32_t position_ = 0;
  std::unordered_map<std::string_view, uint32_t> ledgerOf_;
};

double EntryIndex::debitSum(const Voucher& voucher) const {
  double sum = 0;
  const auto* entry = entries.data() + voucher.firstEntry;
  for (const auto* end = entry + voucher.entryCount; entry != end; ++entry) {
    if (entry->side == Side::Debit) sum += entry->amount;
  }
  return sum;
}

const EntryIndex& entryIndexOf(const std::shared_ptr<const json::value>& vouchers) {
  static const EntryIndex none;
  if (!vouchers) return none;
  // One stored voucher list at a time: the screens ask about the same book again and again.
  static std::weak_ptr<const json::value> builtFor;
  static EntryIndex index;
  // An expired pointer locks to null and `vouchers` is not null here, so a new parse at a dead
  // one's address still gets its own index.
  if (builtFor.lock() != vouchers) {
    index = EntryIndex();
    if (vouchers->is_array()) {
      EntryIndexBuilder builder(index, /*owning=*/false);
      for (const auto& element : vouchers->get_array()) builder.add(element);
    }
    builtFor = vouchers;
  }
  return index;
}

std::shared_ptr<const EntryIndex> storedEntryIndex(storage::RecordStore& records) {
  // A page of a few megabytes of text: the list is never held whole.
  constexpr size_t kPage = 4096;
  auto kept = records.keptFor(ACC_VOUCHERS_KEY, "entry index", [&]() -> std::shared_ptr<const void> {
    auto index = std::make_shared<EntryIndex>();
    EntryIndexBuilder builder(*index, /*owning=*/true);
    const bool read = records.forEachPage(ACC_VOUCHERS_KEY, kPage, [&](std::span<const json::value> page) {
      for (const auto& element : page) builder.add(element);
    });
    // A read that fails gives null instead of a half-built index.
    return read ? index : nullptr;
  });
  // The kept pointer is untyped: this cast holds only while the lambda above makes an EntryIndex.
  if (kept) return std::static_pointer_cast<const EntryIndex>(kept);
  return nullptr;
}

}  // namespace qv::accounting
