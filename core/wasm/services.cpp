#include "core/wasm/services.h"

#include "core/platform/browser_services.h"
#include "core/pos/history.h"
#include "core/pos/store.h"

namespace qv::wasm {

platform::Services& services() { return platform::browserServices(); }

storage::RecordStore& recordStore() {
  static storage::RecordStore& store = [] () -> storage::RecordStore& {
    static storage::RecordStore made(services());
    made.summarizeList(std::string(pos::keys::kTransactions), pos::salesSummarizer());
    return made;
  }();
  return store;
}

}  // namespace qv::wasm
