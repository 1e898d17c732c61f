// Automatic backup files: when one is due, where it goes, and what became of the last ones.
// The page runs a check at start and every minute; the core decides, the page writes the
// file through the platform bridge and reports back:
//
//   storage::AutoBackups backups(records);
//   auto plan = backups.planAutoBackup({.desktopHost = true});
//   if (plan.due) {
//     backups.writeBackupFile(text);                       // the document, 2-space indented
//     ... write `text` to plan.target ...
//     backups.recordWritten(resolvedPath);   // or backups.recordFailed(reason)
//   }
#pragma once

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/services.h"
#include "core/storage/backup_documents.h"
#include "core/storage/record_store.h"

namespace qv::storage {

inline constexpr int64_t kAutoBackupCheckMillis = 60'000;

// Minutes between files from the application settings (read over their defaults):
// auto_backup_interval_minutes when present and not null, else 1440 x auto_backup_interval_days
// when present and not 0, else 1; never less than 1.
double autoBackupIntervalMinutes(const boost::json::object& settings);

// "quovane-backup-" + stamp + ".json": below a day's interval the UTC time to the minute
// (2025-01-31T10-05), from a day up the local date (2025-01-31).
std::string backupFileName(int64_t nowMillis, const platform::LocalDateTime& local,
                           double intervalMinutes);

// folder + separator + file: "\" when the folder holds a "\" and no "/", else "/"; trailing
// separators of the folder dropped.
std::string joinBackupPath(std::string_view folder, std::string_view fileName);

// Milliseconds since the epoch of an ISO-8601 time (YYYY-MM-DD, optionally THH:MM[:SS[.sss]]
// with Z or +HH:MM); nothing when it is not one.
std::optional<int64_t> parseIsoTime(std::string_view text);

struct AutoBackupRuntime {
  bool desktopHost = false;
  bool mobileRuntime = false;
};

struct AutoBackupPlan {
  bool due = false;
  std::string target;   // when due: the path to write (the file name alone on mobile)
  std::string skipped;  // when not due: why, for the log
};

class AutoBackups {
 public:
  explicit AutoBackups(RecordStore& records) : records_(records) {}

  // The check's rules in order; the first that applies ends it.
  AutoBackupPlan planAutoBackup(AutoBackupRuntime runtime);
  // Replaces `out` with the backup file's text as of now.
  void writeBackupFile(std::string& out);
  // The same as pieces, the lists held in rows left to a writer that reads them there.
  std::vector<BackupFilePiece> backupFilePieces();

  // After a file was written: last_auto_backup_at is stamped now (only then), and the
  // success kept for the Backup tab.
  void recordWritten(std::string_view path);
  // After a failed write: kept for the Backup tab; the next check tries again.
  void recordFailed(std::string_view reason);
  // {last_success_at, last_success_path, last_failure_at, last_failure_reason} as far as
  // known, and `failing`: the last attempt failed.
  boost::json::object autoBackupStatus();

 private:
  void storeStatus(const boost::json::object& changes);

  RecordStore& records_;
};

}  // namespace qv::storage
