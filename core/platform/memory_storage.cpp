#include "core/platform/memory_storage.h"

#include <cstdint>
#include <cstring>

namespace qv::platform {
namespace {

// One unit per lead byte; a four-byte sequence's lead counts a surrogate pair.
size_t unitsOfByte(unsigned char c) { return ((c & 0xC0) != 0x80) + (c >= 0xF0); }

}  // namespace

size_t MemoryStorage::utf16Length(std::string_view utf8) {
  size_t units = 0, i = 0;
  for (; i + 8 <= utf8.size(); i += 8) {  // ASCII eight bytes at a time: stored texts are Base64
    uint64_t word;
    std::memcpy(&word, utf8.data() + i, 8);
    if ((word & 0x8080808080808080ull) == 0) {
      units += 8;
      continue;
    }
    for (size_t k = i; k < i + 8; ++k) units += unitsOfByte(static_cast<unsigned char>(utf8[k]));
  }
  for (; i < utf8.size(); ++i) units += unitsOfByte(static_cast<unsigned char>(utf8[i]));
  return units;
}

void MemoryStorage::checkRead() const {
  if (failReads_) throw StorageReadError("UnknownError: simulated read failure");
}

std::optional<std::string> MemoryStorage::getItem(std::string_view key) const {
  checkRead();
  const auto found = items_.find(key);
  if (found == items_.end()) return std::nullopt;
  return found->second.text;
}

SetResult MemoryStorage::setItem(std::string_view key, std::string_view value) {
  ++setCalls_;
  if (failAtCall_ == setCalls_) {
    failAtCall_ = 0;
    return injected_;
  }
  if (!failingKey_.empty() && key == failingKey_) {
    return {SetStatus::Failed, "UnknownError: simulated write failure of " + failingKey_};
  }
  const auto found = items_.find(key);
  const size_t keyUnits = utf16Length(key);
  const size_t before = found == items_.end() ? 0 : keyUnits + found->second.units;
  const size_t valueUnits = utf16Length(value);
  const size_t after = used_ - before + keyUnits + valueUnits;
  if (quota_ && after > *quota_) {
    return {SetStatus::QuotaExceeded,
            "QuotaExceededError: Setting the value of '" + std::string(key) +
                "' exceeded the quota."};
  }
  if (found == items_.end()) {
    items_.emplace(std::string(key), Entry{std::string(value), valueUnits, ++lastStamp_});
  } else {
    found->second.text.assign(value);
    found->second.units = valueUnits;
    found->second.stamp = ++lastStamp_;
  }
  used_ = after;
  return {};
}

bool MemoryStorage::beginTransaction() {
  if (!transactions_ || atBegin_) return false;
  atBegin_.emplace(items_, used_);
  return true;
}

SetResult MemoryStorage::endTransaction(bool commit) {
  if (!atBegin_) return {SetStatus::Failed, "UnknownError: no transaction is open"};
  SetResult result;
  if (commit && failCommit_) {
    failCommit_ = false;
    commit = false;
    result = {SetStatus::Failed, "UnknownError: simulated commit failure"};
  }
  if (commit) {
    ++commits_;
  } else {
    items_ = std::move(atBegin_->first);
    used_ = atBegin_->second;
  }
  atBegin_.reset();
  return result;
}

SetResult MemoryStorage::removeItem(std::string_view key) {
  if (failRemovals_) return {SetStatus::Failed, "UnknownError: simulated remove failure"};
  const auto found = items_.find(key);
  if (found != items_.end()) {
    used_ -= utf16Length(key) + found->second.units;
    items_.erase(found);
  }
  return {};
}

bool MemoryStorage::readInto(std::string_view key, std::string& out) const {
  checkRead();
  const auto found = items_.find(key);
  if (found == items_.end()) return false;
  out.assign(found->second.text);
  return true;
}

std::optional<uint64_t> MemoryStorage::changeStamp(std::string_view key) const {
  checkRead();
  const auto found = items_.find(key);
  return found == items_.end() ? 0 : found->second.stamp;  // every set stamps 1 or more
}

std::vector<std::string> MemoryStorage::keys() const {
  checkRead();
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
