// The default chart every installation starts with, and the rules that keep default and
// referenced records from being deleted. Pure: the store applies these to what it reads.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting/records.h"

namespace qv::accounting {

// Fixed ids of the default groups; postings, templates and statements address them by these.
inline constexpr struct DefaultGroupIds {
  std::string_view capital = "grp-capital";
  std::string_view loans = "grp-loans";
  std::string_view current_liab = "grp-current-liab";
  std::string_view duties_taxes = "grp-duties-taxes";
  std::string_view sundry_creditors = "grp-creditors";
  std::string_view fixed_assets = "grp-fixed-assets";
  std::string_view investments = "grp-investments";
  std::string_view current_assets = "grp-current-assets";
  std::string_view cash_in_hand = "grp-cash";
  std::string_view bank_accounts = "grp-bank";
  std::string_view sundry_debtors = "grp-debtors";
  std::string_view stock_in_hand = "grp-stock";
  std::string_view sales_accounts = "grp-sales";
  std::string_view direct_income = "grp-direct-income";
  std::string_view indirect_income = "grp-indirect-income";
  std::string_view purchase_accounts = "grp-purchase";
  std::string_view direct_expenses = "grp-direct-exp";
  std::string_view indirect_expenses = "grp-indirect-exp";
} DEFAULT_GROUP_IDS{};

inline constexpr struct DefaultLedgerIds {
  std::string_view cash = "led-cash";
  std::string_view upi_bank = "led-upi-bank";
  std::string_view sales = "led-sales";
  std::string_view service_income = "led-service-income";
  std::string_view sales_return = "led-sales-return";
  std::string_view gst_output = "led-gst-output";
  std::string_view purchase = "led-purchase";
  std::string_view capital = "led-capital";
  std::string_view debtors = "led-debtors-default";
  std::string_view creditors = "led-creditors-default";
  std::string_view stock = "led-stock";
  std::string_view cogs = "led-cogs";
} DEFAULT_LEDGER_IDS{};

struct DefaultGroupSeed {
  std::string_view key;  // the name of the id in DEFAULT_GROUP_IDS
  std::string_view id;
  std::string_view name;
  std::string_view parent_id;  // empty: top level
  std::string_view nature;
  bool is_pl;
};

struct DefaultLedgerSeed {
  std::string_view key;  // the name of the id in DEFAULT_LEDGER_IDS
  std::string_view id;
  std::string_view name;
  std::string_view group_id;
};

// Seed order is the order of these tables.
extern const std::array<DefaultGroupSeed, 18> DEFAULT_GROUPS;
extern const std::array<DefaultLedgerSeed, 12> DEFAULT_LEDGERS;

// Freshly built default records, all stamped with `createdAt`.
std::vector<Group> defaultGroups(const std::string& createdAt);
std::vector<Ledger> defaultLedgers(const std::string& createdAt);

// The deletion rules, checked in order; `ok` means the record may be removed.
Result checkGroupDeletion(std::string_view id, const std::vector<Group>& groups,
                          const std::vector<Ledger>& ledgers);
Result checkLedgerDeletion(std::string_view id, const std::vector<Ledger>& ledgers,
                           const std::vector<Voucher>& vouchers);

// Whether giving `groupId` the parent `parentId` would make the group its own ancestor.
bool wouldCreateCycle(std::string_view groupId, const std::optional<std::string>& parentId,
                      const std::vector<Group>& groups);

}  // namespace qv::accounting
