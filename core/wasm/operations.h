// The facade's operation table. Each room registers the operations the views call in its
// own core/wasm/ops_<room>.cpp, so rooms grow without touching each other:
//
//   QV_OPERATION(computeBill) { return pos::computeBillJson(args); }
//
// An operation takes the parsed JSON arguments and returns a JSON value; one whose answer is
// megabytes copied from stored text returns that JSON text itself (QV_TEXT_OPERATION).
// Nothing throws across the boundary: an exception becomes {"ok":false,"reason":...}.
#pragma once

#include <boost/json.hpp>

#include <functional>
#include <string>

namespace qv::wasm {

using Operation = std::function<boost::json::value(const boost::json::value& args)>;

using TextOperation = std::function<std::string(const boost::json::value& args)>;

bool registerOperation(const char* name, Operation operation);
bool registerTextOperation(const char* name, TextOperation operation);

}  // namespace qv::wasm

#define QV_OPERATION(name)                                                                 \
  static boost::json::value qv_op_##name(const boost::json::value& args);                  \
  [[maybe_unused]] static const bool qv_op_registered_##name =                             \
      ::qv::wasm::registerOperation(#name, &qv_op_##name);                                 \
  static boost::json::value qv_op_##name([[maybe_unused]] const boost::json::value& args)

#define QV_TEXT_OPERATION(name)                                                            \
  static std::string qv_op_##name(const boost::json::value& args);                         \
  [[maybe_unused]] static const bool qv_op_registered_##name =                             \
      ::qv::wasm::registerTextOperation(#name, &qv_op_##name);                             \
  static std::string qv_op_##name([[maybe_unused]] const boost::json::value& args)
