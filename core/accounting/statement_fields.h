// Reading the statements as the facade hands them over (JSON objects): absent or mistyped
// members read as empty, so an export never fails on a missing figure.
#pragma once

#include <boost/json.hpp>

#include <string_view>

namespace qv::accounting {

inline const boost::json::value* memberOf(const boost::json::object& o, std::string_view key) {
  return o.if_contains(key);
}

inline double numberAt(const boost::json::object& o, std::string_view key) {
  const auto* v = memberOf(o, key);
  if (!v) return 0;
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return 0;
}

inline std::string_view textAt(const boost::json::object& o, std::string_view key) {
  const auto* v = memberOf(o, key);
  return v && v->is_string() ? std::string_view(v->get_string()) : std::string_view();
}

inline const boost::json::array& arrayAt(const boost::json::object& o, std::string_view key) {
  static const boost::json::array empty;
  const auto* v = memberOf(o, key);
  return v && v->is_array() ? v->get_array() : empty;
}

inline const boost::json::object& objectAt(const boost::json::object& o, std::string_view key) {
  static const boost::json::object empty;
  const auto* v = memberOf(o, key);
  return v && v->is_object() ? v->get_object() : empty;
}

// Each element that is an object, skipping anything else.
template <typename Fn>
void forEachObject(const boost::json::array& list, Fn&& fn) {
  for (const auto& v : list)
    if (v.is_object()) fn(v.get_object());
}

}  // namespace qv::accounting
