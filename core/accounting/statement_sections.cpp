/*
 * Turns ledger balances into the grouped blocks of a statement. A row of the wanted nature is
 * signed by that nature, rounded, and added to the section of its group, which is created when the
 * group is first met; the sections are sorted once all rows are in. The grand total and the JSON
 * are taken from finished sections, so they build on the same rounded figures.
 */
#include "core/accounting/statement_sections.h"

#include <algorithm>

#include "core/accounting/records.h"
#include "core/pos/rounding.h"

namespace qv::accounting {
namespace json = boost::json;
using pos::roundMoney;

double figureByNature(const LedgerBalance& row) {
  const bool debitNormal = row.nature == nature::asset || row.nature == nature::expense;
  return debitNormal ? row.debit - row.credit : row.credit - row.debit;
}

std::vector<StatementSection> buildSections(
    const std::vector<LedgerBalance>& rows, std::string_view nature,
    const std::function<bool(const LedgerBalance&)>& keep) {
  std::vector<StatementSection> sections;
  for (const auto& row : rows) {
    if (row.nature != nature || (keep && !keep(row))) continue;
    const double amount = roundMoney(figureByNature(row));
    // Tested after rounding and before the group lookup, so a group whose ledgers all round to
    // zero gets no section.
    if (amount == 0) continue;
    auto section = std::find_if(sections.begin(), sections.end(), [&](const StatementSection& s) {
      return s.group_id == row.group_id;
    });
    if (section == sections.end()) {
      sections.push_back({row.group_id, row.group_name, {}, 0});
      // push_back may move the sections in memory, so the iterator from the search is replaced.
      section = std::prev(sections.end());
    }
    section->ledgers.push_back({row.ledger_id, row.ledger_name, amount});
    // Adds the rounded amount, so the subtotal agrees with the ledgers listed.
    section->subtotal = roundMoney(section->subtotal + amount);
  }
  std::stable_sort(sections.begin(), sections.end(),
                   [](const StatementSection& a, const StatementSection& b) {
                     return a.subtotal > b.subtotal;
                   });
  return sections;
}

double sectionsTotal(const std::vector<StatementSection>& sections) {
  double total = 0;
  for (const auto& section : sections) total += section.subtotal;
  return roundMoney(total);
}

json::array toJson(const std::vector<StatementSection>& sections) {
  json::array out;
  out.reserve(sections.size());
  for (const auto& section : sections) {
    json::array ledgers;
    ledgers.reserve(section.ledgers.size());
    for (const auto& ledger : section.ledgers) {
      ledgers.push_back(
          json::object{{"id", ledger.id}, {"name", ledger.name}, {"amount", ledger.amount}});
    }
    out.push_back(json::object{{"group_id", section.group_id},
                               {"group_name", section.group_name},
                               {"ledgers", std::move(ledgers)},
                               {"subtotal", section.subtotal}});
  }
  return out;
}

}  // namespace qv::accounting
