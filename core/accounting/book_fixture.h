// Test fixture: an accounting store over the in-memory services (UTC+05:30 local time).
#pragma once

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
};

inline VoucherEntry debit(std::string ledger, double amount) {
  return {std::move(ledger), amount, std::string(DEBIT), {}};
}
inline VoucherEntry credit(std::string ledger, double amount) {
  return {std::move(ledger), amount, std::string(CREDIT), {}};
}

}  // namespace qv::accounting::testing
