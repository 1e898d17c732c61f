#include "durable_store.h"

namespace qv::host {
namespace {

// A prepared statement that finalizes itself.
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
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

DurableStore::DurableStore(const std::string& path, std::uint64_t quotaBytes) : quota_(quotaBytes) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK ||
      !exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=5000;"
                 "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
                 "CREATE TABLE IF NOT EXISTS markers(name TEXT PRIMARY KEY NOT NULL);")) {
    error_ = db_ ? sqlite3_errmsg(db_) : "cannot open the storage database";
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  Statement total(db_, "SELECT COALESCE(SUM(LENGTH(CAST(key AS BLOB)) + LENGTH(CAST(value AS BLOB))), 0) FROM entries");
  if (total.step() == SQLITE_ROW) used_ = static_cast<std::uint64_t>(total.integer(0));
}

DurableStore::~DurableStore() { sqlite3_close(db_); }

std::optional<std::string> DurableStore::get(std::string_view key) const {
  if (!db_) return std::nullopt;
  Statement select(db_, "SELECT value FROM entries WHERE key = ?1");
  if (select.bind(1, key).step() != SQLITE_ROW) return std::nullopt;
  return select.text(0);
}

std::optional<std::uint64_t> DurableStore::storedSize(std::string_view key) const {
  Statement select(db_, "SELECT LENGTH(CAST(value AS BLOB)) FROM entries WHERE key = ?1");
  if (select.bind(1, key).step() != SQLITE_ROW) return std::nullopt;
  return key.size() + static_cast<std::uint64_t>(select.integer(0));
}

DurableStore::SetResult DurableStore::failure(int code) {
  bool full = code == SQLITE_FULL;
  return {full ? SetStatus::QuotaExceeded : SetStatus::Failed,
          full ? "The disk is full" : sqlite3_errmsg(db_)};
}

DurableStore::SetResult DurableStore::set(std::string_view key, std::string_view value) {
  if (!db_) return {SetStatus::Failed, error_};
  const std::uint64_t before = storedSize(key).value_or(0);
  const std::uint64_t after = used_ - before + key.size() + value.size();
  if (after > used_ && after > quota_)
    return {SetStatus::QuotaExceeded, "The storage quota is exceeded"};
  // An update keeps the key's place in the enumeration order.
  Statement upsert(db_, "INSERT INTO entries(key, value) VALUES(?1, ?2) "
                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  int code = upsert.bind(1, key).bind(2, value).step();
  if (code != SQLITE_DONE) return failure(code);
  used_ = after;
  return {};
}

DurableStore::SetResult DurableStore::remove(std::string_view key) {
  if (!db_) return {SetStatus::Failed, error_};
  const std::uint64_t before = storedSize(key).value_or(0);
  Statement erase(db_, "DELETE FROM entries WHERE key = ?1");
  int code = erase.bind(1, key).step();
  if (code != SQLITE_DONE) return failure(code);
  used_ -= before;
  return {};
}

std::vector<std::string> DurableStore::keys() const {
  std::vector<std::string> out;
  if (!db_) return out;
  Statement select(db_, "SELECT key FROM entries ORDER BY rowid");
  while (select.step() == SQLITE_ROW) out.push_back(select.text(0));
  return out;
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
  Statement total(db_, "SELECT COALESCE(SUM(LENGTH(CAST(key AS BLOB)) + LENGTH(CAST(value AS BLOB))), 0) FROM entries");
  if (total.step() == SQLITE_ROW) used_ = static_cast<std::uint64_t>(total.integer(0));
  return true;
}

}  // namespace qv::host
