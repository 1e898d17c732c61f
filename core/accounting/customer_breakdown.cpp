/*
 * Groups the rows of a ledger statement by the customer named in their narration. Each row's name
 * is cut out after the dash and folded to a key, and the key leads to the position of its group in
 * the result, where the amounts are added. The groups are sorted once the rows are done, and
 * toJson writes them in that order.
 */
#include "core/accounting/customer_breakdown.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "core/accounting/statement_fields.h"

namespace qv::accounting {
namespace {

constexpr std::string_view kDash = "\u2014";
constexpr const char* kNoCustomer = "Manual / Other";

// The cast matters: std::isspace is undefined for negative values, which the bytes of non-ASCII
// text can be where char is signed.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Lower-cases ASCII letters and the Latin-1 capitals; other characters stay as written.
std::string foldCase(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      out[i] = static_cast<char>(std::tolower(c));
    } else if (c == 0xC3 && i + 1 < out.size()) {  // U+00C0–U+00DE (not U+00D7)
      // These capitals are C3 followed by 80 to 9E in UTF-8, and the small letter lies 0x20
      // higher: É is C3 89 and é is C3 A9. Byte 97 is the multiplication sign, which has no small
      // form.
      auto next = static_cast<unsigned char>(out[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string narrationCustomer(std::string_view narration) {
  const size_t dash = narration.find(kDash);
  if (dash == std::string_view::npos) return {};
  // Skips the whole dash, which takes several bytes in UTF-8. A later dash stays part of the name.
  return std::string(trim(narration.substr(dash + kDash.size())));
}

CustomerBreakdown customerBreakdown(const boost::json::object& statement) {
  CustomerBreakdown result;
  std::unordered_map<std::string, size_t> byKey;
  forEachObject(arrayAt(statement, "rows"), [&](const boost::json::object& row) {
    std::string customer = narrationCustomer(textAt(row, "narration"));
    const bool known = !customer.empty();
    // Rows without a customer share one group that no real name can fall into.
    std::string key = known ? foldCase(customer) : std::string(1, '\0');
    // The map stores positions, not pointers, because push_back may move the groups. The current
    // size is the position a new group is about to get.
    auto [it, added] = byKey.try_emplace(std::move(key), result.groups.size());
    if (added) result.groups.push_back({known ? std::move(customer) : kNoCustomer});
    CustomerGroup& group = result.groups[it->second];
    group.debit += numberAt(row, "debit");
    group.credit += numberAt(row, "credit");
    ++group.count;
    ++result.count;
  });
  // Must follow the loop, since sorting makes the stored positions stale. Equal sums keep the
  // order in which they were first met.
  std::stable_sort(result.groups.begin(), result.groups.end(), [](const auto& a, const auto& b) {
    return a.debit + a.credit > b.debit + b.credit;
  });
  // Taken from the statement and not summed from the groups, which lack the opening balance.
  result.total_debit = numberAt(statement, "total_debit");
  result.total_credit = numberAt(statement, "total_credit");
  return result;
}

boost::json::object toJson(const CustomerBreakdown& breakdown) {
  boost::json::array groups;
  for (const auto& g : breakdown.groups) {
    groups.push_back(boost::json::object{
        {"name", g.name}, {"debit", g.debit}, {"credit", g.credit}, {"count", g.count}});
  }
  return {{"groups", std::move(groups)},
          {"count", breakdown.count},
          {"total_debit", breakdown.total_debit},
          {"total_credit", breakdown.total_credit}};
}

}  // namespace qv::accounting
