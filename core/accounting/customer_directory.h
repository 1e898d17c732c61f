// The customer directory: every customer the POS recorded with the sales that match it, what
// it spent and still owes and its last visit; its search, and its CSV rows and PDFs in the
// basic and the full level of detail. Read-only: nothing here changes a record.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/services.h"
#include "core/pos/records.h"

namespace qv::accounting {

struct DirectoryInvoice {
  std::string invoice_number;
  std::string created_at;
  std::string payment_mode;
  double total = 0;
  double balance = 0;
};

struct DirectoryRow {
  pos::Customer customer;
  std::vector<DirectoryInvoice> invoices;  // newest created_at first
  double spent = 0;                        // sum of totals, rounded
  double due = 0;                          // sum of positive balances, rounded
  std::string last_visit;                  // the latest created_at; empty when none
};

// Phone, or the name when the phone is blank; trimmed and lower-cased. Empty: matches nobody.
std::string customerKey(std::string_view phone, std::string_view name);

// One row per customer, largest total spent first (ties keep the customer list's order).
// `storedTransactions` is the stored sales list as it is: only the members used are read.
std::vector<DirectoryRow> customerDirectory(const std::vector<pos::Customer>& customers,
                                            const boost::json::array& storedTransactions);

// The search text as rows are matched against it: trimmed and lower-cased.
std::string directoryNeedle(std::string_view search);
// Name, phone and address lower-cased and joined by line feeds: a row is listed when this
// contains the needle (a needle never holds a line feed, so it cannot span two fields).
std::string directorySearchText(const pos::Customer& customer);
std::vector<DirectoryRow> filterDirectory(std::vector<DirectoryRow> rows, std::string_view search);

// What the screen shows, amounts already written with the symbol:
// {"count", "rows":[{"id","phone","name","address","invoices","spent","due","last_visit","search"}]}.
boost::json::object directoryView(const std::vector<DirectoryRow>& rows, std::string_view symbol,
                                  const platform::Clock& clock);

// "customers-basic-2026-01-15.csv": the UTC date of now.
std::string directoryFileName(bool full, std::string_view extension, int64_t nowMillis);

// The CSV rows (header first) of the listed rows.
boost::json::array directoryCsvRows(const std::vector<DirectoryRow>& rows, bool full,
                                    const platform::Clock& clock);

// The PDF draw-list (core/export/pdf.h) of the listed rows.
boost::json::object directoryPdf(const std::vector<DirectoryRow>& rows, bool full,
                                 std::string_view symbol, const platform::Clock& clock);

}  // namespace qv::accounting
