#include "files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "checks.h"

#ifdef _WIN32
#include <io.h>
#define QV_FLUSH_TO_DISK(file) _commit(_fileno(file))
#else
#include <fcntl.h>
#include <unistd.h>
#define QV_FLUSH_TO_DISK(file) fsync(fileno(file))
#endif

namespace qv::host {
namespace {

std::string errnoText(int code) { return std::generic_category().message(code); }

fs::path temporaryBeside(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 random{std::random_device{}()};
  std::ostringstream name;
  name << '.' << target.filename().string() << ".tmp-" << std::hex << random() << '-'
       << counter++;
  return target.parent_path() / name.str();
}

#ifndef _WIN32
// Makes the rename itself durable; best effort, the data is already on disk.
void syncFolder(const fs::path& folder) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}
#endif

bool cutFile(std::FILE* file, std::size_t at) {
#ifdef _WIN32
  return _chsize_s(_fileno(file), static_cast<long long>(at)) == 0;
#else
  return ftruncate(fileno(file), static_cast<off_t>(at)) == 0;
#endif
}

// Writes below this size gather in memory first.
constexpr std::size_t kChunk = 1 << 20;
[[maybe_unused]] constexpr std::size_t kWriteBack = 8 << 20;

}  // namespace

Status writeJsonFile(std::string_view pathText, std::string_view content) {
  if (auto refused = checkPath(pathText)) return refused;
  if (!hasJsonExtension(pathText)) return std::string(kOnlyJsonWritable);
  if (content.size() > kMaxWritePayload) return std::string(kPayloadTooLarge);
  const fs::path path(pathText);
  if (path.has_parent_path())
    if (auto failed = createDirectories(path.parent_path())) return failed;
  return writeFileAtomically(path, content);
}

void FileOutput::append(std::string_view text) {
  if (buffer_.size() + text.size() < kChunk) {
    buffer_ += text;
    return;
  }
  flush();
  if (text.size() < kChunk) {
    buffer_ += text;
  } else {
    put(text);  // large enough to go out as it is, without a copy
  }
}

void FileOutput::truncate(std::size_t at) {
  if (at >= written_) {
    buffer_.resize(at - written_);
    return;
  }
  buffer_.clear();
  written_ = at;
  handedToDisk_ = std::min(handedToDisk_, at);
  if (error_) return;
  // What the C library still buffers goes out first, or it would land past the cut.
  if (std::fflush(file_) != 0 || !cutFile(file_, at) || std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0)
    error_ = errno ? errno : EIO;
}

void FileOutput::flush() {
  put(buffer_);
  buffer_.clear();
}

void FileOutput::put(std::string_view bytes) {
  if (!error_ && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    error_ = errno ? errno : EIO;
  written_ += bytes.size();
#ifdef __linux__
  // The disk gets the file as it is written, so the final fsync has little left to flush: the
  // engine's commits, fsynced on the page's thread, wait behind a flush of a whole data file
  // (120-160 ms for 230 MB here, 15-55 ms with this). A hint: the fsync still decides.
  if (!error_ && written_ - handedToDisk_ >= kWriteBack) {
    if (std::fflush(file_) != 0) {
      error_ = errno ? errno : EIO;
      return;
    }
    sync_file_range(fileno(file_), static_cast<off_t>(handedToDisk_), static_cast<off_t>(written_ - handedToDisk_),
                    SYNC_FILE_RANGE_WRITE);
    handedToDisk_ = written_;
  }
#endif
}

Status writeFileAtomically(const fs::path& target, std::string_view content) {
  return writeFileAtomically(target, [&](FileOutput& out) -> Status {
    out.append(content);
    return std::nullopt;
  });
}

Status writeFileAtomically(const fs::path& target, const std::function<Status(FileOutput&)>& write) {
  const fs::path temporary = temporaryBeside(target);
  std::FILE* file = std::fopen(temporary.string().c_str(), "wbx");
  if (!file) return errnoText(errno);
  Status failed;
  {
    FileOutput out(file);
    failed = write(out);
    out.flush();
    if (!failed && out.error()) failed = errnoText(out.error());
  }
  if (!failed && std::fflush(file) != 0) failed = errnoText(errno);
  if (!failed && QV_FLUSH_TO_DISK(file) != 0) failed = errnoText(errno);
  if (std::fclose(file) != 0 && !failed) failed = errnoText(errno);
  if (!failed) {
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (!ec) {
#ifndef _WIN32
      syncFolder(target.parent_path());
#endif
      return std::nullopt;
    }
    failed = ec.message();
  }
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return failed;
}

Expected<std::string> readUtf8File(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return Error{errnoText(EISDIR)};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{errnoText(errno ? errno : ENOENT)};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return Error{errnoText(errno ? errno : EIO)};
  std::string text = std::move(buffer).str();
  if (!isValidUtf8(text)) return Error{std::string(kNotUtf8)};
  return text;
}

Status createDirectories(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return ec.message();
  return std::nullopt;
}

bool pathExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace qv::host
