// The statements as workbooks: the sheets (name and rows of text and number cells) each
// screen's "Excel" button writes, built from the statements as the facade hands them over.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>

#include "core/accounting/statement_views.h"

namespace qv::accounting {

// A ledger's name made into a sheet name: its first 30 characters with each character a
// sheet name cannot hold (: \ / ? * [ ]) written as "-", and an apostrophe at either end
// (also refused) as "-"; "Ledger" when nothing is left.
std::string ledgerSheetName(std::string_view ledgerName);

// Each returns the workbook's sheets: [{ "name", "rows" }]. `label`: the period's label (the
// balance sheet's as-of date).
boost::json::array dayBookSheets(const DayBook& book, std::string_view label);
boost::json::array ledgerStatementSheets(const boost::json::object& statement, std::string_view label);
boost::json::array trialBalanceSheets(const boost::json::object& trialBalance, std::string_view label);
boost::json::array profitAndLossSheets(const boost::json::object& profitAndLoss, std::string_view label);
boost::json::array tradingAccountSheets(const boost::json::object& tradingAccount, std::string_view label);
boost::json::array balanceSheetSheets(const boost::json::object& balanceSheet, std::string_view asOf);

}  // namespace qv::accounting
