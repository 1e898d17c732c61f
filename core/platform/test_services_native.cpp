#include "core/platform/test_services.h"

#include "core/platform/calendar.h"

namespace qv::platform {

LocalDateTime FixedClock::toLocal(int64_t epochMillis) const {
  return localDateTimeAt(epochMillis, offset_);
}

LocalDateTime ZoneClock::toLocal(int64_t epochMillis) const {
  int offset = offset_;
  // Needs changes_ sorted by ascending `at`, since the loop stops at the first later one; a change
  // applies from its own instant on.
  for (const Change& change : changes_) {
    if (change.at > epochMillis) break;
    offset = change.offsetMinutes;
  }
  return localDateTimeAt(epochMillis, offset);
}

void SeededRandom::fill(uint8_t* out, size_t length) {
  // Each started block of 8 uses one step of state_, so two 4-byte fills differ from one 8-byte
  // fill.
  for (size_t i = 0; i < length; i += 8) {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (size_t b = 0; b < 8 && i + b < length; ++b) out[i + b] = static_cast<uint8_t>(z >> (8 * b));
  }
}

bool CapturingLog::contains(std::string_view text) const {
  for (const auto& entry : entries) {
    if (entry.line.find(text) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> CapturingLog::lines() const {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.line);
  return out;
}

}  // namespace qv::platform
