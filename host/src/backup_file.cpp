#include "backup_file.h"

#include <boost/json/parse.hpp>

#include "checks.h"
#include "core/platform/json_text.h"
#include "read_connection.h"
#include "stored_value.h"

namespace qv::host {
namespace {

// One element (or a whole value) as JSON, or nothing when it is none.
std::optional<boost::json::value> parsed(std::string_view text) {
  boost::system::error_code ec;
  auto value = boost::json::parse(text, ec);
  if (ec) return std::nullopt;
  return value;
}

// A value under a list's key: sealed as every record is, or plain JSON from an older version.
std::optional<boost::json::value> openedList(std::string_view stored, const std::vector<std::string>& passphrases) {
  auto value = parsed(openStoredValue(stored, passphrases).value_or(std::string(stored)));
  if (!value || !value->is_array()) return std::nullopt;
  return value;
}

class DocumentWriter {
 public:
  DocumentWriter(ReadConnection& connection, FileOutput& out, const std::vector<std::string>& passphrases)
      : connection_(connection), out_(out), passphrases_(passphrases) {}

  // Appends the member; the error text when the database could not be read or the document
  // grew past the payload limit.
  Status appendList(const BackupPiece& piece, sqlite3_stmt* select, sqlite3_stmt* rows) {
    const std::size_t start = out_.size();
    out_.append(piece.text);
    count_ = 0;
    bool readable = true;
    ReadConnection::bindText(select, piece.rowsOf);
    int code = sqlite3_step(select);
    if (code == SQLITE_ROW && !ReadConnection::column(select).empty()) {
      // A value under the key wins over rows (it is a list not yet moved to them).
      const auto list = openedList(ReadConnection::column(select), passphrases_);
      readable = list.has_value();
      if (list) {
        for (const auto& element : list->get_array()) appendElement(element);
      }
    } else if (code != SQLITE_ROW && code != SQLITE_DONE) {
      return connection_.failure("The database could not be read");
    } else {
      ReadConnection::bindText(rows, piece.rowsOf);
      while (readable && (code = sqlite3_step(rows)) == SQLITE_ROW) {
        const auto text = openStoredValue(ReadConnection::column(rows), passphrases_);
        const auto element = text ? parsed(*text) : std::nullopt;
        readable = element.has_value();
        if (element) appendElement(*element);
      }
      if (readable && code != SQLITE_DONE) return connection_.failure("The database could not be read");
    }
    if (!readable || count_ == 0) {
      // Read as the page reads it: a list it cannot read is an empty one.
      out_.truncate(start);
      if (piece.optional) return std::nullopt;
      out_.append(piece.text);
      out_.append("[]");
    } else {
      if (out_.size() > kMaxWritePayload) return std::string(kPayloadTooLarge);
      out_.append("\n  ]");
    }
    return std::nullopt;
  }

 private:
  // Past the limit the rest of the list is still opened and parsed, not written: a list that
  // turns out unreadable is written as [] and the document may fit after all.
  void appendElement(const boost::json::value& element) {
    if (out_.size() > kMaxWritePayload) {
      ++count_;
      return;
    }
    element_.assign(count_++ == 0 ? "[\n    " : ",\n    ");
    platform::appendIndentedJsonText(element_, element, 2, 2);
    out_.append(element_);
  }

  ReadConnection& connection_;
  FileOutput& out_;
  const std::vector<std::string>& passphrases_;
  std::size_t count_ = 0;
  std::string element_;
};

Status writeDocument(const std::string& databasePath, FileOutput& out, const std::vector<BackupPiece>& pieces,
                     const std::vector<std::string>& passphrases) {
  ReadConnection connection;
  ReadConnection::RecordQueries queries;
  if (auto failed = connection.openForRecords(databasePath, queries)) return failed;
  sqlite3_stmt* select = queries.value;
  sqlite3_stmt* rows = queries.rows;
  DocumentWriter writer(connection, out, passphrases);
  for (const auto& piece : pieces) {
    if (piece.rowsOf.empty()) {
      out.append(piece.text);
    } else if (auto failed = writer.appendList(piece, select, rows)) {
      return failed;
    }
    if (out.size() > kMaxWritePayload) return std::string(kPayloadTooLarge);
  }
  return std::nullopt;
}

}  // namespace

Status writeBackupFile(const std::string& databasePath, std::string_view pathText,
                       const std::vector<BackupPiece>& pieces, const std::vector<std::string>& passphrases) {
  if (auto refused = checkPath(pathText)) return refused;
  if (!hasJsonExtension(pathText)) return std::string(kOnlyJsonWritable);
  const fs::path path(pathText);
  if (path.has_parent_path())
    if (auto failed = createDirectories(path.parent_path())) return failed;
  return writeFileAtomically(
      path, [&](FileOutput& out) { return writeDocument(databasePath, out, pieces, passphrases); });
}

BackupWriter::BackupWriter(std::string databasePath)
    : databasePath_(std::move(databasePath)), thread_([this] { run(); }) {}

BackupWriter::~BackupWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void BackupWriter::write(std::string path, std::vector<BackupPiece> pieces, std::vector<std::string> passphrases,
                         Done done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(path), std::move(pieces), std::move(passphrases), std::move(done)});
  }
  changed_.notify_all();
}

void BackupWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    Status result;
    try {
      result = writeBackupFile(databasePath_, job.path, job.pieces, job.passphrases);
    } catch (const std::exception& e) {  // out of memory, the crypto library failing: no file, no crash
      result = std::string("The backup file could not be written: ") + e.what();
    }
    job.done(std::move(result));
    lock.lock();
  }
}

}  // namespace qv::host
