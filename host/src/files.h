// File helpers of the host commands. Errors are the operating system's own texts.
#pragma once
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace qv::host {

namespace fs = std::filesystem;

// Replaces `target` with `content` atomically: writes a temporary file beside it, flushes it
// to disk and renames it over the target, so the target holds either its old or its new
// content, never a torn mix. On failure the temporary file is removed and the old file stays.
Status writeFileAtomically(const fs::path& target, std::string_view content);

// A file's content on its way to the disk in large writes, for a writer that makes it as it
// goes (a year of sales sealed row by row), so the whole text is never held at once; the first
// write error is kept for the end.
class FileOutput {
 public:
  explicit FileOutput(std::FILE* file) : file_(file) {}
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  std::size_t size() const { return written_ + buffer_.size(); }
  int error() const { return error_; }

  void append(std::string_view text);
  // Takes back what was appended since the content was `at` bytes long.
  void truncate(std::size_t at);
  void flush();

 private:
  void put(std::string_view bytes);

  std::FILE* file_;
  std::string buffer_;
  std::size_t written_ = 0;
  std::size_t handedToDisk_ = 0;  // the bytes the disk was asked to take so far
  int error_ = 0;
};

// The same with the content appended by `write` to the temporary file as it makes it. Its
// error text, if any, fails the write as a failed write to the disk does: the temporary file
// is removed and the target stays as it was. `write` returns before the file is flushed to
// disk, so what it holds meanwhile (a read transaction) is not held during the flush.
Status writeFileAtomically(const fs::path& target, const std::function<Status(FileOutput&)>& write);

// The whole file as UTF-8 text; an error text if it cannot be read or is not valid UTF-8.
Expected<std::string> readUtf8File(const fs::path& path);

// Creates the folder with all missing parents; an existing folder is fine.
Status createDirectories(const fs::path& folder);

// True if the file system reports anything at the path (a folder counts too).
bool pathExists(const fs::path& path);

// What write_file does with its arguments: the path checks, .json files only, at most
// kMaxWritePayload bytes, missing folders made, the file replaced atomically. Shared by the
// command channel and the web process extension, which writes a large backup straight from the
// page's memory instead of sending it through the channel.
Status writeJsonFile(std::string_view path, std::string_view content);

inline constexpr std::string_view kNotUtf8 = "File is not valid UTF-8 text";

}  // namespace qv::host
