/*
 * Takes the program's keys out of local storage as pairs, turns them into one JSON object, and
 * writes such an object back. restoreSnapshot does not look at what the store already holds, so
 * asking storeHasProgramKeys first is up to its caller.
 */
#include "core/storage/mirror.h"

#include <boost/json.hpp>

#include "core/platform/json_text.h"
#include "core/storage/key_catalogue.h"

namespace qv::storage {

StoreSnapshot takeStoreSnapshot(const platform::KeyValueStorage& local) {
  StoreSnapshot snapshot;
  std::string value;
  for (auto& key : snapshotKeys(local)) {
    // `value` is one buffer reused for every key, so it is copied into the snapshot while the key
    // is moved.
    if (!local.readInto(key, value) || value.empty()) continue;
    snapshot.emplace_back(std::move(key), value);
  }
  return snapshot;
}

std::vector<std::string> snapshotKeys(const platform::KeyValueStorage& local) {
  std::vector<std::string> keys = local.keys();
  std::erase_if(keys, [](const std::string& key) { return !isProgramKey(key); });
  return keys;
}

std::string serializeSnapshot(const StoreSnapshot& snapshot) {
  boost::json::object object;
  object.reserve(snapshot.size());
  for (const auto& [key, value] : snapshot) object[key] = value;
  return platform::toJsonText(object);
}

// Stops at the first key that qualifies; a program key with empty text does not count.
bool storeHasProgramKeys(const platform::KeyValueStorage& local) {
  std::string value;
  for (const auto& key : local.keys()) {
    if (isProgramKey(key) && local.readInto(key, value) && !value.empty()) return true;
  }
  return false;
}

bool restoreSnapshot(platform::KeyValueStorage& local, std::string_view text) {
  if (text.empty()) return false;
  boost::system::error_code ec;
  const boost::json::value parsed = boost::json::parse(text, ec);
  // An object without members is refused, so true means that at least one key was written.
  if (ec || !parsed.is_object() || parsed.as_object().empty()) return false;
  for (const auto& member : parsed.as_object()) {
    // Stored texts are strings; anything else is kept as its JSON text.
    const std::string value = member.value().is_string()
                                  ? std::string(member.value().as_string())
                                  : platform::toJsonText(member.value());
    // Stops at the first failed write and undoes nothing.
    if (!local.setItem(member.key(), value).ok()) return false;
  }
  return true;
}

}  // namespace qv::storage
