#include "backup_file.h"

#include <boost/json/parse.hpp>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "checks.h"
#include "core/platform/json_text.h"
#include "read_connection.h"
#include "stored_value.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qv::host {
namespace {

// The document's text on its way to a temporary file, in large writes, with the means to
// take back what was written since a point (a list found unreadable halfway).
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) {}

  std::size_t size() const { return written_ + buffer_.size(); }
  int error() const { return error_; }

  void append(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kChunk) flush();
  }

  void truncate(std::size_t at) {
    if (at >= written_) {
      buffer_.resize(at - written_);
      return;
    }
    buffer_.clear();
    written_ = at;
    if (error_) return;
    // What the C library still buffers goes out first, or it would land past the cut.
    if (std::fflush(file_) != 0 || !cut(at) || std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0)
      error_ = errno ? errno : EIO;
  }

  void flush() {
    if (!error_ && !buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      error_ = errno ? errno : EIO;
    written_ += buffer_.size();
    buffer_.clear();
  }

 private:
  bool cut(std::size_t at) {
#ifdef _WIN32
    return _chsize_s(_fileno(file_), static_cast<long long>(at)) == 0;
#else
    return ftruncate(fileno(file_), static_cast<off_t>(at)) == 0;
#endif
  }

  static constexpr std::size_t kChunk = 1 << 20;
  std::FILE* file_;
  std::string buffer_;
  std::size_t written_ = 0;
  int error_ = 0;
};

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
  DocumentWriter(ReadConnection& connection, Output& out, const std::vector<std::string>& passphrases)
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
  Output& out_;
  const std::vector<std::string>& passphrases_;
  std::size_t count_ = 0;
  std::string element_;
};

Status writeDocument(const std::string& databasePath, Output& out, const std::vector<BackupPiece>& pieces,
                     const std::vector<std::string>& passphrases) {
  ReadConnection connection;
  if (auto failed = connection.open(databasePath)) return failed;
  sqlite3_stmt* select = connection.prepare(ReadConnection::kSelectValue);
  sqlite3_stmt* rows = connection.prepare(ReadConnection::kSelectRows);
  if (!select || !rows) return connection.failure("The database could not be read");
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
  return writeFileAtomically(path, [&](std::FILE* file) -> Status {
    Output out(file);
    Status result = writeDocument(databasePath, out, pieces, passphrases);
    out.flush();
    if (!result && out.error()) result = std::generic_category().message(out.error());
    return result;
  });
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
