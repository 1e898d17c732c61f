#include "core/storage/snapshots.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>

#include "core/platform/calendar.h"
#include "core/storage/backup_documents.h"
#include "core/storage/key_catalogue.h"
#include "core/storage/json_members.h"

namespace qv::storage {
namespace json = boost::json;
using platform::LogLevel;

namespace {

// What the page's own truth test keeps: null, false, 0 and empty text count as "not there";
// an empty list or object is there and is restored.
bool present(const json::value* value) {
  if (value == nullptr) return false;
  switch (value->kind()) {
    case json::kind::null: return false;
    case json::kind::bool_: return value->get_bool();
    case json::kind::int64: return value->get_int64() != 0;
    case json::kind::uint64: return value->get_uint64() != 0;
    case json::kind::double_: return value->get_double() != 0;  // NaN is not JSON
    case json::kind::string: return !value->get_string().empty();
    default: return true;
  }
}

// The same for a member of the document, kept as its text.
bool present(const JsonMember* member) {
  if (member == nullptr) return false;
  const char first = member->text.front();
  if (first == '{' || first == '[') return true;
  boost::system::error_code ec;
  const json::value value = json::parse(member->text, ec);  // a scalar: a few characters
  return !ec && present(&value);
}

}  // namespace

std::string snapshotLabel(const platform::LocalDateTime& local) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int hour12 = local.hour % 12 == 0 ? 12 : local.hour % 12;
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%s-%d, %02d:%02d:%02d %s", local.day,
                kMonths[(local.month + 11) % 12], local.year, hour12, local.minute, local.second,
                local.hour < 12 ? "am" : "pm");
  return text;
}

std::vector<std::string> InternalSnapshots::snapshotKeys() const {
  std::vector<std::string> found;
  for (auto& key : records_.services().local.keys()) {
    if (isInternalSnapshotKey(key)) found.push_back(std::move(key));
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool InternalSnapshots::createSnapshot() {
  auto& services = records_.services();
  const int64_t now = services.clock.nowMillis();
  const std::string key = std::string(keys::kBackupPrefix) + std::to_string(now);

  // Room for the new one: at most kKept - 1 stay. The mirror is not told of these removals;
  // the new snapshot is not mirrored at once either (it travels with the next save).
  const auto existing = snapshotKeys();
  if (existing.size() >= kKept) {
    for (size_t i = 0; i < existing.size() - (kKept - 1); ++i) {
      (void)services.local.removeItem(existing[i]);
    }
  }

  // Where the storage keeps versions of its rows, the long lists are not copied: the snapshot
  // names the version they are kept under, which stays as long as the snapshot's key. The
  // version and the snapshot are stored together or not at all.
  platform::ListRows* rows = services.local.listRows();
  if (!rows || !rows->keepsVersions() || !services.local.beginTransaction()) {
    BackupDocuments(records_).writeSnapshotDocument(text_, now);
    return records_.storeEncrypted(key, text_);
  }
  int64_t version = 0;
  bool stored = false;
  try {
    if (const auto pinned = rows->pinVersion(key, version); pinned.ok()) {
      BackupDocuments(records_).writeSnapshotDocument(text_, now, version);
      stored = records_.storeEncrypted(key, text_);
    } else {
      services.log.write(LogLevel::Error, "[storage] the snapshot's version could not be kept: " + pinned.error);
    }
  } catch (...) {
    (void)services.local.endTransaction(false);
    throw;
  }
  const platform::SetResult ended = services.local.endTransaction(stored);
  if (stored && !ended.ok()) {
    services.log.write(LogLevel::Error, "[storage] the snapshot could not be stored: " + ended.error);
  }
  return stored && ended.ok();
}

std::vector<SnapshotListEntry> InternalSnapshots::listSnapshots() const {
  auto found = snapshotKeys();
  std::vector<SnapshotListEntry> entries;
  entries.reserve(found.size());
  const auto& clock = records_.services().clock;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    const std::string_view suffix = std::string_view(*it).substr(keys::kBackupPrefix.size());
    int64_t millis = 0;
    const auto [end, error] = std::from_chars(suffix.data(), suffix.data() + suffix.size(), millis);
    const bool isTime = !suffix.empty() && error == std::errc() &&
                        end == suffix.data() + suffix.size() && suffix.front() != '-';
    if (isTime) {
      entries.push_back({*it, platform::isoTimestamp(millis), snapshotLabel(clock.toLocal(millis))});
    } else {
      entries.push_back({*it, "", std::string(suffix)});
    }
  }
  return entries;
}

bool InternalSnapshots::restoreSnapshot(std::string_view key) {
  auto stored = records_.services().local.getItem(key);
  if (!stored || stored->empty()) return false;
  // Only the encrypted form: a plain JSON value under a snapshot key is not trusted.
  const auto text = records_.decryptValue(*stored);
  if (!text) return false;
  stored.reset();
  // Each member's text is written as its record: the document is checked to be JSON whole, but
  // its lists are not built into trees only to be written out again.
  const auto members = objectMembers(*text);
  if (!members) return false;
  // Of members with the same name the last counts, as in a parse.
  const auto find = [&](std::string_view name) -> const JsonMember* {
    for (auto it = members->rbegin(); it != members->rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  };

  // Lists the snapshot keeps as a version of the storage's rows: {"rows_version": N}.
  std::vector<std::pair<std::string_view, int64_t>> versions;
  const auto versionOf = [](const JsonMember* value) -> std::optional<int64_t> {
    if (value == nullptr || value->text.front() != '{') return std::nullopt;
    boost::system::error_code ec;
    const json::value parsed = json::parse(value->text, ec);
    const json::value* number = ec || !parsed.is_object() ? nullptr : parsed.as_object().if_contains(kRowsVersionMember);
    if (number == nullptr || !number->is_int64()) return std::nullopt;
    return number->get_int64();
  };

  WriteBatch batch(records_);
  for (const auto& member : kSnapshotMembers) {
    const JsonMember* value = find(member.name);
    // Snapshots of older versions name the application settings ticket_settings.
    if (member.name == "app_settings" && !present(value)) value = find("ticket_settings");
    if (!present(value)) continue;
    if (const auto version = versionOf(value)) {
      versions.emplace_back(member.key, *version);
      continue;
    }
    (void)records_.writeRecord(member.key, std::string(value->text));  // stored at commit
  }
  // A list the snapshot does not carry was empty when it was taken (and the book and stock
  // restored with it know nothing of what it holds now).
  for (const auto& member : kListedOnlyMembers) {
    const JsonMember* value = find(member.name);
    if (const auto version = versionOf(value)) {
      versions.emplace_back(member.key, *version);
    } else if (value != nullptr && value->text.front() == '[') {
      (void)records_.writeRecord(member.key, std::string(value->text));
    } else if (records_.hasStored(member.key)) {
      records_.removeRecord(member.key);
    }
  }
  if (versions.empty()) return batch.commitAllOrNothing().ok;

  // The lists kept as versions go back in the storage itself, in one transaction with the
  // batch's writes: all of it or nothing.
  auto& local = records_.services().local;
  platform::ListRows* rows = local.listRows();
  if (!rows || !rows->keepsVersions() || !local.beginTransaction()) return false;
  bool restored = true;
  try {
    for (const auto& [list, version] : versions) {
      // A value under the key (an empty list is kept so) would win over the rows.
      platform::SetResult result;
      if (!records_.heldInRows(list)) result = local.removeItem(list);
      if (result.ok()) result = rows->restoreRows(list, version, key);
      if (!result.ok()) {
        records_.services().log.write(LogLevel::Error, "[storage] the snapshot's " + std::string(list) +
                                                           " could not be restored: " + result.error);
        restored = false;
        break;
      }
    }
    restored = restored && batch.commitAllOrNothing().ok;
  } catch (...) {
    (void)local.endTransaction(false);
    throw;
  }
  if (!local.endTransaction(restored).ok() || !restored) return false;
  records_.services().notifier.recordChanged();
  return true;
}

void InternalSnapshots::deleteSnapshot(std::string_view key) { records_.removeRecord(key); }

}  // namespace qv::storage
