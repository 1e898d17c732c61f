#include "core/wasm/services.h"

#include <algorithm>
#include <optional>

#include "core/admin/sales_reports.h"
#include "core/platform/browser_services.h"
#include "core/pos/history.h"
#include "core/pos/store.h"

namespace qv::wasm {

platform::Services& services() { return platform::browserServices(); }

storage::RecordStore& recordStore() {
  static storage::RecordStore& store = [] () -> storage::RecordStore& {
    static storage::RecordStore made(services());
    // History's sums, and the sales' time order for Reports.
    made.summarizeList(std::string(pos::keys::kTransactions), admin::reports::withSalesOrder(pos::salesSummarizer()));
    return made;
  }();
  return store;
}

namespace {
// A writer that never answers holds nothing back for longer than this.
constexpr int64_t kBackupWritingAtMostMs = 60'000;
constexpr int64_t kQuietAfterBackupMs = 3'000;
std::optional<int64_t> backupPlannedAt;
int64_t quietUntil = 0;
}  // namespace

void noteBackupPlanned() { backupPlannedAt = services().clock.nowMillis(); }

void noteBackupOutcome() {
  backupPlannedAt.reset();
  quietUntil = services().clock.nowMillis() + kQuietAfterBackupMs;
}

int64_t backupQuietWaitMs() {
  const int64_t now = services().clock.nowMillis();
  if (backupPlannedAt && now - *backupPlannedAt < kBackupWritingAtMostMs) return 1'000;
  return std::max<int64_t>(quietUntil - now, 0);
}

}  // namespace qv::wasm
