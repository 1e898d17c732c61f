#include "core/wasm/services.h"

#include "core/platform/browser_services.h"

namespace qv::wasm {

platform::Services& services() { return platform::browserServices(); }

storage::RecordStore& recordStore() {
  static storage::RecordStore store(services());
  return store;
}

}  // namespace qv::wasm
