#include "core/accounting/day_book.h"

#include <algorithm>

namespace qv::accounting {
namespace json = boost::json;

std::vector<const json::object*> dayBookOf(const StoredBook& book, const DateRange& range) {
  struct Keyed {
    std::string_view date;
    std::string_view created_at;
    const json::object* voucher;
  };
  std::vector<Keyed> keyed;  // the sort keys looked up once, not at every comparison
  for (const auto& stored : book.vouchers()) {
    const auto* voucher = stored.if_object();
    if (!voucher) continue;
    const std::string_view date = textOf(*voucher, "date");
    if (range.contains(date)) keyed.push_back({date, textOf(*voucher, "created_at"), voucher});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.date != b.date) return a.date > b.date;
    return a.created_at > b.created_at;
  });
  std::vector<const json::object*> out;
  out.reserve(keyed.size());
  for (const auto& entry : keyed) out.push_back(entry.voucher);
  return out;
}

json::array listDayBook(AccountingStore& store, const DateRange& range) {
  const StoredBook book(store);
  const auto vouchers = dayBookOf(book, range);
  // Thousands of small objects copied only to be written out once: a bump allocator makes
  // the copy several times cheaper than one allocation per member.
  json::array out(json::make_shared_resource<json::monotonic_resource>());
  out.reserve(vouchers.size());
  for (const auto* voucher : vouchers) out.emplace_back(*voucher);
  return out;
}

}  // namespace qv::accounting
