/*
 * Turns an array of sheet objects into the XML parts of a workbook, held in memory as path and
 * text pairs. Rows are written straight to XML cell by cell, while text cells go through one
 * string table shared by all the sheets and leave just an index behind. Sheet names, relationships
 * and content types are gathered in the same pass, so their numbers agree. The string table is
 * written last, once the worksheets have filled it.
 */
#include "core/export/xlsx.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "core/export/export.h"

namespace qv::exporting {
namespace json = boost::json;

namespace {

constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Bound to the prefix r in the workbook part, where r:id ties a sheet to its relationship; the
// .rels parts use the package namespace below instead.
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// "_x" followed by four hex digits and "_": what a reader would take for an escape.
bool looksEscaped(std::string_view text, size_t at) {
  // Needs `at` within the text, as the subtraction is unsigned. Seven characters is the length of
  // a whole escape, so the fixed offsets below stay in range.
  if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return false;
  for (size_t i = at + 2; i < at + 6; ++i) {
    if (!isHex(text[i])) return false;
  }
  return true;
}

// Works byte by byte, so UTF-8 sequences pass through unchanged. Escaping just the leading
// underscore is enough: "_x0041_" becomes "_x005F_x0041_", which a reader turns back into "_"
// followed by "x0041_".
void appendText(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '_':
        out += looksEscaped(text, i) ? "_x005F_" : "_";
        break;
      default:
        // The cast matters where char is signed: bytes of a UTF-8 sequence would be negative there
        // and be taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          // Exactly fits an escape such as "_x0007_": seven characters and the terminating zero.
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "_x%04X_", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
}

// Text cells share one table: a year's line items repeat the same names and dates.
class SharedStrings {
 public:
  // Answers the text's zero-based position in the table, adding it on first sight. Repeats count
  // as uses too, so call this once per cell written, not merely to look something up.
  size_t indexOf(std::string_view text) {
    ++uses_;
    if (const auto found = index_.find(text); found != index_.end()) return found->second;
    // The size before the push is the position the new text is about to take, which keeps the map
    // and the order in step.
    const auto at = index_.emplace(std::string(text), order_.size()).first;
    order_.push_back(&at->first);
    return at->second;
  }
  // Writes the texts in order of first use, because cells refer to them by position. Call it after
  // the last `indexOf`, or cells may point past the end of the table.
  std::string xml() const {
    std::string out(kXmlHead);
    out += "<sst xmlns=\"";
    out += kMainNs;
    out += "\" count=\"" + std::to_string(uses_) + "\" uniqueCount=\"" + std::to_string(order_.size()) + "\">";
    for (const auto* text : order_) {
      // Without the preserve mark, readers may drop leading and trailing spaces.
      out += "<si><t xml:space=\"preserve\">";
      appendText(out, *text);
      out += "</t></si>";
    }
    out += "</sst>";
    return out;
  }

 private:
  // Looked up by view: a text already in the table is not copied to find it.
  struct Hash {
    using is_transparent = void;
    // Must hash a view just as the stored string is hashed; together with the transparent equality
    // below, this lets `find` take a view directly.
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;  // node-based: the pointers below stay put
  // Points at the map's own keys, so entries must not be erased, and a copied table would still
  // point into the original's map.
  std::vector<const std::string*> order_;
  // Cells that refer to the table, repeats included; it can exceed the number of distinct texts.
  size_t uses_ = 0;
};

// Column letters made once per column, not once per cell.
class Columns {
 public:
  // The reference holds until a later call grows the vector, so use it before asking for another
  // column.
  const std::string& operator[](size_t index) {
    while (letters_.size() <= index) letters_.push_back(columnLetters(letters_.size()));
    return letters_[index];
  }

 private:
  std::vector<std::string> letters_;
};

// Attributes in the sheets are single-quoted, the shortest form (and no escaping should the
// text travel as JSON).
void appendCell(std::string& out, const json::value& cell, const std::string& column, std::string_view rowNumber,
                SharedStrings& strings) {
  // Nothing is written for null; later cells still land in the right column because each carries
  // its own reference.
  if (cell.is_null()) return;
  out += "<c r='";
  out += column;
  out += rowNumber;
  // The r attribute is still open here: each branch closes its quote, adds a type if needed and
  // opens the value, which the shared ending closes.
  switch (cell.kind()) {
    case json::kind::bool_:
      out += cell.get_bool() ? "' t='b'><v>1" : "' t='b'><v>0";
      break;
    case json::kind::int64: out += "'><v>" + std::to_string(cell.get_int64()); break;
    case json::kind::uint64: out += "'><v>" + std::to_string(cell.get_uint64()); break;
    case json::kind::double_:
      if (std::isfinite(cell.get_double())) {
        out += "'><v>" + numberText(cell.get_double());
        break;
      }
      // Infinity and NaN have no numeric cell form, so they go on to the text branch and are
      // stored as what `numberText` makes of them.
      [[fallthrough]];
    default: {
      const size_t index = cell.is_string() ? strings.indexOf(cell.get_string())
                           : cell.is_double() ? strings.indexOf(numberText(cell.get_double()))
                                              : strings.indexOf(json::serialize(cell));
      out += "' t='s'><v>" + std::to_string(index);
    }
  }
  out += "</v></c>";
}

std::string worksheetXml(const json::array& rows, SharedStrings& strings) {
  std::string out(kXmlHead);
  // A rough guess at 200 bytes per row to cut down on reallocation; longer rows still grow the
  // string.
  out.reserve(rows.size() * 200);
  out += "<worksheet xmlns=\"";
  out += kMainNs;
  out += "\"><sheetData>";
  Columns columns;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto* cells = rows[r].if_array();
    if (!cells || cells->empty()) continue;  // an empty row: nothing written, the next keeps its number
    // Taken from the position in the input rather than from a count of rows written, so skipped
    // rows leave a gap: row 1 may be followed by row 3.
    const std::string number = std::to_string(r + 1);
    out += "<row r='";
    out += number;
    out += "'>";
    for (size_t c = 0; c < cells->size(); ++c) appendCell(out, (*cells)[c], columns[c], number, strings);
    out += "</row>";
  }
  out += "</sheetData></worksheet>";
  return out;
}

// Quotes are escaped as well, so the result can stand inside a double-quoted attribute.
std::string attribute(std::string_view text) {
  std::string out;
  appendText(out, text);
  return out;
}

// The smallest style sheet with a single cell format. Cells are written without a style index and
// so fall back to format 0, the one defined here.
constexpr std::string_view kStyles =
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";

}  // namespace

std::string columnLetters(size_t index) {
  std::string letters;
  // Letters act as digits 1 to 26 with no zero, hence the n - 1 in both steps. Index 701 starts as
  // n = 702: 701 % 26 = 25 gives "Z", n becomes 26, which gives "Z" again, then n is 0: "ZZ".
  for (size_t n = index + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters;
}

std::string xlsxText(std::string_view text) { return attribute(text); }

std::vector<std::pair<std::string, std::string>> xlsxParts(const json::array& sheets) {
  SharedStrings strings;
  std::vector<std::pair<std::string, std::string>> worksheets;
  std::string sheetList;
  std::string sheetRels;
  std::string overrides;
  static const json::array kNoRows;
  for (const auto& element : sheets) {
    // The same sheets as `workbook` keeps, read in place: a year's rows are not copied.
    const auto* sheet = element.if_object();
    if (!sheet) continue;
    // Counts the sheets kept so far, not the position in the input, so a skipped element leaves no
    // gap in file names, sheet ids or relationship ids.
    const std::string n = std::to_string(worksheets.size() + 1);
    const auto* givenName = sheet->if_contains("name");
    // A missing name, or one that is not a string, is treated as empty and gets the fallback
    // below.
    std::string name = withoutRefusedSheetCharacters(
        sheetName(givenName && givenName->is_string() ? std::string_view(givenName->get_string()) : ""));
    if (name.empty()) name = "Sheet" + n;  // the format wants a name
    const auto* rows = sheet->if_contains("rows");
    // Missing rows, or rows that are not an array, still yield a worksheet, just without cells.
    worksheets.emplace_back("xl/worksheets/sheet" + n + ".xml",
                            worksheetXml(rows && rows->is_array() ? rows->get_array() : kNoRows, strings));
    sheetList += "<sheet name=\"" + attribute(name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    sheetRels += "<Relationship Id=\"rId" + n +
                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                 "Target=\"worksheets/sheet" + n + ".xml\"/>";
    overrides += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  // These ids follow those of the sheets, as all of them live in the same .rels part: five sheets
  // take rId1 to rId5, styles rId6 and shared strings rId7.
  const std::string styles = "rId" + std::to_string(worksheets.size() + 1);
  const std::string shared = "rId" + std::to_string(worksheets.size() + 2);

  std::vector<std::pair<std::string, std::string>> parts;
  parts.emplace_back("[Content_Types].xml",
      std::string(kXmlHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>" +
      overrides +
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
      "<Override PartName=\"/xl/sharedStrings.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
      "</Types>");
  parts.emplace_back("_rels/.rels",
      std::string(kXmlHead) + "<Relationships xmlns=\"" + std::string(kPackageRelNs) + "\">" +
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  parts.emplace_back("xl/workbook.xml",
      std::string(kXmlHead) + "<workbook xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" +
      std::string(kRelNs) + "\"><sheets>" + sheetList + "</sheets></workbook>");
  parts.emplace_back("xl/_rels/workbook.xml.rels",
      std::string(kXmlHead) + "<Relationships xmlns=\"" + std::string(kPackageRelNs) + "\">" + sheetRels +
      "<Relationship Id=\"" + styles +
      "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
      "Target=\"styles.xml\"/>"
      "<Relationship Id=\"" + shared +
      "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
      "Target=\"sharedStrings.xml\"/></Relationships>");
  parts.emplace_back("xl/styles.xml", std::string(kXmlHead) + "<styleSheet xmlns=\"" + std::string(kMainNs) +
                                          "\">" + std::string(kStyles) + "</styleSheet>");
  // Moved, since a worksheet's text can be very large; `worksheets` must not be read for its
  // contents afterwards.
  for (auto& sheet : worksheets) parts.push_back(std::move(sheet));
  parts.emplace_back("xl/sharedStrings.xml", strings.xml());
  return parts;
}

}  // namespace qv::exporting
