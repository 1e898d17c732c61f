// What the statement screens and their exports show, worked out from the statements as the
// facade hands them over (JSON objects, field names as stored): the day book by date, the
// trial balance by group. The screens and the documents read the same shapes.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv::accounting {

using LedgerNames = std::unordered_map<std::string, std::string>;  // id → name

// Names as the screens sort them: letters compared without case first, then as written.
bool namesInOrder(std::string_view a, std::string_view b);

// ---- day book ----

struct DayBookEntry {
  std::string side;         // "Dr" or "Cr"
  std::string ledger_name;  // empty when the ledger is unknown
  double amount = 0;
};

struct DayBookVoucher {
  std::string id, type, number, narration, source;
  double debit_sum = 0;
  std::vector<DayBookEntry> entries;
};

struct DayBookDay {
  std::string date;
  std::vector<DayBookVoucher> vouchers;
};

struct DayBook {
  std::vector<DayBookDay> days;  // newest date first, vouchers in day-book order
  int count = 0;
  double turnover = 0;           // the sum of the listed vouchers' debit sums
};

// The day book's vouchers (newest first) of one type ("" or "all" for every type).
DayBook dayBook(const std::vector<const boost::json::object*>& vouchers, std::string_view type,
                const LedgerNames& names);
DayBook dayBook(const boost::json::array& vouchers, std::string_view type, const LedgerNames& names);
boost::json::object toJson(const DayBook& book);

// ---- trial balance ----

struct TrialBalanceGroup {
  std::string group_name;
  double net_debit = 0;   // the sums of its ledgers' figures
  double net_credit = 0;
  std::vector<const boost::json::object*> rows;  // into the trial balance, by ledger name
};

// The rows grouped by `group_name`, groups and ledgers sorted by name.
std::vector<TrialBalanceGroup> trialBalanceGroups(const boost::json::object& trialBalance);
boost::json::array toJson(const std::vector<TrialBalanceGroup>& groups);

}  // namespace qv::accounting
