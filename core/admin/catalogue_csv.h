// The catalogue's CSV files: the export and template writer and the import parser that
// turns a file into a preview of additions, updates and per-row errors.
//
// The parser is built for hostile input: one pass over the text, fields are visited rather
// than collected (a line of a million commas costs nothing), the kept error messages are
// capped while their total is still counted, and files above `kMaxImportBytes` are refused
// before they are parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::admin {

enum class CatalogueKind { Products, Services };

// "product" / "service".
std::string_view catalogueNoun(CatalogueKind kind);
// 📦 for products, 🛠️ for services.
std::string_view defaultIcon(CatalogueKind kind);

// The columns of a catalogue CSV row. The HSN/SAC column is optional: a file without it leaves
// `hsn` unset (an import then keeps the codes already stored); an export writes the column only
// when some item has a code, so a catalogue without codes exports as it always did.
struct CatalogueRow {
  std::string sku;
  std::string name;
  double price = 0;
  std::string icon;
  std::string description;
  std::optional<std::string> hsn;
};

struct CatalogueUpdate {
  std::string id;       // the existing item the row matched by SKU
  CatalogueRow patch;
};

struct ImportPreview {
  std::vector<CatalogueRow> toAdd;
  std::vector<CatalogueUpdate> toUpdate;
  std::vector<std::string> errors;  // in file order; at most kMaxKeptErrors are kept
  std::size_t errorCount = 0;       // every error, kept or not
};

// An item already in the store, as the import's SKU lookup needs it.
struct ExistingItem {
  std::string id;
  std::string sku;
};

// Local storage holds about 5.2 million characters, so a larger catalogue file could never
// be stored; refusing it up front keeps a stray 50 MB file from freezing the page.
inline constexpr std::size_t kMaxImportBytes = 8u * 1024u * 1024u;
// The preview lists 50 messages; a few more are kept so a caller can page if it wants.
inline constexpr std::size_t kMaxKeptErrors = 1000;

// The preview of a file too large to read: a single error, nothing parsed.
ImportPreview tooLargePreview(std::size_t sizeBytes);

// Parses the text of a catalogue CSV (UTF-8, optional byte-order mark) against the items
// already stored (in stored order).
ImportPreview parseCatalogueCsv(std::string_view text, const std::vector<ExistingItem>& existing,
                                CatalogueKind kind);

// RFC 4180 field quoting: quoted only when the field holds a double quote, comma, LF or CR.
std::string quoteCsvField(std::string_view field);

// The bytes of an export: byte-order mark, header, one CR LF separated record per row,
// no line break after the last record. Empty icons are written as the default icon.
std::string catalogueCsv(const std::vector<CatalogueRow>& rows, CatalogueKind kind);

// "products-template.csv" / "services-template.csv" and their bytes.
std::string templateFileName(CatalogueKind kind);
std::string catalogueTemplateCsv(CatalogueKind kind);

// "products-2025-01-05-14-30-00.csv": the UTC time of `epochMillis`.
std::string exportFileName(CatalogueKind kind, int64_t epochMillis);

// JavaScript's String.prototype.trim over UTF-8: ASCII and Unicode white space and U+FEFF.
std::string_view trimText(std::string_view text);

}  // namespace qv::admin
