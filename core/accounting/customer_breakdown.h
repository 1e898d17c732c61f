// Who a ledger's postings came from: the rows of its all-time statement grouped by the
// customer named in each narration (POS sales write "POS <invoice> — <customer>").
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace qv::accounting {

// The text after the narration's first "—", white space after the dash skipped and the
// result trimmed; empty when there is no dash.
std::string narrationCustomer(std::string_view narration);

struct CustomerGroup {
  std::string name;  // as first met; "Manual / Other" for rows without a customer
  double debit = 0;
  double credit = 0;
  int count = 0;
};

struct CustomerBreakdown {
  std::vector<CustomerGroup> groups;  // largest debit + credit first
  int count = 0;                      // statement rows
  double total_debit = 0;             // the statement's totals (opening included)
  double total_credit = 0;
};

// From a ledger statement as the facade returns it (`rows` with `narration`, `debit`,
// `credit`; `total_debit`, `total_credit`). Customers differing only in letter case are one.
CustomerBreakdown customerBreakdown(const boost::json::object& statement);

boost::json::object toJson(const CustomerBreakdown& breakdown);

}  // namespace qv::accounting
