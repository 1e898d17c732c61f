// The desktop host's key-value storage engine for the page: an SQLite database in WAL mode,
// one committed (fsynced) transaction per change, keys kept in the order they were first set,
// and a byte quota over keys plus values. It replaces the web view's local storage, whose few
// megabytes a busy counter outgrows and whose writes reach the disk only later.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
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

  // A read the database could not answer (busy, I/O error, a damaged page, out of memory).
  // Reads throw it rather than answer "absent": a record that could not be read must never
  // look like no record, or the next change of a list would write back only the new item.
  class ReadError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // Nothing when the key is absent; throws ReadError when the database cannot be read.
  std::optional<std::string> get(std::string_view key) const;
  // The value's length in bytes (UTF-8) without reading it; nothing when absent.
  std::optional<std::size_t> valueSize(std::string_view key) const;
  // Answers the value's length in bytes and, when `out` is large enough, copies the value
  // there straight from the database pages; nothing when absent or unreadable.
  std::optional<std::size_t> readInto(std::string_view key, std::span<std::uint8_t> out) const;
  // Committed to disk before it returns. Refused with QuotaExceeded past the quota or when the
  // disk is full; the old value then stays.
  SetResult set(std::string_view key, std::string_view value);
  SetResult remove(std::string_view key);
  std::vector<std::string> keys() const;  // in the order the keys were first set
  // A number that changes whenever the key's value may have changed: a set or remove here, a
  // rolled-back transaction, or a commit by another connection to the same file. Lets a
  // reader keep a decrypted value without reading megabytes to see it is unchanged. Throws
  // ReadError when the database cannot answer.
  std::uint64_t changeStamp(std::string_view key) const;
  std::uint64_t usedBytes() const { return used_; }

  // A list's elements kept as rows of their own beside the keys (a second table), so that a
  // list of many thousand records changes by the rows that change. Rows keep their list's
  // order; each change stamps the list's name as a set of that key would, counts toward the
  // quota, and is one transaction of its own unless begin() opened one.
  struct Row {
    std::int64_t id = 0;
    std::string value;
  };
  std::vector<Row> rows(std::string_view list) const;  // in order; throws ReadError
  // `limit` rows from the `offset`th, in order: a page of the list; throws ReadError. A page
  // that starts where the last one read of the list ended, the list unchanged since, goes on
  // from that row through the index instead of stepping over every row before it (1-6 ms a
  // page at 100,000 rows).
  std::vector<Row> rows(std::string_view list, std::size_t offset, std::size_t limit) const;
  std::size_t countRows(std::string_view list) const;  // throws ReadError
  // A small record kept beside a list (the sums a screen shows of all its elements), so that
  // a screen need not read the whole list for them. The database drops it whenever the list's
  // rows or a value under its key change, by any path: one found describes the list as it is
  // now. Not counted in the quota (a few kilobytes per list).
  std::optional<std::string> summary(std::string_view list) const;  // throws ReadError
  SetResult setSummary(std::string_view list, std::string_view value);
  std::vector<std::string> lists() const;              // the lists that have rows
  // Row ids start at 1: before kFrontRow puts rows in front of the first row.
  static constexpr std::int64_t kFrontRow = 0;
  // Puts `values`, in order, before the row `before` (at the end when nothing, in front for
  // kFrontRow); their ids go to `ids`.
  SetResult insertRows(std::string_view list, std::optional<std::int64_t> before,
                       const std::vector<std::string>& values, std::vector<std::int64_t>& ids);
  SetResult removeRows(std::string_view list, const std::vector<std::int64_t>& ids);
  SetResult clearRows(std::string_view list);

  // Versions of the rows, for internal snapshots that do not copy the lists: the rows of every
  // list as they are now stay under the version answered for as long as the key `owner` is
  // stored (its removal lets go of them). Rows removed meanwhile are kept while a version
  // shows them, and count toward the quota until then.
  SetResult pinVersion(std::string_view owner, std::int64_t& version);
  // Makes the list's rows what they were at `version`; fails, changing nothing, when that
  // version is not kept for `owner` (gone with it, or a number from another database).
  SetResult restoreRows(std::string_view list, std::int64_t version, std::string_view owner);

  // Groups the sets and removes that follow into one transaction: none of them reaches the
  // disk before commit(), and a rollback (or a crash before the commit) leaves every key as it
  // was. Reads in between see the pending values. begin() is false when a transaction is open
  // already or cannot be started.
  bool begin();
  SetResult commit();  // on failure the whole transaction is rolled back
  void rollback();
  bool inTransaction() const { return inTransaction_; }

  // Copies the write-ahead log into the database file, so the next set writes the log from its
  // start. Sets leave that for when the writes pause (the log alone already keeps them safe);
  // the owner calls this then.
  void checkpoint();

  // Copies entries in one transaction (keys already present keep their value) and records
  // `marker`, so a one-time import happens exactly once. False (nothing kept) on failure.
  bool importOnce(std::string_view marker,
                  const std::vector<std::pair<std::string, std::string>>& entries);
  bool hasMarker(std::string_view marker) const;

 private:
  SetResult failure(int code);
  // Steps a DELETE ... RETURNING the rows' sizes, taking them off the bytes used.
  SetResult dropRows(sqlite3_stmt* erase);
  // Runs `change` inside the open transaction, or in one of its own.
  template <class Change>
  SetResult transacted(Change change);
  void loadSizes();
  using Blob = std::unique_ptr<sqlite3_blob, decltype(&sqlite3_blob_close)>;
  Blob openValue(std::string_view key) const;  // null when absent; throws ReadError
  [[noreturn]] void readFailed(int code) const;
  void close();

  sqlite3* db_ = nullptr;
  // Kept prepared for the store's life.
  sqlite3_stmt* selectRow_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* dataVersion_ = nullptr;
  std::string error_;
  std::uint64_t quota_;
  // Bytes of key plus value by key, so a set need not read the old value to know its size.
  std::map<std::string, std::uint64_t, std::less<>> sizes_;
  std::uint64_t used_ = 0;
  bool inTransaction_ = false;
  bool transactionLost_ = false;  // SQLite ended the open transaction after a failed write
  // The sizes as they were at begin(), put back by a rollback.
  std::map<std::string, std::uint64_t, std::less<>> sizesAtBegin_;
  std::uint64_t usedAtBegin_ = 0;

  // Change stamps: each set or remove stamps its key with the next number; a rollback
  // stamps again every key stamped since begin(). A commit by another connection moves the
  // floor every key's stamp is raised to.
  void stamp(std::string_view key);
  std::map<std::string, std::uint64_t, std::less<>> stamps_;
  // Where the last page read ended: its list, the offset after it, its last row's place in the
  // list's order, and the list's change stamp then.
  struct PageEnd {
    std::string list;
    std::size_t offset = 0;
    std::int64_t pos = 0, id = 0;
    std::uint64_t stamp = 0;
  };
  mutable std::optional<PageEnd> pageEnd_;
  mutable std::uint64_t lastStamp_ = 0;
  mutable std::uint64_t stampFloor_ = 0;
  mutable std::int64_t seenDataVersion_ = -1;
  std::uint64_t stampAtBegin_ = 0;
};

}  // namespace qv::host
