// The desktop host's key-value storage engine for the page: an SQLite database in WAL mode,
// one committed transaction per change, keys kept in the order they were first set, and a
// byte quota over keys plus values. It replaces the web view's local storage, whose few
// megabytes a busy counter outgrows and whose writes reach the disk only later.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

inline constexpr std::uint64_t kDefaultStoreQuota = 1ull << 30;  // 1 GiB

class DurableStore {
 public:
  enum class SetStatus { Ok, QuotaExceeded, Failed };
  struct SetResult {
    SetStatus status = SetStatus::Ok;
    std::string message;  // why, when not Ok
    bool ok() const { return status == SetStatus::Ok; }
  };

  // Opens (creating if needed) the database file; `error()` tells why when it failed.
  DurableStore(const std::string& path, std::uint64_t quotaBytes);
  ~DurableStore();
  DurableStore(const DurableStore&) = delete;
  DurableStore& operator=(const DurableStore&) = delete;

  bool isOpen() const { return db_ != nullptr; }
  const std::string& error() const { return error_; }

  std::optional<std::string> get(std::string_view key) const;
  // Committed to disk before it returns. Refused with QuotaExceeded past the quota or when the
  // disk is full; the old value then stays.
  SetResult set(std::string_view key, std::string_view value);
  SetResult remove(std::string_view key);
  std::vector<std::string> keys() const;  // in the order the keys were first set
  std::uint64_t usedBytes() const { return used_; }

  // Copies entries in one transaction (keys already present keep their value) and records
  // `marker`, so a one-time import happens exactly once. False (nothing kept) on failure.
  bool importOnce(std::string_view marker,
                  const std::vector<std::pair<std::string, std::string>>& entries);
  bool hasMarker(std::string_view marker) const;

 private:
  SetResult failure(int code);
  std::optional<std::uint64_t> storedSize(std::string_view key) const;

  sqlite3* db_ = nullptr;
  std::string error_;
  std::uint64_t quota_;
  std::uint64_t used_ = 0;
};

}  // namespace qv::host
