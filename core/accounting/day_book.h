// The day book: the vouchers of a period, newest first.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <vector>

#include "core/accounting/ledger_balances.h"
#include "core/accounting/statement_views.h"

namespace qv::accounting {

// The stored vouchers inside the range (pointers into `book`), by date newest first, ties by
// created_at newest first, otherwise in stored order.
std::vector<const boost::json::object*> dayBookOf(const StoredBook& book, const DateRange& range);

// The day book of the range and voucher type ("all" or empty: every type) as dayBook gives it
// for dayBookOf's vouchers, its count and turnover over all of them but only the first `limit`
// vouchers in its days: those are read from the stored list where they stand, the rest never.
DayBook dayBookPage(const StoredBook& book, const DateRange& range, std::string_view type,
                    const LedgerNames& names, size_t limit);

// The same vouchers as the JSON text of a list, each voucher exactly as stored.
std::string dayBookText(AccountingStore& store, const DateRange& range);

}  // namespace qv::accounting
