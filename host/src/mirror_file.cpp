#include "mirror_file.h"

#include "read_connection.h"
#include "stored_value.h"

namespace qv::host {
namespace {

// As the page's JSON.stringify writes a string's characters: quotes, backslashes and control
// characters escaped, everything else as it is.
void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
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
}

// The members of the file's object, written to it as they are read: a list of a year of sales
// is never held whole, neither open nor sealed.
class MirrorMembers {
 public:
  MirrorMembers(FileOutput& out, const std::vector<std::string>& passphrases) : out_(out), passphrases_(passphrases) {}

  // A value stored under the key, as it is (a whole list after a restore runs to megabytes).
  void value(const std::string& key, std::string_view value) {
    name(key);
    for (std::size_t at = 0; at < value.size(); at += kSlice) {
      text_.clear();
      appendEscaped(text_, value.substr(at, kSlice));
      out_.append(text_);
    }
    out_.append("\"");
  }

  // The list kept as rows under `key`, its first row already stepped to: the rows opened and
  // sealed again as the one value the file has always held. The error text when a row cannot
  // be opened or the database cannot be read.
  Status list(const std::string& key, ReadConnection& connection, sqlite3_stmt* rows) {
    std::optional<StoredValueSealer> sealer;
    int code = SQLITE_ROW;
    for (; code == SQLITE_ROW; code = sqlite3_step(rows)) {
      const auto element = openStoredValue(ReadConnection::column(rows), passphrases_);
      if (!element) return "A row of " + key + " could not be opened";
      text_.clear();
      if (sealer) {
        sealer->add(",", text_);
      } else {
        name(key);
        sealer.emplace(passphrases_.front(), StoredValueSealer::freshSalt());
        sealer->add("[", text_);
      }
      sealer->add(*element, text_);
      out_.append(text_);
    }
    if (code != SQLITE_DONE) return connection.failure("The database could not be read");
    text_.clear();
    sealer->add("]", text_);
    sealer->finish(text_);
    text_.push_back('"');  // Base64 needs no escapes
    out_.append(text_);
    return std::nullopt;
  }

 private:
  // The member's name and the opening quote of its value.
  void name(const std::string& key) {
    text_.assign(count_++ == 0 ? "\"" : ",\"");
    appendEscaped(text_, key);
    text_.append("\":\"");
    out_.append(text_);
    text_.clear();
  }

  // Large values are escaped this much at a time.
  static constexpr std::size_t kSlice = 64 << 10;
  FileOutput& out_;
  const std::vector<std::string>& passphrases_;
  std::size_t count_ = 0;
  std::string text_;
};

// The file's text into `out`, read in one read transaction. It lasts while the text is made and
// handed to the system, but ends before the file is flushed to disk. The engine's checkpoints do
// not wait for readers (DurableStore::checkpoint), so no write waits on it; meanwhile the log
// grows instead of starting over.
Status writeMirror(const std::string& databasePath, FileOutput& out, const std::vector<std::string>& keys,
                   const std::vector<std::string>& passphrases) {
  ReadConnection connection;
  ReadConnection::RecordQueries queries;
  if (auto failed = connection.openForRecords(databasePath, queries)) return failed;
  sqlite3_stmt* select = queries.value;
  sqlite3_stmt* rows = queries.rows;
  out.append("{");
  MirrorMembers members(out, passphrases);
  for (const auto& key : keys) {
    ReadConnection::bindText(select, key);
    int code = sqlite3_step(select);
    if (code == SQLITE_ROW) {
      const auto value = ReadConnection::column(select);
      if (!value.empty()) members.value(key, value);
      continue;
    }
    if (code != SQLITE_DONE) return connection.failure("The database could not be read");
    // No value under the key: the list kept as rows, if it has any.
    ReadConnection::bindText(rows, key);
    code = sqlite3_step(rows);
    if (code == SQLITE_DONE) continue;  // gone since the page named it
    if (code != SQLITE_ROW) return connection.failure("The database could not be read");
    if (auto failed = members.list(key, connection, rows)) return failed;
  }
  out.append("}");
  return std::nullopt;
}

}  // namespace

Status writeMirrorFile(const std::string& databasePath, const fs::path& dataFile,
                       const std::vector<std::string>& keys,
                       const std::vector<std::string>& passphrases) {
  if (dataFile.has_parent_path()) {
    if (auto failed = createDirectories(dataFile.parent_path())) return failed;
  }
  return writeFileAtomically(
      dataFile, [&](FileOutput& out) { return writeMirror(databasePath, out, keys, passphrases); });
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
