// The two documents the backups write from the current records: the internal snapshot
// (compact JSON, stored encrypted under a qv_backup_ key) and the automatic backup file
// (2-space indented JSON, written plain to a folder the administrator chose).
//
// Members are read through their owners' readers: settings as the defaults overlaid with
// what is stored, lists as stored (an empty list when absent or unreadable).
//
//   std::string text;
//   storage::BackupDocuments(records).writeSnapshotDocument(text, clock.nowMillis());
#pragma once

#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/record_store.h"

namespace qv::storage {

namespace keys {
inline constexpr std::string_view kAdminCredentials = "qv_admin_auth";
}  // namespace keys

inline constexpr std::string_view kBackupSchema = "quovane-backup-v2";
// The member a snapshot writes in place of a list it keeps as a version of the storage's rows.
inline constexpr std::string_view kRowsVersionMember = "rows_version";

// A member of the documents and the storage key it is read from and restored into.
struct BackupMember {
  std::string_view name;
  std::string_view key;
};

// The snapshot document's members after `timestamp`, in order.
inline constexpr std::array<BackupMember, 13> kSnapshotMembers{{
    {"app_settings", "qv_ticket_settings"},
    {"pos_products", "qv_pos_products"},
    {"pos_services", "qv_pos_services"},
    {"pos_transactions", "qv_pos_transactions"},
    {"customers", "qv_pos_customers"},
    {"receipt_config", "qv_pos_receipt_config"},
    {"tax_settings", "qv_tax_settings"},
    {"invoice_config", "qv_pos_invoice_config"},
    {"credentials", keys::kAdminCredentials},
    {"acc_groups", "qv_acc_groups"},
    {"acc_ledgers", "qv_acc_ledgers"},
    {"acc_vouchers", "qv_acc_vouchers"},
    {"acc_settings", "qv_acc_settings"},
}};

// The backup file's members after `timestamp` and `schema`, in order. No credentials and no
// numbering configuration: the file lies in a folder anyone at the machine may read.
inline constexpr std::array<BackupMember, 12> kBackupFileMembers{{
    {"app_settings", "qv_ticket_settings"},
    {"pos_products", "qv_pos_products"},
    {"pos_services", "qv_pos_services"},
    {"pos_transactions", "qv_pos_transactions"},
    {"pos_bookings", "qv_pos_drafts"},
    {"customers", "qv_pos_customers"},
    {"receipt_config", "qv_pos_receipt_config"},
    {"tax_settings", "qv_tax_settings"},
    {"acc_groups", "qv_acc_groups"},
    {"acc_ledgers", "qv_acc_ledgers"},
    {"acc_vouchers", "qv_acc_vouchers"},
    {"acc_settings", "qv_acc_settings"},
}};

// Members both documents carry after all of the above, each only while its list holds a
// record: the documents of a shop that never took goods back or closed a day are as before.
// A snapshot without one of them restores that list as empty.
inline constexpr std::array<BackupMember, 2> kListedOnlyMembers{{
    {"pos_credit_notes", "qv_pos_credit_notes"},
    {"pos_day_closes", "qv_pos_day_closes"},
}};

// A piece of the backup file's text. A list held in the storage's rows can be left to a writer
// that reads the storage itself (the desktop engine's, off the page's thread): `text` is then
// the member's name part (",\n  \"customers\": ") and the writer appends the list after it,
// indented at the members' level, each element as the core would write it. A list it cannot
// read is written as [] (as the core reads it); an `optional` member is left out, name and
// all, when its list is empty or unreadable.
struct BackupFilePiece {
  std::string text;
  std::string rowsOf;  // the list's key; empty for text that stands as it is
  bool optional = false;
};

class BackupDocuments {
 public:
  explicit BackupDocuments(RecordStore& records) : records_(records) {}

  // Replaces `out` with the snapshot document's compact JSON text. With `rowsVersion` (a
  // version the storage keeps of its rows), a list held in rows is written as a reference to
  // it, {"rows_version":N}, instead of its elements.
  void writeSnapshotDocument(std::string& out, int64_t nowMillis,
                             std::optional<int64_t> rowsVersion = std::nullopt);
  // Replaces `out` with the backup file's text (JSON indented by 2 spaces).
  void writeBackupFile(std::string& out, int64_t nowMillis);
  // The backup file as pieces, each list held in rows left to the writer (see
  // BackupFilePiece); the literal pieces in between are joined.
  std::vector<BackupFilePiece> backupFilePieces(int64_t nowMillis);

  // The current value of the record stored under `key`, as its owner reads it.
  std::shared_ptr<const boost::json::value> currentValue(std::string_view key);

 private:
  // The value of a record whose owner fills in defaults when it reads it (the settings, the
  // credentials); null for a list.
  std::shared_ptr<const boost::json::value> ownersValue(std::string_view key);
  // Appends the current value as compact JSON; false (nothing appended) when it is an empty
  // list and `skipEmpty`.
  bool appendCompact(std::string& out, std::string_view key, bool skipEmpty,
                     std::optional<int64_t> rowsVersion);
  std::vector<BackupFilePiece> backupFile(int64_t nowMillis, bool rowsToWriter);

  RecordStore& records_;
};

}  // namespace qv::storage
