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
// The same with the content written by `write` into the temporary file; its error text, if
// any, fails the write as a failed write to the disk does.
Status writeFileAtomically(const fs::path& target, const std::function<Status(std::FILE*)>& write);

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
