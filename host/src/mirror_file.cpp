#include "mirror_file.h"

#include "read_connection.h"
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

}  // namespace

Status writeMirrorFile(const std::string& databasePath, const fs::path& dataFile,
                       const std::vector<std::string>& keys,
                       const std::vector<std::string>& passphrases) {
  std::vector<std::pair<const std::string*, std::string>> values;
  {
    // The read transaction ends before the file is written, so the engine's checkpoints never
    // wait on the disk.
    ReadConnection connection;
    if (auto failed = connection.open(databasePath)) return failed;
    sqlite3_stmt* select = connection.prepare(ReadConnection::kSelectValue);
    sqlite3_stmt* rows = connection.prepare(ReadConnection::kSelectRows);
    if (!select || !rows) return connection.failure("The database could not be read");
    for (const auto& key : keys) {
      ReadConnection::bindText(select, key);
      int code = sqlite3_step(select);
      if (code == SQLITE_ROW) {
        const auto value = ReadConnection::column(select);
        if (!value.empty()) values.emplace_back(&key, std::string(value));
        continue;
      }
      if (code != SQLITE_DONE) return connection.failure("The database could not be read");
      // No value under the key: the list kept as rows, if it has any.
      ReadConnection::bindText(rows, key);
      std::string list = "[";
      while ((code = sqlite3_step(rows)) == SQLITE_ROW) {
        const auto element = openStoredValue(ReadConnection::column(rows), passphrases);
        if (!element) return "A row of " + key + " could not be opened";
        if (list.size() > 1) list.push_back(',');
        list.append(*element);
      }
      if (code != SQLITE_DONE) return connection.failure("The database could not be read");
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
