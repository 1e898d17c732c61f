// Invoice and booking numbers: the template language and the serial counters' keys.
// Taking a number (reading, incrementing and storing a counter) is PosStore's job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/services.h"

namespace qv::pos {

// Expands {YYYY}, {YY}, {MM}, {DD} (in that order, each everywhere) and then {SEQ} and
// {SEQ:n} in one pass. Everything else is copied unchanged.
std::string formatInvoiceNumber(std::string_view templateText, int64_t serial,
                                const platform::LocalDateTime& date);

// "BKG-" + YYYYMMDD + "-" + the serial zero-filled to 4 digits.
std::string formatBookingNumber(int64_t serial, const platform::LocalDateTime& date);

// The counter key of an invoice number taken on `date` under `scope`.
std::string invoiceCounterKey(std::string_view scope, const platform::LocalDateTime& date);
std::string bookingCounterKey(const platform::LocalDateTime& date);

// A stored counter's value: its leading base-10 digits (after blanks and a sign); text that
// does not begin with a number counts as 0, like an absent counter.
int64_t readCounter(const std::optional<std::string>& stored);

}  // namespace qv::pos
