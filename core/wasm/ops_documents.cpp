// Export and document operations the views call.
#include "core/export/export.h"
#include "core/export/pdf.h"
#include "core/wasm/operations.h"

namespace {

namespace json = boost::json;

const json::value& field(const json::value& args, const char* name) {
  static const json::value none;
  const auto* object = args.if_object();
  const auto* found = object ? object->if_contains(name) : nullptr;
  return found ? *found : none;
}

const json::array& arrayField(const json::value& args, const char* name) {
  static const json::array empty;
  const auto& value = field(args, name);
  return value.is_array() ? value.get_array() : empty;
}

}  // namespace

QV_OPERATION(csvCell) { return json::object{{"text", qv::exporting::csvCell(field(args, "value"))}}; }

QV_OPERATION(csvText) { return json::object{{"text", qv::exporting::csvText(arrayField(args, "rows"))}}; }

QV_OPERATION(xlsxWorkbook) {
  return json::object{{"sheets", qv::exporting::workbook(arrayField(args, "sheets"))}};
}

QV_OPERATION(pdfSafeText) {
  const auto& text = field(args, "text");
  return json::object{
      {"text", qv::exporting::pdfSafeText(text.is_string() ? std::string_view(text.get_string()) : "")}};
}
