#include "mirror_file.h"

#include <sqlite3.h>

#include "stored_value.h"

namespace qv::host {
namespace {

// As the page's JSON.stringify writes a string: quotes, backslashes and control characters
// escaped, everything else as it is.
void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHex[(c >> 4) & 0xF]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close(db); }
};

struct Query {
  sqlite3_stmt* statement = nullptr;
  ~Query() { sqlite3_finalize(statement); }
};

std::string failure(sqlite3* db, const char* what) {
  return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "cannot open the database");
}

}  // namespace

Status writeMirrorFile(const std::string& databasePath, const fs::path& dataFile,
                       const std::vector<std::string>& keys,
                       const std::vector<std::string>& passphrases) {
  std::vector<std::pair<const std::string*, std::string>> values;
  {
    Connection connection;
    if (sqlite3_open_v2(databasePath.c_str(), &connection.db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      return failure(connection.db, "The database could not be opened");
    }
    sqlite3_busy_timeout(connection.db, 5000);
    Query select, rows;
    // One read transaction: the values of one moment, however the page writes meanwhile. It
    // ends before the file is written, so the engine's checkpoints never wait on the disk.
    if (sqlite3_exec(connection.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(connection.db, "SELECT value FROM entries WHERE key = ?1", -1,
                           &select.statement, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(connection.db,
                           "SELECT value FROM list_rows WHERE list = ?1 ORDER BY pos", -1,
                           &rows.statement, nullptr) != SQLITE_OK) {
      return failure(connection.db, "The database could not be read");
    }
    const auto text = [](sqlite3_stmt* statement) {
      return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    };
    for (const auto& key : keys) {
      sqlite3_reset(select.statement);
      sqlite3_bind_text64(select.statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
      int code = sqlite3_step(select.statement);
      if (code == SQLITE_ROW) {
        if (!text(select.statement).empty()) values.emplace_back(&key, std::string(text(select.statement)));
        continue;
      }
      if (code != SQLITE_DONE) return failure(connection.db, "The database could not be read");
      // No value under the key: the list kept as rows, if it has any.
      sqlite3_reset(rows.statement);
      sqlite3_bind_text64(rows.statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
      std::string list = "[";
      while ((code = sqlite3_step(rows.statement)) == SQLITE_ROW) {
        const auto element = openStoredValue(text(rows.statement), passphrases);
        if (!element) return "A row of " + key + " could not be opened";
        if (list.size() > 1) list.push_back(',');
        list.append(*element);
      }
      if (code != SQLITE_DONE) return failure(connection.db, "The database could not be read");
      if (list.size() == 1) continue;  // gone since the page named it
      list.push_back(']');
      values.emplace_back(&key, sealStoredValue(list, passphrases.front()));
    }
  }
  std::size_t length = 2;
  for (const auto& [key, value] : values) length += key->size() + value.size() + 6;
  std::string text;
  text.reserve(length + length / 64);
  text.push_back('{');
  for (const auto& [key, value] : values) {
    if (text.size() > 1) text.push_back(',');
    appendJsonString(text, *key);
    text.push_back(':');
    appendJsonString(text, value);
  }
  text.push_back('}');
  if (dataFile.has_parent_path()) {
    if (auto failed = createDirectories(dataFile.parent_path())) return failed;
  }
  return writeFileAtomically(dataFile, text);
}

MirrorWriter::MirrorWriter(std::string databasePath, fs::path dataFile, FailureReport onFailure)
    : databasePath_(std::move(databasePath)),
      dataFile_(std::move(dataFile)),
      onFailure_(std::move(onFailure)),
      thread_([this] { run(); }) {}

MirrorWriter::~MirrorWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.reset();
  }
  changed_.notify_all();
  thread_.join();
}

void MirrorWriter::request(std::vector<std::string> keys, std::vector<std::string> passphrases) {
  {
    std::lock_guard lock(mutex_);
    pending_ = Request{std::move(keys), std::move(passphrases)};
  }
  changed_.notify_all();
}

Status MirrorWriter::waitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pending_ && !saving_; });
  return last_;
}

void MirrorWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || pending_; });
    if (stopping_) return;
    Request next = std::move(*pending_);
    pending_.reset();
    saving_ = true;
    lock.unlock();
    Status result;
    try {
      result = writeMirrorFile(databasePath_, dataFile_, next.keys, next.passphrases);
    } catch (const std::exception& e) {  // the crypto library failing: no save, no crash
      result = std::string("The data file could not be written: ") + e.what();
    }
    if (result && onFailure_) onFailure_(*result);
    lock.lock();
    last_ = std::move(result);
    saving_ = false;
    changed_.notify_all();
  }
}

}  // namespace qv::host
