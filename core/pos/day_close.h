// Closing the day: the report of what the counter took since the last close (an X view at
// any time), the counted cash against the expected, and the Z close that stores the report,
// posts a difference to the Cash Over / Short ledger and starts the next report.
//
//   pos::DayClose close(pos, book);
//   const DayReport x = close.report("500");              // the X view, with a float typed
//   auto z = close.closeDay({"500", "", {{500, 3}, {100, 2}}});
//   if (!z.ok) show(z.reason);                             // nothing was stored
#pragma once

#include <boost/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting/store.h"
#include "core/pos/records.h"
#include "core/pos/store.h"

namespace qv::pos {

namespace keys {
inline constexpr const char* kDayCloses = "qv_pos_day_closes";
// The float put in the drawer for the report now open: {"after": closed_at of the last close
// or "", "amount": rupees}. It counts only until the next close.
inline constexpr const char* kOpeningFloat = "qv_pos_opening_float";
}  // namespace keys

inline constexpr std::string_view kCashOverShortLedger = "Cash Over / Short";

// Indian notes and coins, largest first, in rupees.
inline constexpr std::array<int, 10> kDenominations{2000, 500, 200, 100, 50, 20, 10, 5, 2, 1};

// Amounts in paise: everything here is a sum, kept exact.
struct DayReport {
  std::string from;  // ISO time of the last close (exclusive); empty before the first close
  std::string to;    // ISO time the report was made
  std::string date;  // DD/MM/YYYY, local, of `to`
  int sales = 0;
  int64_t opening_float = 0;
  int64_t cash_taken = 0;        // cash kept from sales (change handed back is not kept)
  int64_t upi_taken = 0;
  int64_t pay_later_billed = 0;  // billed and not received
  int64_t refunds_cash = 0, refunds_upi = 0, refunds_due = 0;
  int64_t expected_cash = 0;     // float + cash taken − cash refunds
};

struct DayCloseRecord {
  std::string id;
  std::string number;  // Z-YYYYMMDD
  DayReport report;
  int64_t counted_cash = 0;
  std::optional<std::vector<std::pair<int, int64_t>>> denominations;  // note → count
  int64_t difference = 0;  // counted − expected: above 0 over, below 0 short
  std::string voucher_number;  // the Cash Over / Short journal, when there is a difference
};

boost::json::object toJson(const DayCloseRecord& record);
DayCloseRecord dayCloseFromJson(const boost::json::value& v);
boost::json::object toJson(const DayReport& report);

struct CashCount {
  std::string opening_float;  // as typed; empty is none
  std::string counted_total;  // as typed; used when no denomination is counted
  std::vector<std::pair<int, std::string>> denominations;  // note → count as typed
};

// The counted cash in paise from the count by notes and coins (when any is given) or the
// typed total; a reason when a count is not a whole number of 0 or more, or nothing counted.
struct CountResult {
  bool ok = false;
  std::string reason;
  int64_t paise = 0;
  bool byDenomination = false;
  std::vector<std::pair<int, int64_t>> counts;
};
CountResult countCash(const CashCount& count);

struct CloseResult {
  bool ok = false;
  std::string reason;
  std::optional<DayCloseRecord> record;
};

class DayClose {
 public:
  DayClose(PosStore& pos, accounting::AccountingStore& book) : pos_(pos), book_(book) {}

  // The X view: everything since the last close, with the float as typed (the stored float
  // of this report when nothing is typed).
  DayReport report(std::string_view openingFloat);
  // Keeps the float for this report, entered when the day starts; empty text removes it.
  // A reason when it is not an amount of 0 or more, or could not be stored.
  std::string setOpeningFloat(std::string_view typed);
  // The stored float of this report as "500.00", or empty.
  std::string storedOpeningFloat();
  std::vector<DayCloseRecord> getCloses();
  // The Z close: refused when today is already closed or the count is not readable.
  CloseResult closeDay(const CashCount& count);

 private:
  std::string lastClosedAt();

  PosStore& pos_;
  accounting::AccountingStore& book_;
};

// The report as printed: on the 62 mm roll ("thermal") or A4, as self-contained HTML.
// `record` is a Z close; without it the X view of `report` is printed.
std::string buildDayReportDocument(const DayReport& report, const DayCloseRecord* record,
                                   const ReceiptConfig& config, std::string_view symbol,
                                   std::string_view paperId);

}  // namespace qv::pos
