// The two master lists of the chart as files: the groups' export rows and "Chart of Accounts"
// print, and the Ledgers screen's list (its filters and order) with its export rows and
// "Ledgers Master" print. Rows are shared by CSV and XLSX; PDFs are draw-lists
// (core/export/pdf.h).
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "core/accounting/group_tree.h"
#include "core/accounting/records.h"
#include "core/platform/services.h"

namespace qv::accounting {

// Every group, whatever the screen's filters, in path order; header first.
boost::json::array groupExportRows(const std::vector<Group>& groups,
                                   const std::vector<Ledger>& ledgers,
                                   const FiguresByLedger& figures);
boost::json::object groupsPdf(const std::vector<Group>& groups, const std::vector<Ledger>& ledgers,
                              const FiguresByLedger& figures, std::string_view symbol,
                              const platform::Clock& clock);

struct LedgerFilters {
  std::string search;    // the name contains it (trimmed, ignoring case)
  std::string group_id;  // empty: every group
};

struct LedgerListRow {
  Ledger ledger;
  std::string group_name;  // empty when the group is gone
  LedgerFigures figures;
};

// The ledgers that pass the filters, in name order.
std::vector<LedgerListRow> ledgerList(const std::vector<Ledger>& ledgers,
                                      const std::vector<Group>& groups,
                                      const FiguresByLedger& figures, const LedgerFilters& filters);

// "Dr" when net is positive, "Cr" when negative, empty when 0.
std::string_view closingSide(double net);

boost::json::array ledgerExportRows(const std::vector<LedgerListRow>& rows);
boost::json::object ledgersPdf(const std::vector<LedgerListRow>& rows, std::string_view symbol,
                               const platform::Clock& clock);

// The local date and time of now as the prints' subtitles write it (DD/MM/YYYY HH:MM).
std::string generatedStamp(const platform::Clock& clock);

}  // namespace qv::accounting
