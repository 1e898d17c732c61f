/*
 * Regroups statement data for screens and exports: vouchers into days, trial balance rows into
 * named groups, and either result into JSON. Both groupings collect in the order met and sort
 * afterwards. The day book copies the text it needs, but the trial balance groups keep pointers
 * into the JSON they were built from, so that object must outlive them and stay unchanged.
 */
#include "core/accounting/statement_views.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/accounting/statement_fields.h"
#include "core/pos/rounding.h"

namespace qv::accounting {

// Compares byte by byte, and a name that is the start of another comes first. When only the case
// differs the raw bytes decide, so "Cash" precedes "cash". Equal names give false, as the sorts
// below require of their comparison.
bool namesInOrder(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // tolower is undefined for negative values, which a plain char can hold for bytes outside
    // ASCII; hence the cast.
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // only the case differs: a stable, repeatable order
}

DayBook dayBook(const boost::json::array& vouchers, std::string_view type, const LedgerNames& names) {
  std::vector<const boost::json::object*> list;
  // The pointers refer to elements of the caller's array and are used only during this call.
  forEachObject(vouchers, [&](const boost::json::object& v) { list.push_back(&v); });
  return dayBook(list, type, names);
}

DayBook dayBook(const std::vector<const boost::json::object*>& vouchers, std::string_view type,
                const LedgerNames& names) {
  DayBook book;
  const bool everyType = type.empty() || type == "all";
  for (const auto* listed : vouchers) {
    const boost::json::object& v = *listed;
    if (!everyType && textAt(v, "type") != type) continue;
    DayBookVoucher voucher{std::string(textAt(v, "id")), std::string(textAt(v, "type")),
                           std::string(textAt(v, "number")), std::string(textAt(v, "narration")),
                           std::string(textAt(v, "source"))};
    forEachObject(arrayAt(v, "entries"), [&](const boost::json::object& e) {
      // Whatever is not "debit" is shown as "Cr" and stays out of the debit sum.
      const bool debit = textAt(e, "type") == "debit";
      const double amount = numberAt(e, "amount");
      if (debit) voucher.debit_sum += amount;
      auto name = names.find(std::string(textAt(e, "ledger_id")));
      voucher.entries.push_back({debit ? "Dr" : "Cr", name == names.end() ? "" : name->second, amount});
    });
    book.turnover += voucher.debit_sum;
    ++book.count;
    const std::string_view date = textAt(v, "date");
    // The list comes newest first, so a new date starts a new day; a date met again (out of
    // order input) joins its day.
    auto day = std::find_if(book.days.rbegin(), book.days.rend(),
                            [&](const DayBookDay& d) { return d.date == date; });
    // The search ran from the back, where the current day of a newest-first list sits; rend means
    // that no day has this date yet.
    if (day == book.days.rend()) {
      book.days.push_back({std::string(date), {}});
      book.days.back().vouchers.push_back(std::move(voucher));
    } else {
      day->vouchers.push_back(std::move(voucher));
    }
  }
  // Dates are compared as text, which matches calendar order for year-month-day dates; an empty
  // date sorts last. Vouchers within a day keep their input order.
  std::stable_sort(book.days.begin(), book.days.end(),
                   [](const DayBookDay& a, const DayBookDay& b) { return a.date > b.date; });
  book.turnover = pos::roundMoney(book.turnover);
  return book;
}

boost::json::object toJson(const DayBook& book) {
  boost::json::array days;
  for (const auto& day : book.days) {
    boost::json::array vouchers;
    for (const auto& v : day.vouchers) {
      boost::json::array entries;
      for (const auto& e : v.entries)
        entries.push_back({{"side", e.side}, {"ledger_name", e.ledger_name}, {"amount", e.amount}});
      vouchers.push_back({{"id", v.id}, {"type", v.type}, {"number", v.number},
                          {"narration", v.narration}, {"source", v.source},
                          {"debit_sum", v.debit_sum}, {"entries", std::move(entries)}});
    }
    days.push_back({{"date", day.date}, {"vouchers", std::move(vouchers)}});
  }
  return {{"days", std::move(days)}, {"count", book.count}, {"turnover", book.turnover}};
}

std::vector<TrialBalanceGroup> trialBalanceGroups(const boost::json::object& trialBalance) {
  std::vector<TrialBalanceGroup> groups;
  // Holds positions in groups and not pointers, because push_back may move the groups. The
  // positions are valid only until the sort below.
  std::map<std::string, size_t> index;
  forEachObject(arrayAt(trialBalance, "rows"), [&](const boost::json::object& row) {
    std::string name(textAt(row, "group_name"));
    // groups.size() is the position a new group is about to take; for a known name try_emplace
    // leaves the stored position alone. The key is copied, so the name can still be moved into the
    // group afterwards.
    auto [it, added] = index.try_emplace(name, groups.size());
    if (added) groups.push_back({std::move(name)});
    TrialBalanceGroup& group = groups[it->second];
    // Rounded after each addition, so binary fractions do not build up over many rows.
    group.net_debit = pos::roundMoney(group.net_debit + numberAt(row, "net_debit"));
    group.net_credit = pos::roundMoney(group.net_credit + numberAt(row, "net_credit"));
    group.rows.push_back(&row);
  });
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    return namesInOrder(a.group_name, b.group_name);
  });
  for (auto& group : groups) {
    std::stable_sort(group.rows.begin(), group.rows.end(), [](const auto* a, const auto* b) {
      return namesInOrder(textAt(*a, "ledger_name"), textAt(*b, "ledger_name"));
    });
  }
  return groups;
}

boost::json::array toJson(const std::vector<TrialBalanceGroup>& groups) {
  boost::json::array out;
  for (const auto& group : groups) {
    boost::json::array rows;
    // Copies the whole row, so the JSON no longer depends on the trial balance it came from.
    for (const auto* row : group.rows) rows.push_back(*row);
    out.push_back({{"group_name", group.group_name}, {"net_debit", group.net_debit},
                   {"net_credit", group.net_credit}, {"rows", std::move(rows)}});
  }
  return out;
}

}  // namespace qv::accounting
