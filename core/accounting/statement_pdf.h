// The printed statements: one A4 draw-list per screen (the Accounts area's page conventions,
// core/export/pdf.h), built from the statements as the facade hands them over, and the file
// name each is saved under.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>

#include "core/accounting/statement_views.h"
#include "core/export/pdf.h"

namespace qv::accounting {

// What every statement document is told besides its figures.
struct StatementHeading {
  std::string symbol = "\u20B9";  // the currency symbol (drawn through pdfSafeText)
  std::string label;              // the period's label; the balance sheet's as-of date
  std::string generated;          // the local date and time (the day book's subtitle)
};

// The statement kinds; each is also the start of its files' names.
inline constexpr std::string_view kDayBook = "day-book";
inline constexpr std::string_view kLedgerStatement = "ledger";
inline constexpr std::string_view kTrialBalance = "trial-balance";
inline constexpr std::string_view kTradingAccount = "trading-account";
inline constexpr std::string_view kProfitAndLoss = "profit-loss";
inline constexpr std::string_view kBalanceSheet = "balance-sheet";

// kind + "-" + slug + extension; the ledger statement's slug is its ledger's name with runs
// of white space as "-", lower-cased; the balance sheet's is its date.
std::string statementFileName(std::string_view kind, std::string_view slug, std::string_view extension);

exporting::PdfDocument dayBookPdf(const DayBook& book, const StatementHeading& heading);
// `statement`: the ledger statement (with its `ledger` and `group` records).
exporting::PdfDocument ledgerStatementPdf(const boost::json::object& statement,
                                          const StatementHeading& heading);
exporting::PdfDocument trialBalancePdf(const boost::json::object& trialBalance,
                                       const StatementHeading& heading);
exporting::PdfDocument profitAndLossPdf(const boost::json::object& profitAndLoss,
                                        const StatementHeading& heading);
exporting::PdfDocument tradingAccountPdf(const boost::json::object& tradingAccount,
                                         const StatementHeading& heading);
exporting::PdfDocument balanceSheetPdf(const boost::json::object& balanceSheet,
                                       const StatementHeading& heading);

}  // namespace qv::accounting
