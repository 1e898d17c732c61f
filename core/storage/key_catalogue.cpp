#include "core/storage/key_catalogue.h"

namespace qv::storage {

AccessProfile profileFor(std::string_view key) {
  if (key.starts_with("qv_acc_")) return AccessProfile::Dropping;  // the accounting book
  if (key.starts_with("qv_msg_")) return AccessProfile::Strict;    // messaging channel secrets
  return AccessProfile::Reclaiming;
}

}  // namespace qv::storage
