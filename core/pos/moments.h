// Texts of local moments as the POS records carry them (timestamps: platform::isoTimestamp).
#pragma once

#include <cstdint>
#include <string>

#include "core/platform/services.h"

namespace qv::pos {

std::string dateStamp(const platform::LocalDateTime& local);      // 20250305
std::string localDateText(const platform::LocalDateTime& local);  // 05/03/2025
std::string localTimeText(const platform::LocalDateTime& local);  // 18:04:09

}  // namespace qv::pos
