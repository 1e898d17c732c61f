// Reading an operation's JSON arguments. A member that is absent or of another type reads as
// empty ("", false, {}, [], null), never as an error: the operations that need a value check
// what they got and answer their own refusal.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>

namespace qv::wasm {

inline const boost::json::object& argsObject(const boost::json::value& args) {
  static const boost::json::object empty;
  return args.is_object() ? args.get_object() : empty;
}

inline const boost::json::value& arg(const boost::json::value& args, std::string_view name) {
  static const boost::json::value none;
  const boost::json::value* found = argsObject(args).if_contains(name);
  return found != nullptr ? *found : none;
}

inline std::string textArg(const boost::json::value& args, std::string_view name) {
  const boost::json::value& v = arg(args, name);
  return v.is_string() ? std::string(v.get_string()) : std::string();
}

inline bool boolArg(const boost::json::value& args, std::string_view name) {
  const boost::json::value& v = arg(args, name);
  return v.is_bool() && v.get_bool();
}

inline const boost::json::object& objectArg(const boost::json::value& args, std::string_view name) {
  static const boost::json::object empty;
  const boost::json::value& v = arg(args, name);
  return v.is_object() ? v.get_object() : empty;
}

inline const boost::json::array& arrayArg(const boost::json::value& args, std::string_view name) {
  static const boost::json::array empty;
  const boost::json::value& v = arg(args, name);
  return v.is_array() ? v.get_array() : empty;
}

}  // namespace qv::wasm
