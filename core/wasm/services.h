// The core's one set of services and record store inside the web view. Rooms' facade
// operations (core/wasm/ops_*.cpp) reach storage, clock and random through these:
//
//   QV_OPERATION(listProducts) { return pos::listProducts(wasm::recordStore()); }
#pragma once

#include "core/platform/services.h"
#include "core/storage/record_store.h"

namespace qv::wasm {

platform::Services& services();
storage::RecordStore& recordStore();

// An automatic backup file being written (planned, its outcome not yet recorded), or written
// in the last few seconds: the engine reads every row on another thread meanwhile, and work
// done in the background (Reports' preparation) waits. Answers how long to wait; 0 for none.
void noteBackupPlanned();
void noteBackupOutcome();
int64_t backupQuietWaitMs();

}  // namespace qv::wasm
