// Test fixture: an accounting store over the in-memory services (UTC+05:30 local time).
#pragma once

#include "core/accounting/chart.h"
#include "core/accounting/store.h"
#include "core/platform/calendar.h"
#include "core/platform/test_services.h"
#include "core/storage/record_store.h"

namespace qv::accounting::testing {

struct Book {
  platform::TestServices env;
  storage::RecordStore records{env.services()};
  AccountingStore store{records};

  // Moves the clock to a UTC calendar time.
  void at(int year, int month, int day, int hour, int minute) {
    env.clock.set(platform::epochMillisOf(year, month, day, hour, minute));
  }

  Voucher voucher(std::string type, std::vector<VoucherEntry> entries, std::string number = {}) {
    Voucher fields;
    fields.type = std::move(type);
    fields.number = std::move(number);
    fields.date = store.todayLocalDate();
    fields.entries = std::move(entries);
    return store.addVoucher(std::move(fields));
  }

  // A journal (or `type`) voucher on a chosen date.
  Voucher on(std::string_view date, std::vector<VoucherEntry> entries,
             std::string_view type = "journal") {
    Voucher fields;
    fields.type = type;
    fields.date = date;
    fields.entries = std::move(entries);
    return store.addVoucher(std::move(fields));
  }

  // A user ledger in `group` with an opening balance.
  std::string ledger(std::string_view name, std::string_view group, double opening = 0,
                     std::string_view side = DEBIT) {
    Ledger fields;
    fields.name = name;
    fields.group_id = group;
    fields.opening_balance = opening;
    fields.opening_type = side;
    return store.addLedger(std::move(fields)).id;
  }
};

inline VoucherEntry debit(std::string_view ledger, double amount) {
  return {std::string(ledger), amount, std::string(DEBIT), {}};
}
inline VoucherEntry credit(std::string_view ledger, double amount) {
  return {std::string(ledger), amount, std::string(CREDIT), {}};
}

// The default chart's fixed ids, short.
inline constexpr const DefaultLedgerIds& L = DEFAULT_LEDGER_IDS;
inline constexpr const DefaultGroupIds& G = DEFAULT_GROUP_IDS;

}  // namespace qv::accounting::testing
