#include "core/accounting/day_book.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "core/accounting/store.h"
#include "core/platform/json_text.h"
#include "core/pos/rounding.h"
#include "core/storage/json_members.h"
#include "core/storage/record_store.h"

namespace qv::accounting {
namespace json = boost::json;
namespace {

// The positions in `vouchers` of the day book's vouchers, in the day book's order.
std::vector<size_t> dayBookPositions(const json::array& vouchers, const DateRange& range) {
  struct Keyed {
    std::string_view date;
    std::string_view created_at;
    size_t position;
  };
  std::vector<Keyed> keyed;  // the sort keys looked up once, not at every comparison
  for (size_t i = 0; i < vouchers.size(); ++i) {
    const auto* voucher = vouchers[i].if_object();
    if (!voucher) continue;
    const std::string_view date = textOf(*voucher, "date");
    if (range.contains(date)) keyed.push_back({date, textOf(*voucher, "created_at"), i});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.date != b.date) return a.date > b.date;
    return a.created_at > b.created_at;
  });
  std::vector<size_t> out;
  out.reserve(keyed.size());
  for (const auto& entry : keyed) out.push_back(entry.position);
  return out;
}

// Each stored voucher's text, sliced out once per stored list: the screens ask for period
// after period of the same list.
const std::vector<std::string_view>& voucherTexts(const std::shared_ptr<const std::string>& list) {
  static std::weak_ptr<const std::string> slicedFrom;
  static std::vector<std::string_view> texts;
  if (slicedFrom.lock() != list) {
    texts = storage::arrayElements(*list);
    slicedFrom = list;
  }
  return texts;
}

}  // namespace

std::vector<const json::object*> dayBookOf(const StoredBook& book, const DateRange& range) {
  std::vector<const json::object*> out;
  for (const size_t i : dayBookPositions(book.vouchers(), range)) {
    out.push_back(&book.vouchers()[i].get_object());
  }
  return out;
}

DayBook dayBookPage(const StoredBook& book, const DateRange& range, std::string_view type,
                    const LedgerNames& names, size_t limit) {
  const EntryIndex& index = book.entryIndex();
  const bool everyType = type.empty() || type == "all";
  std::vector<const EntryIndex::Voucher*> listed;  // in stored order, then sorted as dayBookOf
  for (const auto& voucher : index.vouchers) {
    if (range.contains(voucher.date) && (everyType || voucher.type == type)) listed.push_back(&voucher);
  }
  std::stable_sort(listed.begin(), listed.end(), [](const auto* a, const auto* b) {
    if (a->date != b->date) return a->date > b->date;
    return a->created_at > b->created_at;
  });
  // The first `limit` from the stored list, a run of neighbouring positions at a time.
  const size_t shown = std::min(limit, listed.size());
  std::vector<uint32_t> positions;
  for (size_t i = 0; i < shown; ++i) positions.push_back(listed[i]->position);
  std::sort(positions.begin(), positions.end());
  std::unordered_map<uint32_t, json::object> read;
  for (size_t i = 0; i < positions.size();) {
    size_t end = i + 1;
    while (end < positions.size() && positions[end] == positions[end - 1] + 1) ++end;
    const auto page = book.records().readPage(ACC_VOUCHERS_KEY, positions[i], end - i);
    for (size_t k = 0; page && k < page->size() && i + k < end; ++k) {
      if (auto* voucher = (*page)[k].if_object()) read.emplace(positions[i + k], std::move(*voucher));
    }
    i = end;
  }
  std::vector<const json::object*> vouchers;
  for (size_t i = 0; i < shown; ++i) {
    if (const auto found = read.find(listed[i]->position); found != read.end()) vouchers.push_back(&found->second);
  }
  DayBook out = dayBook(vouchers, type, names);
  // Count and turnover over the whole period, summed as dayBook sums them.
  double turnover = 0;
  for (const auto* voucher : listed) turnover += index.debitSum(*voucher);
  out.count = static_cast<int>(listed.size());
  out.turnover = pos::roundMoney(turnover);
  return out;
}

std::string dayBookText(AccountingStore& store, const DateRange& range) {
  const auto stored = store.records().readJsonRecord(ACC_VOUCHERS_KEY);
  if (!stored || !stored->parsed->is_array()) return "[]";
  const json::array& vouchers = stored->parsed->get_array();
  const auto positions = dayBookPositions(vouchers, range);
  // Copied as stored rather than copied into a new tree and written out again: a year of a
  // busy counter is megabytes.
  const auto& texts = voucherTexts(stored->text);
  const bool sliced = texts.size() == vouchers.size();  // always, for text that parsed
  std::string out;
  size_t length = 2;
  if (sliced) {
    for (const size_t i : positions) length += texts[i].size() + 1;
  }
  out.reserve(length);
  out.push_back('[');
  for (const size_t i : positions) {
    if (out.size() > 1) out.push_back(',');
    if (sliced) out.append(texts[i]);
    else platform::appendJsonText(out, vouchers[i]);
  }
  out.push_back(']');
  return out;
}

}  // namespace qv::accounting
