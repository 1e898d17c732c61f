// The embind surface of the core: a few typed functions plus one JSON dispatcher
// (`call`) over the operation table that the rooms fill in.
#include <emscripten/bind.h>

#include <exception>
#include <map>
#include <string>

#include "core/platform/json_text.h"
#include "core/pos/rounding.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {

std::map<std::string, Operation>& table() {
  static std::map<std::string, Operation> operations;
  return operations;
}

boost::json::value refusal(const std::string& reason) {
  return boost::json::object{{"ok", false}, {"reason", reason}};
}

// JSON text in, JSON text out; never throws to the page.
std::string call(const std::string& name, const std::string& argsJson) {
  // Calls never nest (the core calls no page code that calls back), so any batch open here
  // was left by an operation that ended without unwinding.
  recordStore().discardAbandonedBatch();
  const auto found = table().find(name);
  if (found == table().end()) {
    return boost::json::serialize(refusal("Unknown core operation: " + name));
  }
  try {
    boost::json::value args = argsJson.empty() ? boost::json::value(boost::json::object{})
                                               : boost::json::parse(argsJson);
    return platform::toJsonText(found->second(args));
  } catch (const std::exception& e) {
    return boost::json::serialize(refusal(e.what()));
  }
}

std::string operationNames() {
  boost::json::array names;
  for (const auto& entry : table()) names.emplace_back(entry.first);
  return boost::json::serialize(names);
}

}  // namespace

bool registerOperation(const char* name, Operation operation) {
  table()[name] = std::move(operation);
  return true;
}

}  // namespace qv::wasm

EMSCRIPTEN_BINDINGS(quovane_core) {
  emscripten::function("roundMoney", &qv::pos::roundMoney);
  emscripten::function("roundQuantity", &qv::pos::roundQuantity);
  emscripten::function("call", &qv::wasm::call);
  emscripten::function("operationNames", &qv::wasm::operationNames);
}
