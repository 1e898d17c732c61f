#include "core/platform/memory_storage.h"

namespace qv::platform {

size_t MemoryStorage::utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;  // lead bytes; 4-byte = pair
  }
  return units;
}

std::optional<std::string> MemoryStorage::getItem(std::string_view key) const {
  const auto found = items_.find(key);
  if (found == items_.end()) return std::nullopt;
  return found->second;
}

SetResult MemoryStorage::setItem(std::string_view key, std::string_view value) {
  ++setCalls_;
  if (failAtCall_ == setCalls_) {
    failAtCall_ = 0;
    return injected_;
  }
  const auto found = items_.find(key);
  const size_t before = found == items_.end() ? 0 : utf16Length(key) + utf16Length(found->second);
  const size_t after = used_ - before + utf16Length(key) + utf16Length(value);
  if (quota_ && after > *quota_) {
    return {SetStatus::QuotaExceeded,
            "QuotaExceededError: Setting the value of '" + std::string(key) +
                "' exceeded the quota."};
  }
  if (found == items_.end()) {
    items_.emplace(std::string(key), std::string(value));
  } else {
    found->second.assign(value);
  }
  used_ = after;
  return {};
}

SetResult MemoryStorage::removeItem(std::string_view key) {
  if (failRemovals_) return {SetStatus::Failed, "UnknownError: simulated remove failure"};
  const auto found = items_.find(key);
  if (found != items_.end()) {
    used_ -= utf16Length(key) + utf16Length(found->second);
    items_.erase(found);
  }
  return {};
}

std::vector<std::string> MemoryStorage::keys() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& entry : items_) out.push_back(entry.first);
  return out;
}

void MemoryStorage::failWrite(int n, SetStatus status, std::string error) {
  failAtCall_ = setCalls_ + n;
  injected_ = {status, std::move(error)};
}

void MemoryStorage::clear() {
  items_.clear();
  used_ = 0;
}

}  // namespace qv::platform
