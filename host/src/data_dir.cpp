/*
 * Chooses the data directory and fills it from two older locations. Resolution prefers the folder
 * of the program file and falls back to roaming application data. Migration visits roaming first,
 * then documents, and copies a file when the source exists and the target does not, so running it
 * again leaves present files alone.
 */
#include "data_dir.h"

#include <build_config.h>

#include <vector>

#include "files.h"

namespace qv::host {
namespace {

// Empty parts are dropped, so "/a//b/" and "/a/b" both give a, b; a "." part is kept as text.
std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path.string()) {
    bool separator = c == '/';
#ifdef _WIN32
    separator = separator || c == '\\';
#endif
    if (!separator) {
      current += c;
    } else {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// Tells "/a/b" from "a/b", whose component lists are equal.
bool isRooted(const fs::path& path) {
  std::string text = path.string();
  return !text.empty() && (text.front() == '/' || text.front() == '\\');
}

void copyIfMissing(const fs::path& from, const fs::path& to) {
  if (!pathExists(from) || pathExists(to)) return;
  std::error_code ignored;
  // The error code overload reports a failed copy without throwing, and the code is dropped so
  // that start-up goes on.
  fs::copy_file(from, to, ignored);
}

}  // namespace

Expected<fs::path> resolveDataDirectory(const Platform& platform) {
  auto program = platform.programPath();
  // A bare file name has no parent folder and falls through to roaming data; /opt/app/prog gives
  // /opt/app/data.
  if (program.ok() && program.value().has_parent_path())
    return program.value().parent_path() / "data";
  auto roaming = platform.roamingAppDataDir();
  if (!roaming.ok()) return Error{roaming.error()};
  return roaming.value() / std::string(build_config::app_identifier);
}

bool sameFolderText(const fs::path& a, const fs::path& b) {
  return isRooted(a) == isRooted(b) && components(a) == components(b);
}

void migrateFrom(const fs::path& olderFolder, const fs::path& dataDirectory) {
  // When the data directory is itself the roaming fallback, source and target are one folder and
  // there is nothing to copy.
  if (sameFolderText(olderFolder, dataDirectory)) return;
  const fs::path olderData = olderFolder / std::string(kDataFileName);
  const fs::path newData = dataDirectory / std::string(kDataFileName);
  if (pathExists(olderData) && !pathExists(newData)) {
    (void)createDirectories(dataDirectory);
    copyIfMissing(olderData, newData);
  }
  // No folder is made for the identifier alone: it is recomputed and cached on demand.
  copyIfMissing(olderFolder / std::string(kDeviceIdFileName),
                dataDirectory / std::string(kDeviceIdFileName));
}

void migrateOlderFiles(const Platform& platform) {
  auto dataDirectory = resolveDataDirectory(platform);
  if (!dataDirectory.ok()) return;
  // Order matters: a file copied from the first location is not replaced by the second.
  if (auto roaming = platform.roamingAppDataDir(); roaming.ok())
    migrateFrom(roaming.value() / std::string(build_config::app_identifier),
                dataDirectory.value());
  if (auto documents = platform.documentsDir(); documents.ok())
    migrateFrom(documents.value() / std::string(build_config::product_name),
                dataDirectory.value());
}

}  // namespace qv::host
