// Tables into files: CSV text, the workbook model (written out by xlsx.h), and the date stamp
// used in exported file names. Everything with a rule in it (quoting, number text, sheet
// names) is decided here; the page only packs and saves the bytes.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>

#include "core/platform/services.h"

namespace qv::exporting {

// A number in its shortest decimal form, as the page would write it (12.5, not 12.50;
// 1000000, never 1e+06).
std::string numberText(double value);

// Text a spreadsheet would run as a formula (it begins with "=", "+", "-", "@", a tab or a
// carriage return) with an apostrophe put in front, which makes it plain text; other text, and
// text that is a plain number such as "-12.50", as it is.
std::string neutraliseFormula(std::string_view text);
// The reverse, for imports: an apostrophe in front of such a text is taken off again.
std::string_view withoutFormulaGuard(std::string_view text);

// One CSV cell: null gives the empty text, numbers their shortest form, booleans
// "true"/"false"; text goes through `neutraliseFormula`, and text holding a quote, comma, CR
// or LF is quoted with inner quotes doubled.
std::string csvCell(const boost::json::value& value);

// A whole CSV file: a byte-order mark, then the rows (cells through `csvCell` joined by
// ","), rows joined by CR LF and no line break after the last row.
std::string csvText(const boost::json::array& rows);

// Sheet names are cut to 31 characters (code points): the most the format allows.
std::string sheetName(std::string_view name);

// A sheet name the format accepts: each character it refuses (: \ / ? * [ ]) written as "-",
// and an apostrophe at either end (also refused) as "-". Valid names are unchanged.
std::string withoutRefusedSheetCharacters(std::string name);

// The workbook model: [{ "name": <cut name>, "rows": [[cell, ...], ...] }, ...] in the given
// order. Cells stay as given (numbers as numbers, text as text).
boost::json::array workbook(const boost::json::array& sheets);

// The local calendar date as YYYY-MM-DD, for file names.
std::string todayStamp(const platform::LocalDateTime& now);

}  // namespace qv::exporting
