// Texts of moments as the POS records carry them.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform/services.h"

namespace qv::pos {

std::string isoTimestamp(int64_t epochMillis);                    // 2025-03-05T10:15:30.123Z
std::string dateStamp(const platform::LocalDateTime& local);      // 20250305
std::string localDateText(const platform::LocalDateTime& local);  // 05/03/2025
std::string localTimeText(const platform::LocalDateTime& local);  // 18:04:09

}  // namespace qv::pos
