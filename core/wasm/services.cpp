/*
 * Hands callers the browser's services and one shared record store, built over them on the first
 * call.
 */
#include "core/wasm/services.h"

#include "core/admin/sales_reports.h"
#include "core/platform/browser_services.h"
#include "core/pos/history.h"
#include "core/pos/store.h"

namespace qv::wasm {

platform::Services& services() { return platform::browserServices(); }

storage::RecordStore& recordStore() {
  // The initialiser runs once, so the summarizer is registered before a caller can get the store.
  static storage::RecordStore& store = [] () -> storage::RecordStore& {
    static storage::RecordStore made(services());
    // History's sums, and the sales' time order for Reports.
    made.summarizeList(std::string(pos::keys::kTransactions), admin::reports::withSalesOrder(pos::salesSummarizer()));
    return made;
  }();
  return store;
}

}  // namespace qv::wasm
