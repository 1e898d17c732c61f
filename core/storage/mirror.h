// The database mirror's rules: the store snapshot (every non-empty "qv" key of local storage
// with its stored text, in the storage's own order) and the restore of an empty store from a
// saved snapshot. When and where snapshots are saved is the platform's matter.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/services.h"

namespace qv::storage {

using StoreSnapshot = std::vector<std::pair<std::string, std::string>>;

StoreSnapshot takeStoreSnapshot(const platform::KeyValueStorage& local);
// The keys a snapshot takes (those of them holding a non-empty value), in the storage's
// order, for an engine that writes the mirror itself from its own copy of the values.
std::vector<std::string> snapshotKeys(const platform::KeyValueStorage& local);
// Compact JSON object text, members in snapshot order.
std::string serializeSnapshot(const StoreSnapshot& snapshot);

// True when at least one "qv" key holds non-empty text: such a store is never restored over.
bool storeHasProgramKeys(const platform::KeyValueStorage& local);

// Writes every member of a saved snapshot into `local` unchanged, in order. False when the
// text is empty, not JSON, not an object or an object without members, and when a write
// fails (the members written before it stay). Never tells the mirror.
bool restoreSnapshot(platform::KeyValueStorage& local, std::string_view text);

}  // namespace qv::storage
