// An in-memory KeyValueStorage that behaves like the web view's local storage, including
// its per-origin quota counted in UTF-16 characters of keys plus values, and that can be told
// to fail chosen writes. Used by native tests and benchmarks.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/platform/services.h"

namespace qv::platform {

class MemoryStorage final : public KeyValueStorage, private ListRows {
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

  // Keeps lists as rows, as the desktop engine does (listRows() answers from now on, and
  // writes can be grouped). Rows count toward the quota by their values' length; writes of
  // rows fail as setItem's do.
  void supportListRows(bool on) { rowsOn_ = on; }
  ListRows* listRows() override { return rowsOn_ ? this : nullptr; }
  // How many times the list's rows have been read.
  int rowReads(const std::string& list) const {
    const auto found = rowReads_.find(list);
    return found == rowReads_.end() ? 0 : found->second;
  }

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
  struct StoredRow {
    int64_t id;
    std::string value;
    size_t units;
  };
  struct RowList {
    std::vector<StoredRow> rows;
    uint64_t stamp = 0;
  };
  std::vector<Row> readRows(std::string_view list) const override;
  size_t countRows(std::string_view list) const override;
  // A page, as the engine reads it: not counted among the reads of the whole list.
  std::vector<Row> readRowsPage(std::string_view list, size_t offset, size_t limit,
                                const std::vector<std::string>& passphrases) const override;
  SetResult insertRows(std::string_view list, std::optional<int64_t> before,
                       const std::vector<std::string>& values,
                       std::vector<int64_t>& ids) override;
  SetResult removeRows(std::string_view list, const std::vector<int64_t>& ids) override;
  SetResult clearRows(std::string_view list) override;
  // Versions as copies of the lists: the engine's semantics, not its economy.
  bool keepsVersions() const override { return rowsOn_; }
  SetResult pinVersion(std::string_view owner, int64_t& version) override;
  SetResult restoreRows(std::string_view list, int64_t version, std::string_view owner) override;
  // Summaries go stale by the list's change stamp, which moves with every change of it.
  std::optional<std::string> listSummary(std::string_view list) const override;
  SetResult setListSummary(std::string_view list, std::string_view value) override;
  // A write that setItem's injected failures and quota would refuse, before it is made.
  std::optional<SetResult> refused(std::string_view key, size_t usedAfter);

  uint64_t lastStamp_ = 0;
  std::map<std::string, Entry, std::less<>> items_;
  bool rowsOn_ = false;
  mutable std::map<std::string, int, std::less<>> rowReads_;
  int64_t lastRowId_ = 0;
  std::map<std::string, RowList, std::less<>> lists_;
  struct Version {
    std::string owner;
    std::map<std::string, std::vector<StoredRow>, std::less<>> lists;
  };
  std::map<int64_t, std::shared_ptr<const Version>> versions_;
  int64_t lastVersion_ = 0;
  struct Summary {
    uint64_t stamp;  // the list's change stamp it was kept at
    std::string value;
  };
  std::map<std::string, Summary, std::less<>> summaries_;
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
  // Items and usage at the start of the open transaction; the lists, whose copies would cost
  // more than the changes, are put back by undoing each change of rows in turn.
  struct Saved {
    std::map<std::string, Entry, std::less<>> items;
    size_t used;
    std::map<int64_t, std::shared_ptr<const Version>> versions;
    std::map<std::string, Summary, std::less<>> summaries;
  };
  std::optional<Saved> atBegin_;
  struct RowsUndo {
    std::string list;
    std::vector<int64_t> inserted;                    // to remove again
    std::vector<std::pair<size_t, StoredRow>> taken;  // to put back at their places, in order
    uint64_t stamp;                                   // the list's stamp before the change
  };
  std::vector<RowsUndo> rowsUndo_;
  void journal(std::string_view list, std::vector<int64_t> inserted,
               std::vector<std::pair<size_t, StoredRow>> taken);
  void checkRead() const;
};

}  // namespace qv::platform
