// The fiscal year: which one is active, closing it (optionally with a closing journal that
// moves the year's result into the owner's capital) and re-opening the last closure.
//
// A close or re-open is stored whole or not at all: the closing voucher, with the journal
// serial it takes, and the settings change are written in one all-or-nothing batch.
#pragma once

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "core/accounting/records.h"

namespace qv::platform {
class Clock;
}  // namespace qv::platform

namespace qv::accounting {

class AccountingStore;

struct FiscalYear {
  std::string from;   // YYYY-MM-DD, first day
  std::string to;     // YYYY-MM-DD, last day
  std::string label;  // "FY 2025-26"
};

// The stored start when a close or re-open set one; otherwise the latest start on or before
// the local date now.
FiscalYear fiscalYearOf(const AccountingSettings& settings, const platform::Clock& clock);
FiscalYear getCurrentFiscalYear(AccountingStore& store);

inline constexpr std::string_view CLOSE_NOT_STORED =
    "The fiscal year could not be closed: storage is full or unavailable.";
inline constexpr std::string_view REOPEN_NOT_STORED =
    "The fiscal year could not be re-opened: storage is full or unavailable.";

struct CloseOutcome {
  bool ok = false;
  std::string reason;                      // when not ok
  std::optional<FiscalYearClosure> closure;  // when ok
};

CloseOutcome closeFiscalYear(AccountingStore& store, bool postClosingJournal = true);
Result reopenLastFiscalYear(AccountingStore& store);

boost::json::object toJson(const FiscalYear& year);
boost::json::object toJson(const CloseOutcome& outcome);

}  // namespace qv::accounting
