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

}  // namespace qv::wasm
