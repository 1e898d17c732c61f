#include "core/storage/key_catalogue.h"

#include <initializer_list>

namespace qv::storage {

// Keys beyond the POS, accounting and messaging records:
//   qv_backup_<ms>         internal snapshots (storage/snapshots.h): reclaiming, written
//                          without telling the mirror, never kept in the store's cache
//   qv_auto_backup_status  outcome of the automatic backup files (storage/auto_backup.h):
//                          {last_success_at, last_success_path, last_failure_at,
//                          last_failure_reason}; reclaiming, written without telling the
//                          mirror (it travels with the next save). A record of its own, not
//                          a settings member, so the Settings panel's whole-record saves of
//                          the application settings never overwrite it with an older copy.
//   qv_pos_credit_notes    credit notes of returns, newest first (pos/returns.h): reclaiming;
//                          in snapshots and backup files as pos_credit_notes when not empty
//   qv_pos_cn_serial_<YYYYMMDD>, qv_pos_cn_serial_continuous
//                          credit note serial counters (scope of the invoice numbering):
//                          reclaiming; like the invoice counters, in no snapshot
//   qv_pos_day_closes      the Z closes of the day, newest first (pos/day_close.h): reclaiming;
//                          in snapshots and backup files as pos_day_closes when not empty
//   qv_pos_opening_float   the float of the report now open, {after, amount}: reclaiming; in
//                          no snapshot (it counts only until the next close)
AccessProfile profileFor(std::string_view key) {
  if (key.starts_with("qv_acc_")) return AccessProfile::Dropping;  // the accounting book
  if (key.starts_with("qv_msg_")) return AccessProfile::Strict;    // messaging channel secrets
  return AccessProfile::Reclaiming;
}

bool isGrowingList(std::string_view key) {
  for (const std::string_view list : {"qv_pos_transactions", "qv_acc_vouchers", "qv_pos_customers",
                                      "qv_pos_drafts", "qv_pos_credit_notes", "qv_pos_day_closes"}) {
    if (key == list) return true;
  }
  return false;
}

}  // namespace qv::storage
