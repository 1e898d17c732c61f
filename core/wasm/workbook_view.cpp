/*
 * Joins a workbook's parts into one static buffer, which workbookView then exposes uncopied, so
 * workbookPayload has to run first.
 */
#include "core/wasm/workbook_view.h"

#include <emscripten/bind.h>

#include <string>

#include "core/export/xlsx.h"

namespace qv::wasm {
namespace {

std::string& workbookBuffer() {
  static std::string buffer;  // reused: a year's line items reach megabytes
  return buffer;
}

emscripten::val workbookView() {
  auto& buffer = workbookBuffer();
  return emscripten::val(emscripten::typed_memory_view(buffer.size(), reinterpret_cast<uint8_t*>(buffer.data())));
}

}  // namespace

boost::json::object workbookPayload(const boost::json::array& sheets) {
  auto& buffer = workbookBuffer();
  buffer.clear();
  boost::json::array parts;
  for (auto& [path, text] : exporting::xlsxParts(sheets)) {
    buffer += text;
    // No offset is sent: a part starts at the sum of the byte lengths before it, so after lengths
    // 10 and 5 the third starts at 15.
    parts.push_back(boost::json::object{{"path", path}, {"length", text.size()}});
  }
  return {{"parts", std::move(parts)}};
}

}  // namespace qv::wasm

EMSCRIPTEN_BINDINGS(quovane_workbook) {
  emscripten::function("workbookView", &qv::wasm::workbookView);
}
