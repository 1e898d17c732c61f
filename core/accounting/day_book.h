// The day book: the vouchers of a period, newest first.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <vector>

#include "core/accounting/ledger_balances.h"

namespace qv::accounting {

// The stored vouchers inside the range (pointers into `book`), by date newest first, ties by
// created_at newest first, otherwise in stored order.
std::vector<const boost::json::object*> dayBookOf(const StoredBook& book, const DateRange& range);

// The same vouchers as the JSON text of a list, each voucher exactly as stored.
std::string dayBookText(AccountingStore& store, const DateRange& range);

}  // namespace qv::accounting
