// An in-memory KeyValueStorage that behaves like the web view's local storage, including
// its per-origin quota counted in UTF-16 characters of keys plus values, and that can be told
// to fail chosen writes. Used by native tests and benchmarks.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/platform/services.h"

namespace qv::platform {

class MemoryStorage final : public KeyValueStorage {
 public:
  // The Chromium / WebKitGTK local-storage limit, in characters of keys plus values.
  static constexpr size_t kBrowserQuota = 5'242'880;

  explicit MemoryStorage(std::optional<size_t> quotaCharacters = std::nullopt)
      : quota_(quotaCharacters) {}

  std::optional<std::string> getItem(std::string_view key) const override;
  SetResult setItem(std::string_view key, std::string_view value) override;
  SetResult removeItem(std::string_view key) override;
  std::vector<std::string> keys() const override;
  bool readInto(std::string_view key, std::string& out) const override;
  std::optional<uint64_t> changeStamp(std::string_view key) const override;

  // Quota in characters (nothing = unlimited). Writes that would exceed it fail with
  // QuotaExceeded, as "QuotaExceededError".
  void setQuota(std::optional<size_t> quotaCharacters) { quota_ = quotaCharacters; }
  // Makes the storage full right now: the quota becomes what is already used.
  void fillUp() { quota_ = usedCharacters(); }
  // The n-th setItem from now (1 = the next one) fails with the given status and error text.
  void failWrite(int n, SetStatus status = SetStatus::Failed,
                 std::string error = "UnknownError: simulated write failure");
  // Every setItem of `key` fails from now on (until cleared with an empty key).
  void failWritesOf(std::string key) { failingKey_ = std::move(key); }
  // Every removeItem fails from now on (until cleared with false).
  void failRemovals(bool fail) { failRemovals_ = fail; }
  // Every read (getItem, readInto, keys) throws StorageReadError from now on (until cleared
  // with false), as an engine whose reads fail does.
  void failReads(bool fail) { failReads_ = fail; }

  // Groups writes as the desktop engine does (beginTransaction answers true from now on):
  // a dropped transaction puts every key back. `failNextCommit` makes the next commit fail
  // and keep none of its writes.
  void supportTransactions(bool on) { transactions_ = on; }
  void failNextCommit() { failCommit_ = true; }
  int commits() const { return commits_; }
  bool beginTransaction() override;
  SetResult endTransaction(bool commit) override;

  size_t usedCharacters() const { return used_; }
  size_t size() const { return items_.size(); }
  int setCalls() const { return setCalls_; }
  void clear();

  // UTF-16 length of UTF-8 text, the unit browsers count quota in.
  static size_t utf16Length(std::string_view utf8);

 private:
  struct Entry {
    std::string text;
    size_t units;  // UTF-16 length, kept so a rewrite need not rescan the old value
    uint64_t stamp;  // the set that wrote it; a dropped transaction brings back the older one
  };
  uint64_t lastStamp_ = 0;
  std::map<std::string, Entry, std::less<>> items_;
  std::optional<size_t> quota_;
  size_t used_ = 0;
  int setCalls_ = 0;
  int failAtCall_ = 0;
  SetResult injected_;
  bool failRemovals_ = false;
  bool failReads_ = false;
  std::string failingKey_;
  bool transactions_ = false;
  bool failCommit_ = false;
  int commits_ = 0;
  // Items and usage at the start of the open transaction.
  std::optional<std::pair<std::map<std::string, Entry, std::less<>>, size_t>> atBegin_;
  void checkRead() const;
};

}  // namespace qv::platform
