#include "mirror_file.h"

#include <sqlite3.h>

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
                       const std::vector<std::string>& keys) {
  std::vector<std::pair<const std::string*, std::string>> values;
  {
    Connection connection;
    if (sqlite3_open_v2(databasePath.c_str(), &connection.db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      return failure(connection.db, "The database could not be opened");
    }
    sqlite3_busy_timeout(connection.db, 5000);
    Query select;
    // One read transaction: the values of one moment, however the page writes meanwhile. It
    // ends before the file is written, so the engine's checkpoints never wait on the disk.
    if (sqlite3_exec(connection.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(connection.db, "SELECT value FROM entries WHERE key = ?1", -1,
                           &select.statement, nullptr) != SQLITE_OK) {
      return failure(connection.db, "The database could not be read");
    }
    for (const auto& key : keys) {
      sqlite3_reset(select.statement);
      sqlite3_bind_text64(select.statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
      const int code = sqlite3_step(select.statement);
      if (code == SQLITE_DONE) continue;  // gone since the page named it
      if (code != SQLITE_ROW) return failure(connection.db, "The database could not be read");
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.statement, 0));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select.statement, 0));
      if (size > 0) values.emplace_back(&key, std::string(text, size));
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

void MirrorWriter::request(std::vector<std::string> keys) {
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(keys);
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
    std::vector<std::string> keys = std::move(*pending_);
    pending_.reset();
    saving_ = true;
    lock.unlock();
    Status result = writeMirrorFile(databasePath_, dataFile_, keys);
    if (result && onFailure_) onFailure_(*result);
    lock.lock();
    last_ = std::move(result);
    saving_ = false;
    changed_.notify_all();
  }
}

}  // namespace qv::host
