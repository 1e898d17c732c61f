#include "core/accounting/day_book.h"

#include <algorithm>
#include <memory>

#include "core/accounting/store.h"
#include "core/platform/json_text.h"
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
