/*
 * Decides whether a backup file is due, names it, has its text produced and keeps the outcome.
 * planAutoBackup reads the application settings through PosStore and gives either a target path or
 * the reason for skipping; the text comes from BackupDocuments. recordWritten then stamps
 * last_auto_backup_at in the settings, and that stamp is what the next plan measures from, so
 * leaving it out makes every later check due. The outcomes live in a record of their own, and
 * AutoBackups itself holds nothing but a reference to the records.
 */
#include "core/storage/auto_backup.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/platform/calendar.h"
#include "core/platform/json_text.h"
#include "core/platform/stored_object.h"
#include "core/pos/store.h"
#include "core/storage/backup_documents.h"

namespace qv::storage {
namespace json = boost::json;
using platform::numberOf;

namespace {

constexpr double kMinutesPerDay = 1440;

// A missing field and one that is not a string both read as empty. The view points into `fields`,
// so the object has to outlive it.
std::string_view textOf(const json::object& fields, std::string_view name) {
  const json::value* value = fields.if_contains(name);
  return value && value->is_string() ? std::string_view(value->get_string()) : std::string_view();
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Reads `count` digits at `at` into `out`; false when they are not all digits.
bool digits(std::string_view text, size_t at, size_t count, int& out) {
  // Checked before any character is read, so callers may pass a position past the end. When a
  // later character is no digit, `out` holds a partial number and must not be used.
  if (at + count > text.size()) return false;
  out = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

double autoBackupIntervalMinutes(const json::object& settings) {
  double minutes = 1;
  // Minutes that are present shut out the days even when they are no number, and then count as 1.
  // Only a missing or null value lets the days be looked at: 2 days give 1440 * 2 = 2880.
  if (const json::value* given = settings.if_contains("auto_backup_interval_minutes");
      given && !given->is_null()) {
    minutes = numberOf(given).value_or(1);
  } else if (const auto days = numberOf(settings.if_contains("auto_backup_interval_days"));
             days && *days != 0) {
    minutes = kMinutesPerDay * *days;
  }
  // Raises zero, negative and fractional values to 1. With 1.0 as the first argument a NaN also
  // ends as 1, because the comparison with it is false.
  return std::max(1.0, minutes);
}

std::string backupFileName(int64_t nowMillis, const platform::LocalDateTime& local,
                           double intervalMinutes) {
  std::string stamp;
  if (intervalMinutes < kMinutesPerDay) {
    // The first 16 characters are "2025-01-31T10:05". The colons have to go because Windows does
    // not allow them in file names.
    stamp = platform::isoTimestamp(nowMillis).substr(0, 16);
    std::replace(stamp.begin(), stamp.end(), ':', '-');  // no "." within 16 characters
  } else {
    // Exactly 1440 minutes already lands here. Two files on one local day get the same name.
    stamp = platform::isoDate(local);
  }
  return "quovane-backup-" + stamp + ".json";
}

std::string joinBackupPath(std::string_view folder, std::string_view fileName) {
  // Decided on the folder as given, before its end is cut: a trailing "/" after "D:\Backups\"
  // still chooses "/".
  const bool backslashes =
      folder.find('\\') != std::string_view::npos && folder.find('/') == std::string_view::npos;
  const auto end = folder.find_last_not_of("\\/");
  // A folder of nothing but separators becomes empty, and the separator added below makes it the
  // root again: "/" gives "/file". An empty folder would end there too, so planAutoBackup does not
  // pass one.
  folder = end == std::string_view::npos ? std::string_view() : folder.substr(0, end + 1);
  std::string path(folder);
  path += backslashes ? '\\' : '/';
  path += fileName;
  return path;
}

std::optional<int64_t> parseIsoTime(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  // The length test must come before text[4] and text[7] are read; the first digits() call vouches
  // for four characters only.
  if (!digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
      !digits(text, 5, 2, month) || !digits(text, 8, 2, day)) {
    return std::nullopt;
  }
  size_t at = 10;
  int offsetMinutes = 0;
  if (at < text.size()) {
    if (text[at] != 'T' || !digits(text, at + 1, 2, hour) || at + 3 >= text.size() ||
        text[at + 3] != ':' || !digits(text, at + 4, 2, minute)) {
      return std::nullopt;
    }
    // Steps over "THH:MM", from index 10 to 16, where seconds, a zone or the end may follow.
    at += 6;
    if (at < text.size() && text[at] == ':') {
      if (!digits(text, at + 1, 2, second)) return std::nullopt;
      at += 3;
      if (at < text.size() && text[at] == '.') {
        size_t n = 0;
        int fraction = 0;
        while (at + 1 + n < text.size() && text[at + 1 + n] >= '0' && text[at + 1 + n] <= '9') {
          // Digits after the third are read but dropped, and the loop below fills up short
          // fractions: ".5" becomes 500 and ".1239" becomes 123.
          if (n < 3) fraction = fraction * 10 + (text[at + 1 + n] - '0');
          ++n;
        }
        if (n == 0) return std::nullopt;
        for (size_t i = n; i < 3; ++i) fraction *= 10;
        millis = fraction;
        at += 1 + n;
      }
    }
    if (at < text.size() && text[at] == 'Z') {
      ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      int h = 0, m = 0;
      if (!digits(text, at + 1, 2, h) || at + 3 >= text.size() || text[at + 3] != ':' ||
          !digits(text, at + 4, 2, m)) {
        return std::nullopt;
      }
      // The offset is how far the written time is ahead of UTC, so it is subtracted at the end:
      // 15:35 at +05:30 is 330 minutes ahead and gives 10:05.
      offsetMinutes = (text[at] == '-' ? -1 : 1) * (h * 60 + m);
      at += 6;
    }
    // Anything left over makes the whole text invalid, so "...Zjunk" is refused and not cut short.
    if (at != text.size()) return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  return platform::epochMillisOf(year, month, day, hour, minute, second, millis) -
         int64_t{offsetMinutes} * 60'000;
}

AutoBackupPlan AutoBackups::planAutoBackup(AutoBackupRuntime runtime) {
  AutoBackupPlan plan;
  if (!runtime.desktopHost && !runtime.mobileRuntime) {
    plan.skipped = "automatic backups run only in the desktop program or the mobile runtime";
    return plan;
  }
  const json::object settings = pos::PosStore(records_).getAppSettingsJson();
  const json::value* enabled = settings.if_contains("auto_backup_enabled");
  // Only a JSON true switches backups on; the text "true" or the number 1 counts as off.
  if (!enabled || !enabled->is_bool() || !enabled->get_bool()) {
    plan.skipped = "automatic backups are off";
    return plan;
  }
  // Trimmed, as the Settings panel's "Open" button takes it: a stray blank typed around the
  // folder would otherwise send the files to another folder than the one it opens.
  const std::string_view folder = trimmed(textOf(settings, "backup_path"));
  // Only the desktop needs a folder; on mobile an empty one leads to a bare file name as the
  // target.
  if (runtime.desktopHost && folder.empty()) {
    plan.skipped = "no backup folder chosen";
    return plan;
  }
  const double interval = autoBackupIntervalMinutes(settings);
  const auto& clock = records_.services().clock;
  // Read once, so the due check and the file name speak of the same moment.
  const int64_t now = clock.nowMillis();
  if (const auto last = parseIsoTime(textOf(settings, "last_auto_backup_at"))) {
    const double elapsed = static_cast<double>(now - *last) / 60'000.0;
    // A stamp 59 s old gives 0.98 minutes and waits; 60 s gives 1.0 and passes. A stamp in the
    // future gives a negative value and also waits. A missing or unreadable stamp skips this
    // check, so the backup is due.
    if (elapsed < interval) {
      plan.skipped = "not due yet";
      return plan;
    }
  }
  const std::string name = backupFileName(now, clock.toLocal(now), interval);
  plan.due = true;
  plan.target = folder.empty() ? name : joinBackupPath(folder, name);
  return plan;
}

void AutoBackups::writeBackupFile(std::string& out) {
  // The clock is read again here, so the document's time can be later than the one in the planned
  // file name.
  BackupDocuments(records_).writeBackupFile(out, records_.services().clock.nowMillis());
}

std::vector<BackupFilePiece> AutoBackups::backupFilePieces() {
  return BackupDocuments(records_).backupFilePieces(records_.services().clock.nowMillis());
}

void AutoBackups::recordWritten(std::string_view path) {
  // One text for both records, so the settings and the status agree on when the backup was
  // written.
  const std::string now = platform::isoTimestamp(records_.services().clock.nowMillis());
  (void)pos::PosStore(records_).saveAppSettings({{"last_auto_backup_at", now}});
  storeStatus({{"last_success_at", now}, {"last_success_path", path}});
}

void AutoBackups::recordFailed(std::string_view reason) {
  const std::string now = platform::isoTimestamp(records_.services().clock.nowMillis());
  // The settings are left alone: without a new last_auto_backup_at the next check finds the backup
  // still due.
  storeStatus({{"last_failure_at", now}, {"last_failure_reason", reason}});
}

json::object AutoBackups::autoBackupStatus() {
  json::object status;
  if (const auto stored = records_.readJson(keys::kAutoBackupStatus); stored && stored->is_object()) {
    status = stored->get_object();
  }
  // ISO times in one format compare as text.
  const std::string_view failure = textOf(status, "last_failure_at");
  // Worked out at each read. With no success yet the other side is empty, so any failure counts;
  // equal times do not count as failing.
  status["failing"] = !failure.empty() && failure > textOf(status, "last_success_at");
  return status;
}

void AutoBackups::storeStatus(const json::object& changes) {
  json::object status;
  if (const auto stored = records_.readJson(keys::kAutoBackupStatus); stored && stored->is_object()) {
    status = stored->get_object();
  }
  // Laid over what is stored, so a failure keeps the last success and a success keeps the last
  // failure's reason.
  for (const auto& [name, value] : changes) status[name] = value;
  // Kept without telling the mirror: a failing backup every minute must not rewrite the data
  // file every minute; the status travels with the next save.
  (void)records_.storeEncrypted(keys::kAutoBackupStatus, platform::toJsonText(status));
}

}  // namespace qv::storage
