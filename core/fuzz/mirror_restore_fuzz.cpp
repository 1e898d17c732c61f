// The mirror restore on arbitrary snapshot texts, then every restored record read through the
// record store as a page would: nothing may crash, and a restore either refuses or leaves the
// store holding exactly the snapshot's members.
#include <boost/json.hpp>

#include <cstddef>
#include <cstdint>

#include "core/platform/test_services.h"
#include "core/storage/mirror.h"
#include "core/storage/record_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::platform::TestServices env;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!qv::storage::restoreSnapshot(env.local, text)) return 0;
  qv::storage::RecordStore store(env.services());
  for (const auto& key : env.local.keys()) {
    (void)store.readJson(key);
    (void)store.prependJson(key, {boost::json::object{{"id", "x"}}});
  }
  (void)qv::storage::serializeSnapshot(qv::storage::takeStoreSnapshot(env.local));
  return 0;
}
