/*
 * Reads members of a JSON object leniently and tracks which were asked for. The typed readers all
 * look up through `member`, which notes the key, and answer a fallback or nothing when the kind
 * doesn't fit. `extra` then copies the members whose keys were not noted, so it belongs after the
 * last read.
 */
#include "core/platform/stored_object.h"

#include <algorithm>
#include <cmath>

namespace qv::platform {
namespace json = boost::json;
namespace {

// Static because the reader keeps a reference to it.
const json::object& emptyObject() {
  static const json::object empty;
  return empty;
}

}  // namespace

std::optional<double> numberOf(const json::value* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return std::nullopt;
}

// 3.0 becomes the integer 3, while 2.5, infinities and 2^53 itself stay doubles. The range test
// comes before the cast, which is undefined for values int64_t can't hold.
json::value jsonNumber(double x) {
  constexpr double exactLimit = 9007199254740992.0;  // 2^53
  if (std::isfinite(x) && std::fabs(x) < exactLimit && x == std::trunc(x)) {
    return static_cast<int64_t>(x);
  }
  return x;
}

// Only a reference is kept, so `v` must outlive the reader.
StoredObjectReader::StoredObjectReader(const json::value& v)
    : object_(v.is_object() ? v.get_object() : emptyObject()) {}

const json::value* StoredObjectReader::member(json::string_view key) {
  // Noted even when absent or of the wrong kind, so `extra` leaves such a member out. The view
  // isn't copied: the key's characters must outlive the reader, as literals do.
  known_.push_back(key);
  return object_.if_contains(key);
}

std::string StoredObjectReader::text(json::string_view key, std::string fallback) {
  const json::value* v = member(key);
  if (v != nullptr && v->is_string()) return std::string(v->get_string());
  return fallback;
}

std::optional<std::string> StoredObjectReader::optionalText(json::string_view key) {
  const json::value* v = member(key);
  if (v != nullptr && v->is_string()) return std::string(v->get_string());
  return std::nullopt;
}

double StoredObjectReader::number(json::string_view key, double fallback) {
  return numberOf(member(key)).value_or(fallback);
}

std::optional<double> StoredObjectReader::optionalNumber(json::string_view key) {
  return numberOf(member(key));
}

bool StoredObjectReader::flag(json::string_view key, bool fallback) {
  return optionalFlag(key).value_or(fallback);
}

std::optional<bool> StoredObjectReader::optionalFlag(json::string_view key) {
  const json::value* v = member(key);
  if (v != nullptr && v->is_bool()) return v->get_bool();
  return std::nullopt;
}

// Absent, null, 0 and the string "false" all read as true.
bool StoredObjectReader::notFalse(json::string_view key) { return optionalFlag(key).value_or(true); }

json::object StoredObjectReader::extra() const {
  json::object rest;
  for (const auto& m : object_) {
    if (std::find(known_.begin(), known_.end(), m.key()) == known_.end()) {
      rest.emplace(m.key(), m.value());
    }
  }
  return rest;
}

}  // namespace qv::platform
