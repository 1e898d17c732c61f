/*
 * Converts the catalogue to and from CSV without touching the store. Reading goes from kept lines
 * to a column map, taken from the header or the fixed order, then to cells and finally to rows
 * sorted into additions and updates by SKU; bad rows become errors and the rest carry on. Writing
 * quotes and guards the cells in the same column order, and the templates use the same writer.
 * Trimming works on whole UTF-8 characters and is shared with the editor's checks.
 */
#include "core/admin/catalogue_csv.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <ctime>
#include <unordered_map>

#include "core/export/export.h"
#include "core/pos/bill.h"
#include "core/pos/documents.h"

namespace qv::admin {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeaderLine = "SKU,Name,Price,Icon,Description";

// Column order of the header line, which is also the fixed order of a file without one.
enum Column : std::size_t { kSku, kName, kPrice, kIcon, kDescription, kHsn, kColumnCount };
// Indexed by Column and written in lower case, because readHeader lowers each heading before
// comparing.
constexpr std::array<std::string_view, kColumnCount> kColumnNames = {"sku", "name", "price",
                                                                     "icon", "description", "hsn/sac"};
constexpr std::string_view kHsnHeader = ",HSN/SAC";
// The largest index, which no real field reaches, so comparing it with a field's position never
// matches.
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

bool isJsWhiteSpace(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Decodes the UTF-8 sequence at [begin, end); malformed bytes decode as themselves (never
// white space) with length 1.
uint32_t decodeAt(std::string_view text, std::size_t begin, std::size_t end) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t length = end - begin;
  const unsigned char lead = byte(begin);
  if (length == 1) return lead;
  // Keeps the payload bits of the lead byte and appends six from each following byte: C2 A0 gives
  // 2, then 2 × 64 + 32 = 160, the no-break space.
  uint32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t i = begin + 1; i < end; ++i) c = (c << 6) | (byte(i) & 0x3F);
  return c;
}

std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // A byte that cannot start a sequence still counts as one, so trimText moves forward on
  // malformed text.
  return 1;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Splits one line into fields and hands `take(index, field)` every field whose index
// `wanted(index)` accepts; stops after `lastIndex`. Quotes open anywhere outside quotes,
// "" inside quotes is one quote, and a lone quote closes them.
template <class Wanted, class Take>
void splitFields(std::string_view line, std::size_t lastIndex, Wanted wanted, Take take) {
  std::string field;
  std::size_t index = 0;
  // Unwanted fields are not collected, but their quotes are still followed; otherwise a comma
  // inside a quoted cell being skipped would shift every later index. For example, a,"b ""x"", c"
  // gives two fields, the second being b "x", c.
  bool keep = wanted(index);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        if (keep) field += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        if (keep) field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == ',') {
      if (keep) take(index, std::move(field));
      // The string may just have been moved from, so clearing it gives the next field a known
      // empty start.
      field.clear();
      if (++index > lastIndex) return;
      keep = wanted(index);
    } else if (c == '"') {
      quoted = true;
    } else if (keep) {
      field += c;
    }
  }
  // The last field has no comma after it and is handed over here. The early return above leaves
  // before this point, so no field is taken twice.
  if (keep) take(index, std::move(field));
}

// Lines at LF (a CR before it belongs to the break), without those empty or all white space.
std::vector<std::string_view> keptLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Text ending in a line break gives one more, empty, line here, which the blank test drops. The
  // views point into `text`, so its buffer must outlive them.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!trimText(line).empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

void addError(ImportPreview& preview, std::string message) {
  // Every error is counted, but only the first kMaxKeptErrors texts are kept, so a file full of
  // bad rows cannot grow the list without limit.
  ++preview.errorCount;
  if (preview.errors.size() < kMaxKeptErrors) preview.errors.push_back(std::move(message));
}

ImportPreview singleError(std::string message) {
  ImportPreview preview;
  addError(preview, std::move(message));
  return preview;
}

// The header's column positions, or nothing when the line is data.
bool readHeader(std::string_view line, std::array<std::size_t, kColumnCount>& columns) {
  columns.fill(kNoColumn);
  bool isHeader = false;
  splitFields(
      line, kNoColumn - 1, [](std::size_t) { return true; },
      [&](std::size_t index, std::string field) {
        std::string name = asciiLower(trimText(field));
        if (name == "hsn" || name == "sac") name = kColumnNames[kHsn];
        for (std::size_t col = 0; col < kColumnCount; ++col) {
          if (name == kColumnNames[col]) {
            // One known heading is enough to make the line a header, so it is never read as data
            // even if required columns are missing.
            isHeader = true;
            // When a heading is repeated, its first position wins.
            if (columns[col] == kNoColumn) columns[col] = index;
          }
        }
      });
  return isHeader;
}

// The price cell: every character but digits, "." and "-" dropped, then parseFloat.
std::optional<double> readPrice(std::string_view cell) {
  std::string kept;
  for (const char c : trimText(cell)) {
    // The minus sign is kept so that a negative price is refused by the caller rather than read as
    // positive. "1,200.50" becomes 1200.50.
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') kept += c;
  }
  const std::optional<double> price = pos::readDecimal(kept);
  if (!price || !std::isfinite(*price)) return std::nullopt;  // too many digits for a number
  return *price + 0.0;                                          // "-0" is 0
}


}  // namespace

std::string_view catalogueNoun(CatalogueKind kind) {
  return kind == CatalogueKind::Products ? "product" : "service";
}

std::string_view defaultIcon(CatalogueKind kind) {
  return kind == CatalogueKind::Products ? "\U0001F4E6" : "\U0001F6E0\uFE0F";
}

std::string_view trimText(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length =
        std::min(sequenceLength(static_cast<unsigned char>(text[begin])), text.size() - begin);
    if (!isJsWhiteSpace(decodeAt(text, begin, begin + length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    // Steps back over at most three continuation bytes to the lead byte, so the last character is
    // judged whole.
    while (start > begin && end - start < 4 &&
           isContinuation(static_cast<unsigned char>(text[start]))) {
      --start;
    }
    // When the lead byte does not fit the length found, the last byte is judged alone.
    if (sequenceLength(static_cast<unsigned char>(text[start])) != end - start) start = end - 1;
    if (!isJsWhiteSpace(decodeAt(text, start, end))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

ImportPreview tooLargePreview(std::size_t sizeBytes) {
  char text[160];
  std::snprintf(text, sizeof text,
                "File is too large to import (%.1f MB; the limit is %zu MB).",
                static_cast<double>(sizeBytes) / (1024.0 * 1024.0),
                kMaxImportBytes / (1024 * 1024));
  return singleError(text);
}

ImportPreview parseCatalogueCsv(std::string_view text, const std::vector<ExistingItem>& existing,
                                CatalogueKind kind) {
  // The length is checked here as well because a caller may not have known the size beforehand.
  if (text.size() > kMaxImportBytes) return tooLargePreview(text.size());
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  const std::vector<std::string_view> lines = keptLines(text);
  if (lines.empty()) return singleError("File is empty.");

  std::array<std::size_t, kColumnCount> columns;
  const bool hasHeader = readHeader(lines.front(), columns);
  if (hasHeader && (columns[kName] == kNoColumn || columns[kPrice] == kNoColumn)) {
    return singleError("Header must contain 'Name' and 'Price' columns.");
  }
  // Without a header the HSN/SAC column has no agreed place, so a sixth field is ignored and
  // stored codes stay as they are.
  if (!hasHeader) columns = {kSku, kName, kPrice, kIcon, kDescription, kNoColumn};
  // The last column in use lets splitFields stop early on lines with extra fields.
  std::size_t lastIndex = 0;
  for (const std::size_t col : columns) {
    if (col != kNoColumn) lastIndex = std::max(lastIndex, col);
  }

  std::unordered_map<std::string, std::string> idBySku;
  for (const ExistingItem& item : existing) {
    // SKUs match without regard to ASCII case, and items without one are never matched. If stored
    // items share a SKU, the last one gets the update.
    if (!item.sku.empty()) idBySku[asciiLower(item.sku)] = item.id;
  }

  ImportPreview preview;
  std::array<std::string, kColumnCount> cells;
  for (std::size_t row = hasHeader ? 1 : 0; row < lines.size(); ++row) {
    // The cells are reused from row to row; without clearing, a short line would keep values of
    // the line before it.
    for (std::string& cell : cells) cell.clear();
    splitFields(
        lines[row], lastIndex,
        [&](std::size_t index) {
          for (const std::size_t col : columns) {
            if (col == index) return true;
          }
          return false;
        },
        [&](std::size_t index, std::string field) {
          for (std::size_t col = 0; col < kColumnCount; ++col) {
            if (columns[col] == index) cells[col] = field;
          }
        });
    // Kept lines are counted from 1 with the header included, so the first data row below a header
    // is "Row 2".
    const std::string number = std::to_string(row + 1);
    // Text cells written with the formula guard (see catalogueCsv) read back without it.
    const auto text = [&](Column col) {
      // The inner trim brings the guard to the front where it can be removed; the outer one drops
      // white space that stood behind it.
      return std::string(trimText(exporting::withoutFormulaGuard(trimText(cells[col]))));
    };
    CatalogueRow parsed{text(kSku), text(kName), 0, text(kIcon), text(kDescription), std::nullopt};
    // When the column exists an empty cell stays an empty code, which clears the stored one on
    // update. Without the column the code stays unset and the update leaves it alone.
    if (columns[kHsn] != kNoColumn) parsed.hsn = text(kHsn);
    if (parsed.icon.empty()) parsed.icon = defaultIcon(kind);
    if (parsed.name.empty()) {
      addError(preview, "Row " + number + ": missing name");
      continue;
    }
    const std::optional<double> price = readPrice(cells[kPrice]);
    if (!price || *price < 0) {
      addError(preview, "Row " + number + ": invalid price");
      continue;
    }
    parsed.price = *price;
    const auto match = parsed.sku.empty() ? idBySku.end() : idBySku.find(asciiLower(parsed.sku));
    if (match != idBySku.end()) {
      preview.toUpdate.push_back({match->second, std::move(parsed)});
    } else {
      if (parsed.hsn && parsed.hsn->empty()) parsed.hsn.reset();  // a new item without a code
      preview.toAdd.push_back(std::move(parsed));
    }
  }
  // Reached by a file holding only a header. Had any row failed, its own error would already
  // explain the empty result.
  if (preview.toAdd.empty() && preview.toUpdate.empty() && preview.errorCount == 0) {
    addError(preview, "No valid " + std::string(catalogueNoun(kind)) + " rows found.");
  }
  return preview;
}

std::string quoteCsvField(std::string_view field) {
  // Plain fields go out unquoted. With a quote, comma or line break the field is wrapped and its
  // quotes doubled: 5" pipe becomes "5"" pipe".
  if (field.find_first_of("\",\n\r") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string catalogueCsv(const std::vector<CatalogueRow>& rows, CatalogueKind kind) {
  // The sixth column appears only if some row has a code, so other exports keep the five basic
  // columns, and importing them again leaves codes untouched.
  const bool withHsn = std::any_of(rows.begin(), rows.end(),
                                   [](const CatalogueRow& r) { return r.hsn && !r.hsn->empty(); });
  std::string out(kByteOrderMark);
  out += kHeaderLine;
  if (withHsn) out += kHsnHeader;
  for (const CatalogueRow& row : rows) {
    out += "\r\n";
    // Text cells never start a spreadsheet formula; the price is a number.
    const auto text = [](std::string_view cell) {
      // The guard goes on before the quoting so that it ends up inside the quotes as part of the
      // cell.
      return quoteCsvField(exporting::neutraliseFormula(cell));
    };
    out += text(row.sku) + ',' + text(row.name) + ',' +
           quoteCsvField(pos::formatAmount(row.price, "")) + ',' +
           text(row.icon.empty() ? defaultIcon(kind) : row.icon) + ',' + text(row.description);
    if (withHsn) out += ',' + text(row.hsn.value_or(""));
  }
  return out;
}

std::string templateFileName(CatalogueKind kind) {
  return std::string(catalogueNoun(kind)) + "s-template.csv";
}

std::string catalogueTemplateCsv(CatalogueKind kind) {
  if (kind == CatalogueKind::Products) {
    // Going through the normal writer keeps the template readable by parseCatalogueCsv; as no
    // sample has a code, it has five columns.
    return catalogueCsv({{"SAM-001", "Samosa", 12, "\U0001F95F", "Crispy fried snack"},
                         {"COF-001", "Coffee", 80, "\u2615", "Freshly brewed"}},
                        kind);
  }
  return catalogueCsv({{"SVC-001", "Haircut", 200, "\U0001F487", "Includes wash"},
                       {"SVC-002", "Repair", 500, "\U0001F527", "Standard repair"}},
                      kind);
}

std::string exportFileName(CatalogueKind kind, int64_t epochMillis) {
  // Rounds down for times before 1970 too: -1 ms gives (-1 - 999) / 1000 = -1, where plain
  // division would give 0.
  const std::time_t seconds = static_cast<std::time_t>(
      epochMillis >= 0 ? epochMillis / 1000 : (epochMillis - 999) / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  // Fixed widths make names sort by time, and the modulo holds the year to four digits. Time 0 for
  // products gives products-1970-01-01-00-00-00.csv.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d-%02d-%02d", (utc.tm_year + 1900) % 10000,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return std::string(catalogueNoun(kind)) + "s-" + stamp + ".csv";
}

}  // namespace qv::admin
