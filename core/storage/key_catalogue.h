// Which storage key behaves how. Every key of the program begins with "qv".
#pragma once

#include <string_view>

namespace qv::storage {

// How a key's record store operations treat unreadable values and failed writes.
enum class AccessProfile {
  Reclaiming,  // legacy JSON upgraded; storage full -> evict internal snapshots, oldest first
  Dropping,    // legacy JSON upgraded; storage full -> write dropped and logged
  Strict,      // undecryptable reads as absent; write failures raised to the caller
};

namespace keys {
inline constexpr std::string_view kProgramPrefix = "qv";
inline constexpr std::string_view kBackupPrefix = "qv_backup_";
inline constexpr std::string_view kDeviceIdCache = "qv__device_mid";
inline constexpr std::string_view kTheme = "qv-theme";
inline constexpr std::string_view kAutoBackupStatus = "qv_auto_backup_status";
inline constexpr std::string_view kAdminSession = "qv_admin_session";  // session storage
}  // namespace keys

AccessProfile profileFor(std::string_view key);

// The lists that grow with the shop's history (sales, vouchers, customers, bookings, credit
// notes, day closes): kept as rows, one per element, where the storage can.
bool isGrowingList(std::string_view key);

inline bool isProgramKey(std::string_view key) { return key.starts_with(keys::kProgramPrefix); }
inline bool isInternalSnapshotKey(std::string_view key) {
  return key.starts_with(keys::kBackupPrefix);
}

}  // namespace qv::storage
