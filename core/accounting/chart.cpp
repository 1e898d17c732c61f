/*
 * Holds the default groups and ledgers as seed tables, builds records from them and decides which
 * records may be deleted or moved. The ledger table points into the group table by id, and the two
 * builders copy the rows in order into fresh records. The checks work on lists handed in by the
 * caller and change nothing, so their answer is as current and complete as those lists.
 */
#include "core/accounting/chart.h"

#include <algorithm>

namespace qv::accounting {
namespace {
constexpr auto& G = DEFAULT_GROUP_IDS;
constexpr auto& L = DEFAULT_LEDGER_IDS;
}  // namespace

// A parent stands above its children, as current_liab does above duties_taxes, so records created
// in this order find their parent already there. The last column is true exactly for the income
// and expense rows. The array size is part of the type: an extra row fails to compile, but a
// missing one leaves a blank seed at the end.
const std::array<DefaultGroupSeed, 18> DEFAULT_GROUPS{{
    {"capital", G.capital, "Capital Account", "", nature::equity, false},
    {"loans", G.loans, "Loans (Liability)", "", nature::liability, false},
    {"current_liab", G.current_liab, "Current Liabilities", "", nature::liability, false},
    {"duties_taxes", G.duties_taxes, "Duties & Taxes", G.current_liab, nature::liability, false},
    {"sundry_creditors", G.sundry_creditors, "Sundry Creditors", G.current_liab,
     nature::liability, false},
    {"fixed_assets", G.fixed_assets, "Fixed Assets", "", nature::asset, false},
    {"investments", G.investments, "Investments", "", nature::asset, false},
    {"current_assets", G.current_assets, "Current Assets", "", nature::asset, false},
    {"cash_in_hand", G.cash_in_hand, "Cash-in-Hand", G.current_assets, nature::asset, false},
    {"bank_accounts", G.bank_accounts, "Bank Accounts", G.current_assets, nature::asset, false},
    {"sundry_debtors", G.sundry_debtors, "Sundry Debtors", G.current_assets, nature::asset,
     false},
    {"stock_in_hand", G.stock_in_hand, "Stock-in-Hand", G.current_assets, nature::asset, false},
    {"sales_accounts", G.sales_accounts, "Sales Accounts", "", nature::income, true},
    {"direct_income", G.direct_income, "Direct Incomes", "", nature::income, true},
    {"indirect_income", G.indirect_income, "Indirect Incomes", "", nature::income, true},
    {"purchase_accounts", G.purchase_accounts, "Purchase Accounts", "", nature::expense, true},
    {"direct_expenses", G.direct_expenses, "Direct Expenses", "", nature::expense, true},
    {"indirect_expenses", G.indirect_expenses, "Indirect Expenses", "", nature::expense, true},
}};

// The last column must be the id of a row in DEFAULT_GROUPS, because a ledger has no nature of its
// own here and takes its place in the chart from its group.
const std::array<DefaultLedgerSeed, 12> DEFAULT_LEDGERS{{
    {"cash", L.cash, "Cash A/c", G.cash_in_hand},
    {"upi_bank", L.upi_bank, "UPI / Bank A/c", G.bank_accounts},
    {"sales", L.sales, "Sales A/c", G.sales_accounts},
    {"service_income", L.service_income, "Service Income", G.direct_income},
    {"sales_return", L.sales_return, "Sales Return A/c", G.sales_accounts},
    {"gst_output", L.gst_output, "GST Output", G.duties_taxes},
    {"purchase", L.purchase, "Purchase A/c", G.purchase_accounts},
    {"capital", L.capital, "Owner's Capital A/c", G.capital},
    {"debtors", L.debtors, "Sundry Debtors", G.sundry_debtors},
    {"creditors", L.creditors, "Sundry Creditors", G.sundry_creditors},
    {"stock", L.stock, "Stock-in-Hand", G.stock_in_hand},
    {"cogs", L.cogs, "Cost of Goods Sold", G.direct_expenses},
}};

std::vector<Group> defaultGroups(const std::string& createdAt) {
  std::vector<Group> groups;
  for (const auto& seed : DEFAULT_GROUPS) {
    Group group;
    group.id = seed.id;
    group.name = seed.name;
    // A top-level group keeps parent_id unset instead of holding an empty string, because the
    // checks below treat an unset parent as the end of the chain.
    if (!seed.parent_id.empty()) group.parent_id = std::string(seed.parent_id);
    group.nature = seed.nature;
    group.is_default = true;
    group.is_pl = seed.is_pl;
    group.created_at = createdAt;
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<Ledger> defaultLedgers(const std::string& createdAt) {
  std::vector<Ledger> ledgers;
  for (const auto& seed : DEFAULT_LEDGERS) {
    Ledger ledger;
    ledger.id = seed.id;
    ledger.name = seed.name;
    ledger.group_id = seed.group_id;
    ledger.opening_balance = 0;
    // The debit side is used even for ledgers such as capital and sales. It carries no amount
    // while the opening balance is zero.
    ledger.opening_type = DEBIT;
    ledger.is_default = true;
    ledger.created_at = createdAt;
    ledgers.push_back(std::move(ledger));
  }
  return ledgers;
}

// The first rule that fails gives the reason, so a group with both children and ledgers is
// reported for its children. Looking at direct children is enough, since a deeper descendant
// implies a direct child.
Result checkGroupDeletion(std::string_view id, const std::vector<Group>& groups,
                          const std::vector<Ledger>& ledgers) {
  const auto group =
      std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.id == id; });
  if (group == groups.end()) return Result::refused("Group not found.");
  if (group->is_default) return Result::refused("Cannot delete a default group.");
  if (std::any_of(groups.begin(), groups.end(),
                  [&](const Group& g) { return g.parent_id && *g.parent_id == id; })) {
    return Result::refused("Group has child groups — delete those first.");
  }
  if (std::any_of(ledgers.begin(), ledgers.end(),
                  [&](const Ledger& l) { return l.group_id == id; })) {
    return Result::refused("Group has ledgers — reassign or delete them first.");
  }
  return Result::success();
}

// Use is judged by voucher entries, and the search stops at the first match. The vouchers come
// last because scanning their entries is the longest step.
Result checkLedgerDeletion(std::string_view id, const std::vector<Ledger>& ledgers,
                           const std::vector<Voucher>& vouchers) {
  const auto ledger =
      std::find_if(ledgers.begin(), ledgers.end(), [&](const Ledger& l) { return l.id == id; });
  if (ledger == ledgers.end()) return Result::refused("Ledger not found.");
  if (ledger->is_default) return Result::refused("Cannot delete a default ledger.");
  for (const auto& voucher : vouchers) {
    for (const auto& entry : voucher.entries) {
      if (entry.ledger_id == id) {
        return Result::refused("Ledger has voucher entries — delete those vouchers first.");
      }
    }
  }
  return Result::success();
}

bool wouldCreateCycle(std::string_view groupId, const std::optional<std::string>& parentId,
                      const std::vector<Group>& groups) {
  // Walk up from the new parent; meeting the group itself means a loop. The step limit also
  // stops on a loop already present in restored data.
  std::optional<std::string> current = parentId;
  // For N groups the loop runs at most N + 1 times. A chain without a loop passes each group at
  // most once and may end on an id that is not in the list, so it finishes within that limit.
  for (size_t steps = 0; current && steps <= groups.size(); ++steps) {
    // With b under a and c under b, moving a under c visits c, then b, then a, and matches on the
    // third step. Choosing a group as its own parent matches on the first.
    if (*current == groupId) return true;
    const auto parent = std::find_if(groups.begin(), groups.end(),
                                     [&](const Group& g) { return g.id == *current; });
    // An unknown parent id ends the chain, so no path leads back to the group.
    if (parent == groups.end()) return false;
    current = parent->parent_id;
  }
  // A parent still pending after the limit means the chain circles higher up without passing
  // groupId. That also counts as a cycle. With no parent at all the loop is skipped and the answer
  // is false.
  return current.has_value();
}

}  // namespace qv::accounting
