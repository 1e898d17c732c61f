/*
 * Builds workbook and PDF exports in one static buffer and exposes its bytes to JavaScript. Each
 * payload function clears and refills the buffer, so the page must read one export before asking
 * for another, cutting it by the returned lengths.
 */
#include "core/wasm/export_view.h"

#include <emscripten/bind.h>

#include <string>

#include "core/export/xlsx.h"

namespace qv::wasm {
namespace {

std::string& exportBuffer() {
  static std::string buffer;  // reused: a year's report reaches megabytes
  return buffer;
}

emscripten::val exportView() {
  auto& buffer = exportBuffer();
  // A view, not a copy: it stops being usable if the buffer reallocates or WebAssembly memory
  // grows.
  return emscripten::val(emscripten::typed_memory_view(buffer.size(), reinterpret_cast<uint8_t*>(buffer.data())));
}

}  // namespace

boost::json::object workbookPayload(const boost::json::array& sheets) {
  auto& buffer = exportBuffer();
  buffer.clear();
  boost::json::array parts;
  for (auto& [path, text] : exporting::xlsxParts(sheets)) {
    buffer += text;
    // The length counts bytes, matching what was just appended.
    parts.push_back(boost::json::object{{"path", path}, {"length", text.size()}});
  }
  return {{"parts", std::move(parts)}};
}

boost::json::object pdfPayload(const exporting::PdfDocument& document) {
  auto& buffer = exportBuffer();
  buffer.clear();
  boost::json::array pages;
  for (const size_t length : document.writePageContents(buffer)) pages.emplace_back(length);
  return {{"format", "a4"}, {"orientation", "portrait"}, {"unit", "mm"}, {"pages", std::move(pages)}};
}

}  // namespace qv::wasm

EMSCRIPTEN_BINDINGS(quovane_export_view) {
  emscripten::function("exportView", &qv::wasm::exportView);
}
