// The single-voucher A4 print: title, number and date, the entries in debit and credit
// columns, the totals, the wrapped narration and the signature line.
#pragma once

#include <boost/json.hpp>

#include <string_view>
#include <vector>

#include "core/accounting/records.h"

namespace qv::accounting {

// The draw-list of one voucher; ledger names come from `ledgers` ("—" for an unknown one).
boost::json::object singleVoucherPdf(const Voucher& voucher, const std::vector<Ledger>& ledgers,
                                     std::string_view symbol);

}  // namespace qv::accounting
