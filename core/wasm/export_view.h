// Long exports cross to the page as bytes, not JSON: a workbook's XML parts, or a PDF's page
// contents, are written one after another into a buffer the page reads with exportView()
// (valid until the next core call), and the JSON answer only gives their lengths.
#pragma once

#include <boost/json.hpp>

#include "core/export/pdf.h"

namespace qv::wasm {

// {"parts": [{"path", "length"}, ...]} in zip order.
boost::json::object workbookPayload(const boost::json::array& sheets);

// {"format", "orientation", "unit", "pages": [length, ...]}: each page's content stream.
boost::json::object pdfPayload(const exporting::PdfDocument& document);

}  // namespace qv::wasm
