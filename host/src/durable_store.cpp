#include "durable_store.h"

#include <algorithm>

namespace qv::host {
namespace {

constexpr const char* kTransactionLost = "The changes were not stored: the database ended their transaction";

// A one-off prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& bind(int index, std::string_view text) {
    sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    return *this;
  }
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::string text(int column) const {
    auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  Statement& bind(int index, std::int64_t number) {
    sqlite3_bind_int64(stmt_, index, number);
    return *this;
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  sqlite3_stmt* get() const { return stmt_; }
  bool null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Leaves a kept statement ready for its next use, whatever happened to this one.
struct ResetOnExit {
  sqlite3_stmt* statement;
  ~ResetOnExit() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

// Values of megabytes span hundreds of overflow pages; large pages make the chains short. Only
// a new database takes it: an existing one keeps the page size it was made with.
constexpr const char* kNewDatabasePageSize = "PRAGMA page_size=65536;";

// Each commit is fsynced to the log, so the log alone keeps the data safe; copying it into the
// database file (a checkpoint) doubles the bytes written, so it waits for `checkpoint()` when
// the writes pause, up to this much log.
constexpr int kLogCeilingBytes = 128 << 20;
// After a checkpoint the log is written again from its start: its blocks stay allocated (an
// fsync over blocks already there is cheaper), up to this much.
constexpr const char* kLogKept = "PRAGMA journal_size_limit=67108864;";

// How long a write waits for another connection's (a second program's) write to end.
constexpr int kBusyTimeoutMs = 5000;

// Reads of the lists a sale rewrites come from memory rather than the file.
constexpr const char* kPageCache = "PRAGMA cache_size=-32768;";  // KiB

// Brings a database made by an earlier version up to date once: runs `migration` in one
// transaction unless the query `done` finds a row.
bool migrateOnce(sqlite3* db, const char* done, const char* migration) {
  {
    Statement kept(db, done);
    if (kept.step() == SQLITE_ROW) return true;
  }
  return exec(db, (std::string("BEGIN IMMEDIATE;") + migration + "COMMIT;").c_str()) ||
         (exec(db, "ROLLBACK"), false);
}

// The bytes of every row, kept by the database itself as rows come and go, so that a start
// need not read a year of sales to know how much of the quota they use.
bool keepRowBytes(sqlite3* db) {
  return migrateOnce(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'row_bytes'",
                     "CREATE TABLE row_bytes(total INTEGER NOT NULL);"
                     "INSERT INTO row_bytes SELECT TOTAL(LENGTH(CAST(value AS BLOB))) FROM list_rows;"
                     "CREATE TRIGGER row_bytes_added AFTER INSERT ON list_rows BEGIN"
                     " UPDATE row_bytes SET total = total + LENGTH(CAST(NEW.value AS BLOB)); END;"
                     "CREATE TRIGGER row_bytes_removed AFTER DELETE ON list_rows BEGIN"
                     " UPDATE row_bytes SET total = total - LENGTH(CAST(OLD.value AS BLOB)); END;"
                     "CREATE TRIGGER row_bytes_changed AFTER UPDATE OF value ON list_rows BEGIN"
                     " UPDATE row_bytes SET total = total - LENGTH(CAST(OLD.value AS BLOB))"
                     " + LENGTH(CAST(NEW.value AS BLOB)); END;");
}

// Versions of the rows (see pinVersion): a row is born at the clock's epoch it was inserted
// in and dies at the epoch a change removed it in, so that it shows at every version from its
// birth to its death. A pin takes the epoch as a version and moves the clock on.
bool keepVersions(sqlite3* db) {
  return migrateOnce(db, "SELECT 1 FROM pragma_table_info('list_rows') WHERE name = 'born'",
                     "ALTER TABLE list_rows ADD COLUMN born INTEGER NOT NULL DEFAULT 0;"
                     "ALTER TABLE list_rows ADD COLUMN died INTEGER;"
                     "CREATE INDEX list_rows_dead ON list_rows(died) WHERE died IS NOT NULL;"
                     "CREATE TABLE row_versions(version INTEGER PRIMARY KEY, owner TEXT NOT NULL);"
                     "CREATE TABLE row_clock(epoch INTEGER NOT NULL);"
                     "INSERT INTO row_clock VALUES(1);");
}

// The current rows of a list, in order, from the index alone: the count on the History button
// and every read ask only for rows not dead.
bool indexLiveRows(sqlite3* db) {
  return migrateOnce(db, "SELECT 1 FROM pragma_index_info('list_rows_order') WHERE name = 'died'",
                     "DROP INDEX list_rows_order;"
                     "CREATE INDEX list_rows_order ON list_rows(list, died, pos);");
}

// A list's summary (the sums a screen shows of all its elements) is kept beside its rows by
// the page; the database itself drops it whenever a current row of the list or a value under
// its key changes, by whatever path, so a summary found is always one of the list as it is.
// A row dying or a dead row going counts: `died` changes or a current row is deleted.
bool keepListSummaries(sqlite3* db) {
  return migrateOnce(
      db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'list_summaries'",
      "CREATE TABLE list_summaries(list TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
      "CREATE TRIGGER list_summaries_row_added AFTER INSERT ON list_rows BEGIN"
      " DELETE FROM list_summaries WHERE list = NEW.list; END;"
      "CREATE TRIGGER list_summaries_row_removed AFTER DELETE ON list_rows WHEN OLD.died IS NULL BEGIN"
      " DELETE FROM list_summaries WHERE list = OLD.list; END;"
      "CREATE TRIGGER list_summaries_row_changed AFTER UPDATE ON list_rows BEGIN"
      " DELETE FROM list_summaries WHERE list IN (OLD.list, NEW.list); END;"
      "CREATE TRIGGER list_summaries_key_added AFTER INSERT ON entries BEGIN"
      " DELETE FROM list_summaries WHERE list = NEW.key; END;"
      "CREATE TRIGGER list_summaries_key_changed AFTER UPDATE ON entries BEGIN"
      " DELETE FROM list_summaries WHERE list IN (OLD.key, NEW.key); END;"
      "CREATE TRIGGER list_summaries_key_removed AFTER DELETE ON entries BEGIN"
      " DELETE FROM list_summaries WHERE list = OLD.key; END;");
}

// Pages of this database (an older one may have smaller pages than a new one gets).
int pageSize(sqlite3* db) {
  Statement size(db, "PRAGMA page_size");
  return size.step() == SQLITE_ROW && size.integer(0) > 0 ? static_cast<int>(size.integer(0)) : 4096;
}

}  // namespace

DurableStore::DurableStore(const std::string& path, std::uint64_t quotaBytes) : quota_(quotaBytes) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK ||
      !exec(db_, kNewDatabasePageSize) || !exec(db_, kPageCache) || !exec(db_, kLogKept) ||
      !exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;") ||
      sqlite3_busy_timeout(db_, kBusyTimeoutMs) != SQLITE_OK ||
      !exec(db_, "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
                 "CREATE TABLE IF NOT EXISTS markers(name TEXT PRIMARY KEY NOT NULL);"
                 "CREATE TABLE IF NOT EXISTS list_rows(id INTEGER PRIMARY KEY, list TEXT NOT NULL,"
                 " pos INTEGER NOT NULL, value TEXT NOT NULL);"
                 "CREATE INDEX IF NOT EXISTS list_rows_order ON list_rows(list, pos);") ||
      !keepRowBytes(db_) || !keepVersions(db_) || !indexLiveRows(db_) || !keepListSummaries(db_) ||
      sqlite3_prepare_v3(db_, "SELECT rowid FROM entries WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                         &selectRow_, nullptr) != SQLITE_OK ||
      // An update keeps the key's place in the enumeration order.
      sqlite3_prepare_v3(db_, "INSERT INTO entries(key, value) VALUES(?1, ?2) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db_, "DELETE FROM entries WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                         &erase_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db_, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
                         &dataVersion_, nullptr) != SQLITE_OK) {
    error_ = db_ ? sqlite3_errmsg(db_) : "cannot open the storage database";
    close();
    return;
  }
  sqlite3_wal_autocheckpoint(db_, kLogCeilingBytes / pageSize(db_));
  loadSizes();
}

DurableStore::~DurableStore() { close(); }

void DurableStore::close() {
  for (sqlite3_stmt* statement : {selectRow_, upsert_, erase_, dataVersion_}) {
    sqlite3_finalize(statement);
  }
  selectRow_ = upsert_ = erase_ = dataVersion_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
}

void DurableStore::loadSizes() {
  sizes_.clear();
  used_ = 0;
  Statement select(db_, "SELECT key, LENGTH(CAST(value AS BLOB)) FROM entries");
  while (select.step() == SQLITE_ROW) {
    std::string key = select.text(0);
    const std::uint64_t size = key.size() + static_cast<std::uint64_t>(select.integer(1));
    used_ += size;
    sizes_.emplace(std::move(key), size);
  }
  Statement rows(db_, "SELECT total FROM row_bytes");
  if (rows.step() == SQLITE_ROW) used_ += static_cast<std::uint64_t>(rows.integer(0));
}

void DurableStore::readFailed(int code) const {
  throw ReadError(db_ ? std::string(sqlite3_errstr(code)) + ": " + sqlite3_errmsg(db_) : error_);
}

DurableStore::Blob DurableStore::openValue(std::string_view key) const {
  if (!db_) readFailed(SQLITE_CANTOPEN);
  sqlite3_int64 row = 0;
  {
    ResetOnExit reset{selectRow_};
    bindText(selectRow_, 1, key);
    const int code = sqlite3_step(selectRow_);
    if (code == SQLITE_DONE) return Blob(nullptr, sqlite3_blob_close);
    if (code != SQLITE_ROW) readFailed(code);
    row = sqlite3_column_int64(selectRow_, 0);
  }
  // Incremental I/O reads the size from the row's header and copies the pages straight into
  // the caller's memory, where a select would first assemble the whole value in its own.
  sqlite3_blob* blob = nullptr;
  if (const int code = sqlite3_blob_open(db_, "main", "entries", "value", row, 0, &blob);
      code != SQLITE_OK) {
    sqlite3_blob_close(blob);
    readFailed(code);
  }
  return Blob(blob, sqlite3_blob_close);
}

std::optional<std::size_t> DurableStore::valueSize(std::string_view key) const {
  Blob blob = openValue(key);
  if (!blob) return std::nullopt;
  return static_cast<std::size_t>(sqlite3_blob_bytes(blob.get()));
}

std::optional<std::size_t> DurableStore::readInto(std::string_view key, std::span<std::uint8_t> out) const {
  Blob blob = openValue(key);
  if (!blob) return std::nullopt;
  const int size = sqlite3_blob_bytes(blob.get());
  if (size > 0 && static_cast<std::size_t>(size) <= out.size()) {
    if (const int code = sqlite3_blob_read(blob.get(), out.data(), size, 0); code != SQLITE_OK)
      readFailed(code);
  }
  return static_cast<std::size_t>(size);
}

std::optional<std::string> DurableStore::get(std::string_view key) const {
  Blob blob = openValue(key);
  if (!blob) return std::nullopt;
  std::string value(static_cast<std::size_t>(sqlite3_blob_bytes(blob.get())), '\0');
  if (!value.empty()) {
    if (const int code = sqlite3_blob_read(blob.get(), value.data(), static_cast<int>(value.size()), 0);
        code != SQLITE_OK)
      readFailed(code);
  }
  return value;
}

DurableStore::SetResult DurableStore::failure(int code) {
  // Some errors (a full disk, out of memory) end an open transaction inside SQLite; its
  // writes are gone, and the rest of it must not go on as separate changes.
  if (inTransaction_ && sqlite3_get_autocommit(db_)) transactionLost_ = true;
  bool full = code == SQLITE_FULL;
  return {full ? SetStatus::QuotaExceeded : SetStatus::Failed,
          full ? "The disk is full" : sqlite3_errmsg(db_)};
}

template <class Change>
DurableStore::SetResult DurableStore::transacted(Change change) {
  if (!db_) return {SetStatus::Failed, error_};
  if (transactionLost_) return {SetStatus::Failed, kTransactionLost};
  if (inTransaction_) return change();
  if (!begin()) return failure(sqlite3_errcode(db_));
  SetResult result = change();
  if (!result.ok()) {
    rollback();
    return result;
  }
  return commit();
}

void DurableStore::stamp(std::string_view key) {
  const auto found = stamps_.find(key);
  if (found == stamps_.end()) stamps_.emplace(std::string(key), ++lastStamp_);
  else found->second = ++lastStamp_;
}

std::uint64_t DurableStore::changeStamp(std::string_view key) const {
  if (!db_) readFailed(SQLITE_CANTOPEN);
  ResetOnExit reset{dataVersion_};
  if (const int code = sqlite3_step(dataVersion_); code != SQLITE_ROW) readFailed(code);
  const std::int64_t version = sqlite3_column_int64(dataVersion_, 0);
  // Another connection committed since the last look: any key may hold something else now.
  if (version != seenDataVersion_) {
    if (seenDataVersion_ != -1) stampFloor_ = ++lastStamp_;
    seenDataVersion_ = version;
  }
  const auto found = stamps_.find(key);
  return std::max(found == stamps_.end() ? 0 : found->second, stampFloor_);
}

DurableStore::SetResult DurableStore::set(std::string_view key, std::string_view value) {
  if (!db_) return {SetStatus::Failed, error_};
  if (transactionLost_) return {SetStatus::Failed, kTransactionLost};
  stamp(key);
  const auto found = sizes_.find(key);
  const std::uint64_t before = found == sizes_.end() ? 0 : found->second;
  const std::uint64_t size = key.size() + value.size();
  const std::uint64_t after = used_ - before + size;
  if (after > used_ && after > quota_)
    return {SetStatus::QuotaExceeded, "The storage quota is exceeded"};
  ResetOnExit reset{upsert_};
  bindText(upsert_, 1, key);
  bindText(upsert_, 2, value);
  if (int code = sqlite3_step(upsert_); code != SQLITE_DONE) return failure(code);
  if (found == sizes_.end()) sizes_.emplace(std::string(key), size);
  else found->second = size;
  used_ = after;
  return {};
}

DurableStore::SetResult DurableStore::remove(std::string_view key) {
  // The list kept as rows under the key goes with its value: the key is gone either way.
  return transacted([&]() -> SetResult {
    stamp(key);
    ResetOnExit reset{erase_};
    bindText(erase_, 1, key);
    if (int code = sqlite3_step(erase_); code != SQLITE_DONE) return failure(code);
    if (auto found = sizes_.find(key); found != sizes_.end()) {
      used_ -= found->second;
      sizes_.erase(found);
    }
    if (SetResult cleared = clearRows(key); !cleared.ok()) return cleared;
    // A snapshot's key takes the version of the rows it kept, and the rows only it still showed.
    Statement release(db_, "DELETE FROM row_versions WHERE owner = ?1");
    if (const int code = release.bind(1, key).step(); code != SQLITE_DONE) return failure(code);
    if (sqlite3_changes(db_) == 0) return {};
    Statement collect(db_,
                      "DELETE FROM list_rows WHERE died IS NOT NULL AND NOT EXISTS (SELECT 1 FROM row_versions v "
                      "WHERE v.version >= list_rows.born AND v.version < list_rows.died) "
                      "RETURNING LENGTH(CAST(value AS BLOB))");
    return dropRows(collect.get());
  });
}

DurableStore::SetResult DurableStore::dropRows(sqlite3_stmt* erase) {
  int code = SQLITE_ROW;
  while ((code = sqlite3_step(erase)) == SQLITE_ROW) used_ -= static_cast<std::uint64_t>(sqlite3_column_int64(erase, 0));
  return code == SQLITE_DONE ? SetResult{} : failure(code);
}

bool DurableStore::begin() {
  if (!db_ || inTransaction_ || !exec(db_, "BEGIN IMMEDIATE")) return false;
  inTransaction_ = true;
  sizesAtBegin_ = sizes_;
  usedAtBegin_ = used_;
  stampAtBegin_ = lastStamp_;
  return true;
}

DurableStore::SetResult DurableStore::commit() {
  if (!inTransaction_) return {SetStatus::Failed, "No transaction is open"};
  if (transactionLost_) {
    rollback();
    return {SetStatus::Failed, kTransactionLost};
  }
  if (const int code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); code != SQLITE_OK) {
    SetResult failed = failure(code);
    rollback();
    return failed;
  }
  inTransaction_ = false;
  sizesAtBegin_.clear();
  return {};
}

void DurableStore::rollback() {
  if (!inTransaction_) return;
  exec(db_, "ROLLBACK");  // a failed COMMIT may have rolled back already; then this is a no-op
  inTransaction_ = false;
  transactionLost_ = false;
  sizes_ = std::move(sizesAtBegin_);
  sizesAtBegin_.clear();
  used_ = usedAtBegin_;
  for (auto& [key, stamped] : stamps_) {
    if (stamped > stampAtBegin_) stamped = ++lastStamp_;  // back to what it held before
  }
}

void DurableStore::checkpoint() {
  if (inTransaction_ || !db_) return;  // the log is still being written
  // Without waiting for readers: the data file's writer reads for a second or more at a busy
  // venue, and the page's thread would stand still meanwhile. What a reader still holds is
  // copied at the next pause.
  sqlite3_busy_timeout(db_, 0);
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

std::vector<std::string> DurableStore::keys() const {
  std::vector<std::string> out;
  if (!db_) readFailed(SQLITE_CANTOPEN);
  Statement select(db_, "SELECT key FROM entries ORDER BY rowid");
  int code = SQLITE_ROW;
  while ((code = select.step()) == SQLITE_ROW) out.push_back(select.text(0));
  if (code != SQLITE_DONE) readFailed(code);
  return out;
}

std::vector<DurableStore::Row> DurableStore::rows(std::string_view list) const {
  if (!db_) readFailed(SQLITE_CANTOPEN);
  std::vector<Row> out;
  Statement select(db_, "SELECT id, value FROM list_rows WHERE list = ?1 AND died IS NULL ORDER BY pos");
  select.bind(1, list);
  int code = SQLITE_ROW;
  while ((code = select.step()) == SQLITE_ROW) out.push_back({select.integer(0), select.text(1)});
  if (code != SQLITE_DONE) readFailed(code);
  return out;
}

std::vector<DurableStore::Row> DurableStore::rows(std::string_view list, std::size_t offset,
                                                 std::size_t limit) const {
  if (!db_) readFailed(SQLITE_CANTOPEN);
  std::vector<Row> out;
  const std::uint64_t stamp = changeStamp(list);
  const bool follows = offset > 0 && pageEnd_ && pageEnd_->list == list && pageEnd_->offset == offset &&
                       pageEnd_->stamp == stamp;
  // The index orders a list's rows by place, then id (rows may share a place).
  Statement select(db_, follows ? "SELECT id, value, pos FROM list_rows WHERE list = ?1 AND died IS NULL "
                                  "AND (pos, id) > (?3, ?4) ORDER BY pos, id LIMIT ?2"
                                : "SELECT id, value, pos FROM list_rows WHERE list = ?1 AND died IS NULL "
                                  "ORDER BY pos, id LIMIT ?2 OFFSET ?3");
  const auto most = static_cast<std::int64_t>(std::min<std::size_t>(limit, INT64_MAX));
  select.bind(1, list).bind(2, most);
  if (follows) {
    select.bind(3, pageEnd_->pos).bind(4, pageEnd_->id);
  } else {
    select.bind(3, static_cast<std::int64_t>(std::min<std::size_t>(offset, INT64_MAX)));
  }
  std::int64_t lastPos = 0;
  int code = SQLITE_ROW;
  while ((code = select.step()) == SQLITE_ROW) {
    out.push_back({select.integer(0), select.text(1)});
    lastPos = select.integer(2);
  }
  if (code != SQLITE_DONE) readFailed(code);
  if (out.empty()) pageEnd_.reset();
  else pageEnd_ = PageEnd{std::string(list), offset + out.size(), lastPos, out.back().id, stamp};
  return out;
}

std::optional<std::string> DurableStore::summary(std::string_view list) const {
  if (!db_) readFailed(SQLITE_CANTOPEN);
  Statement select(db_, "SELECT value FROM list_summaries WHERE list = ?1");
  const int code = select.bind(1, list).step();
  if (code == SQLITE_DONE) return std::nullopt;
  if (code != SQLITE_ROW) readFailed(code);
  return select.text(0);
}

DurableStore::SetResult DurableStore::setSummary(std::string_view list, std::string_view value) {
  return transacted([&]() -> SetResult {
    Statement upsert(db_, "INSERT INTO list_summaries(list, value) VALUES(?1, ?2) "
                          "ON CONFLICT(list) DO UPDATE SET value = excluded.value");
    const int code = upsert.bind(1, list).bind(2, value).step();
    return code == SQLITE_DONE ? SetResult{} : failure(code);
  });
}

std::size_t DurableStore::countRows(std::string_view list) const {
  if (!db_) readFailed(SQLITE_CANTOPEN);
  Statement count(db_, "SELECT COUNT(*) FROM list_rows WHERE list = ?1 AND died IS NULL");
  count.bind(1, list);
  if (const int code = count.step(); code != SQLITE_ROW) readFailed(code);
  return static_cast<std::size_t>(count.integer(0));
}

std::vector<std::string> DurableStore::lists() const {
  if (!db_) readFailed(SQLITE_CANTOPEN);
  std::vector<std::string> out;
  // From one list's name to the next through the index, not over every row: keys() asks for
  // this on each save of the data file.
  Statement select(db_,
                   "WITH RECURSIVE names(list) AS (SELECT MIN(list) FROM list_rows UNION ALL "
                   "SELECT (SELECT MIN(list) FROM list_rows WHERE list > names.list) FROM names "
                   "WHERE names.list IS NOT NULL) SELECT list FROM names WHERE list IS NOT NULL AND EXISTS "
                   "(SELECT 1 FROM list_rows r WHERE r.list = names.list AND r.died IS NULL)");
  int code = SQLITE_ROW;
  while ((code = select.step()) == SQLITE_ROW) out.push_back(select.text(0));
  if (code != SQLITE_DONE) readFailed(code);
  return out;
}

// Rows sit this far apart when a list is written or renumbered, so that rows put between two
// others (or in front, the usual place for a new record) rarely need the list renumbered.
constexpr std::int64_t kRowGap = 1 << 20;

DurableStore::SetResult DurableStore::insertRows(std::string_view list,
                                                 std::optional<std::int64_t> before,
                                                 const std::vector<std::string>& values,
                                                 std::vector<std::int64_t>& ids) {
  ids.clear();
  if (values.empty()) return {};
  std::uint64_t size = 0;
  for (const auto& value : values) size += value.size();
  if (used_ + size > quota_) return {SetStatus::QuotaExceeded, "The storage quota is exceeded"};
  const auto count = static_cast<std::int64_t>(values.size());
  return transacted([&]() -> SetResult {
    stamp(list);
    // The positions between which the rows go: after `low`, before `high`.
    const auto bounds = [&](std::optional<std::int64_t>& low, std::optional<std::int64_t>& high) -> int {
      low.reset();
      high.reset();
      if (before == kFrontRow) {
        Statement first(db_, "SELECT MIN(pos) FROM list_rows WHERE list = ?1 AND died IS NULL");
        if (const int code = first.bind(1, list).step(); code != SQLITE_ROW) return code;
        if (!first.null(0)) high = first.integer(0);
      } else if (before) {
        Statement at(db_, "SELECT pos FROM list_rows WHERE id = ?1 AND list = ?2 AND died IS NULL");
        if (const int code = at.bind(1, *before).bind(2, list).step(); code != SQLITE_ROW) {
          return code == SQLITE_DONE ? SQLITE_NOTFOUND : code;
        }
        high = at.integer(0);
        Statement previous(db_, "SELECT MAX(pos) FROM list_rows WHERE list = ?1 AND pos < ?2 AND died IS NULL");
        if (const int code = previous.bind(1, list).bind(2, *high).step(); code != SQLITE_ROW) return code;
        if (!previous.null(0)) low = previous.integer(0);
      } else {
        Statement last(db_, "SELECT MAX(pos) FROM list_rows WHERE list = ?1 AND died IS NULL");
        if (const int code = last.bind(1, list).step(); code != SQLITE_ROW) return code;
        if (!last.null(0)) low = last.integer(0);
      }
      return SQLITE_OK;
    };
    std::optional<std::int64_t> low, high;
    if (const int code = bounds(low, high); code != SQLITE_OK) {
      return code == SQLITE_NOTFOUND ? SetResult{SetStatus::Failed, "No such row in the list"}
                                     : failure(code);
    }
    if (low && high && (*high - *low) / (count + 1) == 0) {
      // No room left between the two: the list is spaced out again, rows kept for versions
      // with it, so that every version keeps its order.
      Statement renumber(db_,
                         "UPDATE list_rows SET pos = r.n * ?2 FROM (SELECT id, ROW_NUMBER() OVER "
                         "(ORDER BY pos, id) AS n FROM list_rows WHERE list = ?1) AS r "
                         "WHERE list_rows.id = r.id");
      if (const int code = renumber.bind(1, list).bind(2, kRowGap).step(); code != SQLITE_DONE) {
        return failure(code);
      }
      if (const int code = bounds(low, high); code != SQLITE_OK) return failure(code);
    }
    const auto position = [&](std::int64_t i) {  // of the i-th new row, from 0
      if (low && high) return *low + (*high - *low) / (count + 1) * (i + 1);
      if (high) return *high - kRowGap * (count - i);
      return low.value_or(0) + kRowGap * (i + 1);
    };
    Statement insert(db_, "INSERT INTO list_rows(list, pos, value, born) "
                          "VALUES(?1, ?2, ?3, (SELECT epoch FROM row_clock))");
    for (std::int64_t i = 0; i < count; ++i) {
      const auto& value = values[static_cast<std::size_t>(i)];
      sqlite3_reset(insert.get());
      insert.bind(1, list).bind(2, position(i)).bind(3, value);
      if (const int code = insert.step(); code != SQLITE_DONE) return failure(code);
      ids.push_back(sqlite3_last_insert_rowid(db_));
    }
    used_ += size;
    return {};
  });
}

// A removed row that a kept version shows dies at the current epoch; any other is deleted.
constexpr const char* kRowsDie =
    "UPDATE list_rows SET died = (SELECT epoch FROM row_clock) WHERE list = ?1 AND died IS NULL "
    "AND born <= (SELECT MAX(version) FROM row_versions)";

DurableStore::SetResult DurableStore::removeRows(std::string_view list,
                                                 const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return {};
  return transacted([&]() -> SetResult {
    stamp(list);
    Statement die(db_, (std::string(kRowsDie) + " AND id = ?2").c_str());
    Statement erase(db_, "DELETE FROM list_rows WHERE id = ?2 AND list = ?1 AND died IS NULL "
                         "RETURNING LENGTH(CAST(value AS BLOB))");
    for (const std::int64_t id : ids) {
      sqlite3_reset(die.get());
      if (const int code = die.bind(1, list).bind(2, id).step(); code != SQLITE_DONE) return failure(code);
      sqlite3_reset(erase.get());
      if (SetResult dropped = dropRows(erase.bind(1, list).bind(2, id).get()); !dropped.ok()) return dropped;
    }
    return {};
  });
}

DurableStore::SetResult DurableStore::clearRows(std::string_view list) {
  return transacted([&]() -> SetResult {
    stamp(list);
    Statement die(db_, kRowsDie);
    if (const int code = die.bind(1, list).step(); code != SQLITE_DONE) return failure(code);
    Statement erase(db_, "DELETE FROM list_rows WHERE list = ?1 AND died IS NULL "
                         "RETURNING LENGTH(CAST(value AS BLOB))");
    return dropRows(erase.bind(1, list).get());
  });
}

DurableStore::SetResult DurableStore::pinVersion(std::string_view owner, std::int64_t& version) {
  return transacted([&]() -> SetResult {
    Statement pin(db_, "INSERT INTO row_versions(version, owner) SELECT epoch, ?1 FROM row_clock RETURNING version");
    if (const int code = pin.bind(1, owner).step(); code != SQLITE_ROW) return failure(code);
    version = pin.integer(0);
    if (const int code = pin.step(); code != SQLITE_DONE) return failure(code);
    return exec(db_, "UPDATE row_clock SET epoch = epoch + 1") ? SetResult{} : failure(sqlite3_errcode(db_));
  });
}

DurableStore::SetResult DurableStore::restoreRows(std::string_view list, std::int64_t version,
                                                  std::string_view owner) {
  return transacted([&]() -> SetResult {
    Statement kept(db_, "SELECT 1 FROM row_versions WHERE version = ?1 AND owner = ?2");
    if (const int code = kept.bind(1, version).bind(2, owner).step(); code != SQLITE_ROW) {
      return code == SQLITE_DONE ? SetResult{SetStatus::Failed, "The rows of that version are no longer kept"}
                                 : failure(code);
    }
    stamp(list);
    // The rows the version shows that a change has removed since come back as new rows, in
    // their places; those added since go (or die, while a later version shows them).
    Statement size(db_, "SELECT TOTAL(LENGTH(CAST(value AS BLOB))) FROM list_rows WHERE list = ?1 "
                        "AND born <= ?2 AND died > ?2");
    if (const int code = size.bind(1, list).bind(2, version).step(); code != SQLITE_ROW) return failure(code);
    const auto revived = static_cast<std::uint64_t>(size.integer(0));
    if (used_ + revived > quota_) return {SetStatus::QuotaExceeded, "The storage quota is exceeded"};
    Statement die(db_, (std::string(kRowsDie) + " AND born > ?2").c_str());
    if (const int code = die.bind(1, list).bind(2, version).step(); code != SQLITE_DONE) return failure(code);
    Statement erase(db_, "DELETE FROM list_rows WHERE list = ?1 AND died IS NULL AND born > ?2 "
                         "RETURNING LENGTH(CAST(value AS BLOB))");
    if (SetResult dropped = dropRows(erase.bind(1, list).bind(2, version).get()); !dropped.ok()) return dropped;
    Statement revive(db_, "INSERT INTO list_rows(list, pos, value, born) SELECT list, pos, value, "
                          "(SELECT epoch FROM row_clock) FROM list_rows WHERE list = ?1 AND born <= ?2 "
                          "AND died > ?2 ORDER BY pos");
    if (const int code = revive.bind(1, list).bind(2, version).step(); code != SQLITE_DONE) return failure(code);
    used_ += revived;
    return {};
  });
}

bool DurableStore::hasMarker(std::string_view marker) const {
  if (!db_) return false;
  Statement select(db_, "SELECT 1 FROM markers WHERE name = ?1");
  return select.bind(1, marker).step() == SQLITE_ROW;
}

bool DurableStore::importOnce(std::string_view marker,
                              const std::vector<std::pair<std::string, std::string>>& entries) {
  if (!db_ || !exec(db_, "BEGIN IMMEDIATE")) return false;
  bool ok = true;
  for (const auto& [key, value] : entries) {
    Statement insert(db_, "INSERT OR IGNORE INTO entries(key, value) VALUES(?1, ?2)");
    ok = ok && insert.bind(1, key).bind(2, value).step() == SQLITE_DONE;
  }
  Statement mark(db_, "INSERT OR IGNORE INTO markers(name) VALUES(?1)");
  ok = ok && mark.bind(1, marker).step() == SQLITE_DONE;
  if (!ok || !exec(db_, "COMMIT")) {
    exec(db_, "ROLLBACK");
    return false;
  }
  for (const auto& entry : entries) stamp(entry.first);
  loadSizes();
  return true;
}

}  // namespace qv::host
