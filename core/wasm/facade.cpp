// The embind surface of the core: a few typed functions plus one JSON dispatcher
// (`call`) over the operation table that the rooms fill in.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <map>
#include <string>

#include "core/platform/json_text.h"
#include "core/pos/rounding.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {

// Each name is in one table or the other.
std::map<std::string, Operation>& table() {
  static std::map<std::string, Operation> operations;
  return operations;
}

std::map<std::string, TextOperation>& textTable() {
  static std::map<std::string, TextOperation> operations;
  return operations;
}

boost::json::value refusal(const std::string& reason) {
  return boost::json::object{{"ok", false}, {"reason", reason}};
}

// JSON text in, JSON text out; never throws to the page.
std::string answer(const std::string& name, const std::string& argsJson) {
  // Calls never nest (the core calls no page code that calls back), so any batch open here
  // was left by an operation that ended without unwinding.
  recordStore().discardAbandonedBatch();
  const auto found = table().find(name);
  const auto foundText = textTable().find(name);
  if (found == table().end() && foundText == textTable().end()) {
    return boost::json::serialize(refusal("Unknown core operation: " + name));
  }
  try {
    boost::json::value args = argsJson.empty() ? boost::json::value(boost::json::object{})
                                               : boost::json::parse(argsJson);
    if (found == table().end()) return foundText->second(args);
    return platform::toJsonText(found->second(args));
  } catch (const std::exception& e) {
    return boost::json::serialize(refusal(e.what()));
  }
}

// The answer crosses as one TextDecoder call over the core's memory, in ASCII: embind's own
// string conversion walks the bytes one by one in JavaScript, and the decoder takes several
// times longer over UTF-8 with a few dashes or accents in it (tens of ms for a megabyte).
emscripten::val call(const std::string& name, const std::string& argsJson) {
  static const emscripten::val decoder = emscripten::val::global("TextDecoder").new_();
  std::string text = answer(name, argsJson);
  platform::escapeNonAscii(text);
  return decoder.call<emscripten::val>(
      "decode", emscripten::val(emscripten::typed_memory_view(
                    text.size(), reinterpret_cast<const uint8_t*>(text.data()))));
}

std::string operationNames() {
  boost::json::array names;
  for (const auto& entry : table()) names.emplace_back(entry.first);
  for (const auto& entry : textTable()) names.emplace_back(entry.first);
  return boost::json::serialize(names);
}

}  // namespace

bool registerOperation(const char* name, Operation operation) {
  table()[name] = std::move(operation);
  return true;
}

bool registerTextOperation(const char* name, TextOperation operation) {
  textTable()[name] = std::move(operation);
  return true;
}

}  // namespace qv::wasm

EMSCRIPTEN_BINDINGS(quovane_core) {
  emscripten::function("roundMoney", &qv::pos::roundMoney);
  emscripten::function("roundQuantity", &qv::pos::roundQuantity);
  emscripten::function("call", &qv::wasm::call);
  emscripten::function("operationNames", &qv::wasm::operationNames);
}
