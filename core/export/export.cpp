/*
 * Turns JSON rows into CSV text and into a cleaned workbook model, with helpers for sheet names
 * and date stamps. For CSV, each cell becomes text, string cells pass through the formula guard,
 * and quoting comes last, before the cells are joined into rows. Input of the wrong shape does not
 * raise an error: a row that is not an array becomes an empty line, and a sheet that is not an
 * object is left out.
 */
#include "core/export/export.h"

#include <cmath>
#include <cstdio>

#include "core/platform/json_text.h"

namespace qv::exporting {

std::string numberText(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  if (value == 0) return "0";  // also -0, which the page writes as "0"
  return platform::toJsonText(boost::json::value(value));  // the page's own number text
}

namespace {

std::string cellText(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return {};
    case boost::json::kind::string: return std::string(value.get_string());
    case boost::json::kind::bool_: return value.get_bool() ? "true" : "false";
    case boost::json::kind::int64: return std::to_string(value.get_int64());
    case boost::json::kind::uint64: return std::to_string(value.get_uint64());
    case boost::json::kind::double_: return numberText(value.get_double());
    default: return boost::json::serialize(value);
  }
}

bool startsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// "-12.5", "+3": read by a spreadsheet as the number it is, never as a formula.
bool isPlainNumber(std::string_view text) {
  // Reading the first character needs non-empty text; both callers test startsFormula first, which
  // is false for empty text.
  size_t i = (text.front() == '-' || text.front() == '+') ? 1 : 0;
  size_t digits = 0, dots = 0;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') ++digits;
    else if (text[i] == '.' && ++dots == 1) continue;
    else return false;
  }
  // A lone "-" has no digits, so it is no number and gets the apostrophe.
  return digits > 0;
}

}  // namespace

std::string neutraliseFormula(std::string_view text) {
  if (!startsFormula(text) || isPlainNumber(text)) return std::string(text);
  return "'" + std::string(text);
}

std::string_view withoutFormulaGuard(std::string_view text) {
  // The apostrophe comes off only where neutraliseFormula would have added it, so "'=1+2" loses it
  // and "'-5" keeps it.
  if (text.size() >= 2 && text.front() == '\'' && startsFormula(text.substr(1)) &&
      !isPlainNumber(text.substr(1))) {
    text.remove_prefix(1);
  }
  return text;
}

std::string csvCell(const boost::json::value& value) {
  // The guard runs before the quoting, so the apostrophe ends up inside the quotes; a JSON number
  // such as -12.5 skips the guard.
  std::string text = value.is_string() ? neutraliseFormula(value.get_string()) : cellText(value);
  if (text.find_first_of("\",\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string csvText(const boost::json::array& rows) {
  std::string out = "\xEF\xBB\xBF";
  bool firstRow = true;
  for (const auto& row : rows) {
    if (!firstRow) out += "\r\n";
    firstRow = false;
    // The separator is handled before this check, so a skipped row still takes up a line.
    if (!row.is_array()) continue;
    bool firstCell = true;
    for (const auto& cell : row.get_array()) {
      if (!firstCell) out += ',';
      firstCell = false;
      out += csvCell(cell);
    }
  }
  return out;
}

std::string sheetName(std::string_view name) {
  constexpr int kMaxSheetName = 31;
  size_t end = 0;
  for (int count = 0; end < name.size() && count < kMaxSheetName; ++count) {
    ++end;  // past the lead byte, then past its continuation bytes
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(name.substr(0, end));
}

std::string withoutRefusedSheetCharacters(std::string name) {
  for (char& c : name) {
    // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so a bytewise search cannot
    // hit inside one.
    if (std::string_view(":\\/?*[]").find(c) != std::string_view::npos) c = '-';
  }
  if (!name.empty() && name.front() == '\'') name.front() = '-';
  if (!name.empty() && name.back() == '\'') name.back() = '-';
  return name;
}

boost::json::array workbook(const boost::json::array& sheets) {
  boost::json::array out;
  for (const auto& sheet : sheets) {
    const auto* object = sheet.if_object();
    if (!object) continue;
    const auto* name = object->if_contains("name");
    const auto* rows = object->if_contains("rows");
    out.push_back(boost::json::object{
        {"name", sheetName(name && name->is_string() ? std::string_view(name->get_string()) : "")},
        {"rows", rows && rows->is_array() ? *rows : boost::json::array{}},
    });
  }
  return out;
}

std::string todayStamp(const platform::LocalDateTime& now) {
  // A four-digit year needs 10 characters and the terminator; snprintf cuts off anything beyond
  // the buffer.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
  return text;
}

}  // namespace qv::exporting
