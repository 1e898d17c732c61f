// Internal snapshots: encrypted copies of the business records kept in the store itself under
// qv_backup_ + the creation time in milliseconds, at most 10. One is taken whenever the page
// closes; the administrator takes, restores and deletes them on the Settings panel. Where the
// storage keeps versions of its rows (the desktop engine), the long lists are not copied: the
// snapshot names the version they are kept under, which goes when the snapshot's key goes.
//
//   storage::InternalSnapshots snapshots(records);
//   snapshots.createSnapshot();
//   for (const auto& entry : snapshots.listSnapshots()) ...   // newest first
//   if (!snapshots.restoreSnapshot(entry.key)) ...              // nothing was changed
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/services.h"
#include "core/storage/record_store.h"

namespace qv::storage {

struct SnapshotListEntry {
  std::string key;
  std::string timestamp;  // the key's time as ISO-8601 UTC text; empty when it is no number
  std::string label;      // local time as "31-Jan-2025, 04:45:03 pm"; the key's suffix otherwise
};

// The en-IN short form of a local time: two-digit day, abbreviated month, year, and the
// 12-hour clock with two-digit hour, minute and second.
std::string snapshotLabel(const platform::LocalDateTime& local);

class InternalSnapshots {
 public:
  static constexpr size_t kKept = 10;

  explicit InternalSnapshots(RecordStore& records) : records_(records) {}

  // Stores a snapshot of the current records under a new key, after removing the oldest ones
  // so that at most kKept remain. False when it could not be stored (logged by the store).
  bool createSnapshot();
  // Newest first.
  std::vector<SnapshotListEntry> listSnapshots() const;
  // Writes every member the snapshot holds back to its record, all or nothing. False when the
  // snapshot cannot be read (absent, not decryptable, not a JSON object) or a write fails; in
  // both cases every record is as it was.
  bool restoreSnapshot(std::string_view key);
  void deleteSnapshot(std::string_view key);

 private:
  // Snapshot keys in ascending text order (oldest first while times have 13 digits).
  std::vector<std::string> snapshotKeys() const;

  RecordStore& records_;
  std::string text_;  // the document being built; reused, it reaches megabytes
};

}  // namespace qv::storage
