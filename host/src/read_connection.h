// A read-only connection of its own to the engine's database, for the writers that run beside
// the page (the data file, the backup file): one read transaction gives them the records of one
// moment, whatever the page writes meanwhile.
#pragma once
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace qv::host {

class ReadConnection {
 public:
  ReadConnection() = default;
  ~ReadConnection() {
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  ReadConnection(const ReadConnection&) = delete;
  ReadConnection& operator=(const ReadConnection&) = delete;

  // Opens the database and begins the read transaction; the error text, if any.
  Status open(const std::string& databasePath) {
    if (sqlite3_open_v2(databasePath.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      return failure("The database could not be opened");
    }
    sqlite3_busy_timeout(db_, 5000);
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return failure("The database could not be read");
    }
    return std::nullopt;
  }

  // A statement finalised with the connection; null (see failure) when it cannot be prepared.
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) return nullptr;
    statements_.push_back(statement);
    return statement;
  }

  // The statement reset and bound to one text argument.
  static void bindText(sqlite3_stmt* statement, std::string_view text) {
    sqlite3_reset(statement);
    sqlite3_bind_text64(statement, 1, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }

  static std::string_view column(sqlite3_stmt* statement, int index = 0) {
    return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
  }

  std::string failure(const char* what) const {
    return std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open the database");
  }

  // The queries both writers make: a key's value, and a list's current rows in order.
  struct RecordQueries {
    sqlite3_stmt* value = nullptr;
    sqlite3_stmt* rows = nullptr;
  };
  // open, with both queries prepared into `queries`; the error text, if any.
  Status openForRecords(const std::string& databasePath, RecordQueries& queries) {
    if (auto failed = open(databasePath)) return failed;
    queries.value = prepare("SELECT value FROM entries WHERE key = ?1");
    queries.rows = prepare("SELECT value FROM list_rows WHERE list = ?1 AND died IS NULL ORDER BY pos");
    if (!queries.value || !queries.rows) return failure("The database could not be read");
    return std::nullopt;
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

}  // namespace qv::host
