// The XML parts of an XLSX workbook (Office Open XML, SpreadsheetML), written straight from the
// workbook model; the page only packs them into the zip file. A general spreadsheet library
// in the page took seconds over a year's line items (its own object model for every cell).
#pragma once

#include <boost/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace qv::exporting {

// The column letters of a zero-based column index: 0 → "A", 25 → "Z", 26 → "AA".
std::string columnLetters(size_t index);

// Text as SpreadsheetML holds it: XML-escaped, with characters XML cannot carry (control
// characters other than tab, line feed and carriage return) written as _xHHHH_, and a literal
// "_xHHHH_" in the text guarded so it reads back as itself.
std::string xlsxText(std::string_view text);

// The parts of a workbook with one sheet per element of `sheets` ([{ "name", "rows" }], the
// names cut as `workbook` cuts them, characters a sheet name refuses written as "-"; an empty
// name becomes "Sheet" + its number), in zip order, as [path, XML text]. Text cells go to the
// shared strings table, numbers are numeric cells, booleans boolean cells, null and missing
// cells are left empty, and an empty row is an empty row. Other values are written as their
// JSON text.
std::vector<std::pair<std::string, std::string>> xlsxParts(const boost::json::array& sheets);

}  // namespace qv::exporting
