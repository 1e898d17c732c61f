// A workbook crosses to the page as bytes, not JSON: its XML parts are written one after
// another into a buffer the page reads with workbookView() (valid until the next core call),
// and the JSON answer only names them: {"parts": [{"path", "length"}, ...]} in zip order.
#pragma once

#include <boost/json.hpp>

namespace qv::wasm {

boost::json::object workbookPayload(const boost::json::array& sheets);

}  // namespace qv::wasm
