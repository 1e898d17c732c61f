/*
 * Checks the CSV code through plain calls that take text or rows and return a value. Import cases
 * compare one rendered string, so a single expectation covers additions, updates and messages
 * together. That rendering leaves out the error total and the HSN/SAC code, so tests about those
 * read the preview's fields directly. Export cases compare exact bytes or search for fragments.
 * Some tests join both halves by parsing what was just exported, so a change to quoting, guarding
 * or price format on one side fails unless the other follows.
 */
#include "core/admin/catalogue_csv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qv::admin {
namespace {

// One line per outcome, so a case reads as the preview a user would see.
std::string describe(const ImportPreview& preview) {
  // Output is grouped, not in file order: additions, then updates, then messages. Prices use the
  // stream's default format, which drops trailing zeros (1200.50 prints 1200.5) and shows a
  // negative zero as -0, so the 0 expected for the input -0 means the parser must drop the sign.
  std::ostringstream out;
  for (const CatalogueRow& row : preview.toAdd) {
    out << "add " << row.sku << "|" << row.name << "|" << row.price << "|" << row.icon << "|"
        << row.description << "\n";
  }
  for (const CatalogueUpdate& update : preview.toUpdate) {
    const CatalogueRow& row = update.patch;
    out << "update " << update.id << " " << row.sku << "|" << row.name << "|" << row.price
        << "|" << row.icon << "|" << row.description << "\n";
  }
  for (const std::string& error : preview.errors) out << "error " << error << "\n";
  return out.str();
}

// Two SKUs differ only in case, so the expected id-new-cake shows that the later stored item wins.
// One item has an empty SKU, which a row with an empty SKU must not match.
const std::vector<ExistingItem> kStored = {
    {"id-tea", "TEA-01"}, {"id-none", ""}, {"id-old-cake", "CAKE"}, {"id-new-cake", "cake"}};

struct ImportCase {
  const char* what;
  const char* csv;
  const char* expected;
};

TEST(CatalogueImport, ParsesEveryRowRule) {
  // Lines are cut before quotes are read: a quoted description with a break ends at the break, and
  // its remainder becomes row 3, with text in the SKU column and no name. Row numbers count the
  // header but skip blank lines, so in the blank-line case Chai is row 2 and Vada row 3. Without a
  // header the first column is the SKU, so the lone cell Chai leaves the name missing.
  const ImportCase cases[] = {
      {"currency sign and thousands separator inside quotes",
       "SKU,Name,Price\r\nA1,Vada,\"₹1,200.50\"", "add A1|Vada|1200.5|📦|\n"},
      {"minus five is an invalid price; the row number counts the header",
       "Name,Price\nVada,-5\nIdli,5", "add |Idli|5|📦|\nerror Row 2: invalid price\n"},
      {"1.2.3 reads as the longest leading number", "Name,Price\nVada,1.2.3",
       "add |Vada|1.2|📦|\n"},
      {"a price with no digits is invalid", "Name,Price\nVada,free\nIdli,",
       "error Row 2: invalid price\nerror Row 3: invalid price\n"},
      {"without a header the columns are fixed and rows count from 1",
       "X1,Vada,10,🍘,Hot\n,,5\nX2,Idli,abc",
       "add X1|Vada|10|🍘|Hot\nerror Row 2: missing name\nerror Row 3: invalid price\n"},
      {"columns in another order, extra columns, header case and padding",
       " price ,Extra,NAME,Icon\n12,zzz,Chai,☕", "add |Chai|12|☕|\n"},
      {"the first of two columns with the same name wins", "Name,Price,Price\nChai,1,2",
       "add |Chai|1|📦|\n"},
      {"a header without Price refuses the whole file", "SKU,Name\nA,Chai",
       "error Header must contain 'Name' and 'Price' columns.\n"},
      {"a header without Name refuses the whole file", "sku,price\nA,1",
       "error Header must contain 'Name' and 'Price' columns.\n"},
      {"SKU matched ignoring case keeps the file's spelling; the later duplicate wins",
       "SKU,Name,Price\ntea-01,Tea,15\nCaKe,Cake,40\nnew-1,New,1\nnew-1,New again,2",
       "add new-1|New|1|📦|\nadd new-1|New again|2|📦|\n"
       "update id-tea tea-01|Tea|15|📦|\nupdate id-new-cake CaKe|Cake|40|📦|\n"},
      {"an empty SKU never matches the item without one", "SKU,Name,Price\n,Plain,3",
       "add |Plain|3|📦|\n"},
      {"a quoted line break is cut at the break; the rest is a row without a name",
       "SKU,Name,Price,Icon,Description\r\nA,Chai,10,☕,\"first\r\nsecond\"",
       "add A|Chai|10|☕|first\nerror Row 3: missing name\n"},
      {"blank and white-space lines are not counted",
       "Name,Price\n\n   \r\n\t\nChai,x\n\nVada,-1", "error Row 2: invalid price\nerror Row 3: invalid price\n"},
      {"quotes open mid-field, doubled quotes inside, unbalanced quote runs to the end",
       "Name,Price,Description\nab\"c,d\"e,7,\"say \"\"hi\"\"\"\nX,1,\"open, never closed",
       "add |abc,de|7|📦|say \"hi\"\nadd |X|1|📦|open, never closed\n"},
      {"cells are trimmed, including no-break spaces; an empty icon takes the default",
       "SKU,Name,Price,Icon\n  S1 ,\u00a0Chai\u3000, 10 ,  ", "add S1|Chai|10|📦|\n"},
      {"a byte-order mark before the header is dropped", "\xEF\xBB\xBFName,Price\nChai,1",
       "add |Chai|1|📦|\n"},
      {"missing cells read as empty", "Chai", "error Row 1: missing name\n"},
      {"only blank lines is an empty file", "\xEF\xBB\xBF \r\n\n", "error File is empty.\n"},
      {"a header without data has no valid rows", "Name,Price\r\n",
       "error No valid product rows found.\n"},
      {"a price too large for a number is invalid",
       "Name,Price\nHuge,1" "0000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000",
       "error Row 2: invalid price\n"},
      {"minus zero is zero", "Name,Price\nFree,-0", "add |Free|0|📦|\n"},
  };
  for (const ImportCase& c : cases) {
    EXPECT_EQ(describe(parseCatalogueCsv(c.csv, kStored, CatalogueKind::Products)), c.expected)
        << c.what;
  }
}

TEST(CatalogueImport, ServicesUseTheirOwnIconAndWording) {
  EXPECT_EQ(describe(parseCatalogueCsv("Name,Price\nCut,5", {}, CatalogueKind::Services)),
            "add |Cut|5|🛠️|\n");
  EXPECT_EQ(describe(parseCatalogueCsv("Name,Price", {}, CatalogueKind::Services)),
            "error No valid service rows found.\n");
}

TEST(CatalogueImport, HostileFilesEndInErrorsNotCrashes) {
  // A million commas on one data line: every column is empty, so the name is missing.
  const std::string commas = "Name,Price\n" + std::string(1'000'000, ',');
  EXPECT_EQ(describe(parseCatalogueCsv(commas, {}, CatalogueKind::Products)),
            "error Row 2: missing name\n");

  // A header of a million commas names no column: it is data, with no name.
  EXPECT_EQ(describe(parseCatalogueCsv(std::string(1'000'000, ','), {}, CatalogueKind::Products)),
            "error Row 1: missing name\n");

  // An unbalanced quote swallows the rest of its line only.
  const std::string quote = "Name,Price\n\"" + std::string(500'000, 'x') + "\nChai,1";
  // The long name is valid, so its row fails on the missing price instead, and Chai on the next
  // line is still added.
  const ImportPreview quoted = parseCatalogueCsv(quote, {}, CatalogueKind::Products);
  EXPECT_EQ(quoted.errors, std::vector<std::string>{"Row 2: invalid price"});
  ASSERT_EQ(quoted.toAdd.size(), 1u);

  // Binary noise: every byte value, many short lines; errors are counted, the kept list capped.
  std::string noise;
  // 7919 is odd, so its multiples modulo 256 run through each byte value once per 256 steps; a
  // line feed therefore comes at least that often. The largest product, about 2.4 billion, fits in
  // 32 unsigned bits but would overflow a signed int.
  for (uint32_t i = 0; i < 300'000; ++i) noise += static_cast<char>((i * 7919u) % 256u);
  const ImportPreview binary = parseCatalogueCsv(noise, {}, CatalogueKind::Products);
  EXPECT_GT(binary.errorCount, 0u);
  EXPECT_LE(binary.errors.size(), kMaxKeptErrors);

  // Thousands of bad rows: every one is counted, the first ones kept in file order.
  std::string bad = "Name,Price";
  // Each row brings its own leading line feed, so the header stays row 1 and the bad rows are 2 to
  // 5001. With the cap at 1000, the kept messages end at row 1001 while the count goes on to 5000.
  for (int i = 0; i < 5000; ++i) bad += "\nx,-1";
  const ImportPreview many = parseCatalogueCsv(bad, {}, CatalogueKind::Products);
  EXPECT_EQ(many.errorCount, 5000u);
  ASSERT_EQ(many.errors.size(), kMaxKeptErrors);
  EXPECT_EQ(many.errors.front(), "Row 2: invalid price");

  // Above the size limit nothing is parsed.
  const std::string huge(kMaxImportBytes + 1, 'a');
  // One byte over the limit still rounds to 8.0 MB in the message. The parser has to check the
  // size itself here, since nothing else stands between this text and the parsing.
  EXPECT_EQ(describe(parseCatalogueCsv(huge, {}, CatalogueKind::Products)),
            "error File is too large to import (8.0 MB; the limit is 8 MB).\n");
  EXPECT_EQ(describe(tooLargePreview(50u * 1024 * 1024)),
            "error File is too large to import (50.0 MB; the limit is 8 MB).\n");
}

TEST(CatalogueExport, WritesByteOrderMarkCrLfAndRfc4180Quoting) {
  const std::vector<CatalogueRow> rows = {
      {"", "Plain", 12, "", ""},
      {"Q-1", "Say \"hi\", twice", 0.125, "🍵", "line one\nline two"},
      {"C,R", "Cr\rOnly", -5, "x", "tail"},
  };
  // 0.125 is exact in binary, a true tie, and must become 0.13; rounding ties to the even digit
  // would give 0.12. The line feed inside the quoted description stays a bare LF, as CR LF goes
  // between records. The price -5 gets no apostrophe, unlike text that starts with a minus.
  EXPECT_EQ(catalogueCsv(rows, CatalogueKind::Products),
            "\xEF\xBB\xBF"
            "SKU,Name,Price,Icon,Description\r\n"
            ",Plain,12.00,📦,\r\n"
            "Q-1,\"Say \"\"hi\"\", twice\",0.13,🍵,\"line one\nline two\"\r\n"
            "\"C,R\",\"Cr\rOnly\",-5.00,x,tail");
  // The header can follow the \xBF escape directly because S is not a hex digit. A word starting
  // with A to F would be read as part of the escape and needs a split literal.
  EXPECT_EQ(catalogueCsv({}, CatalogueKind::Services),
            "\xEF\xBB\xBFSKU,Name,Price,Icon,Description");
}

TEST(CatalogueExport, TemplatesAndFileNames) {
  EXPECT_EQ(templateFileName(CatalogueKind::Products), "products-template.csv");
  EXPECT_EQ(templateFileName(CatalogueKind::Services), "services-template.csv");
  EXPECT_EQ(catalogueTemplateCsv(CatalogueKind::Products),
            "\xEF\xBB\xBFSKU,Name,Price,Icon,Description\r\n"
            "SAM-001,Samosa,12.00,\U0001F95F,Crispy fried snack\r\n"
            "COF-001,Coffee,80.00,\u2615,Freshly brewed");
  EXPECT_EQ(catalogueTemplateCsv(CatalogueKind::Services),
            "\xEF\xBB\xBFSKU,Name,Price,Icon,Description\r\n"
            "SVC-001,Haircut,200.00,\U0001F487,Includes wash\r\n"
            "SVC-002,Repair,500.00,\U0001F527,Standard repair");
  // 2025-01-05T14:30:00.999Z
  EXPECT_EQ(exportFileName(CatalogueKind::Products, 1736087400999),
            "products-2025-01-05-14-30-00.csv");
  EXPECT_EQ(exportFileName(CatalogueKind::Services, 0), "services-1970-01-01-00-00-00.csv");
}

TEST(CatalogueExport, AnExportReimportsAsTheSameRows) {
  const std::vector<CatalogueRow> rows = {{"A", "Tea, hot", 10, "☕", "with \"milk\""},
                                          {"", "Vada", 12.5, "🍘", ""}};
  // The stored SKU a matches the exported A, so Tea returns as an update and Vada, without a SKU,
  // as an addition. The rows survive because their prices fit two decimals and no text holds a
  // line break: 0.125 would return as 0.13, and a break would cut the row.
  const ImportPreview back =
      parseCatalogueCsv(catalogueCsv(rows, CatalogueKind::Products), {{"id-a", "a"}},
                        CatalogueKind::Products);
  EXPECT_EQ(describe(back), "add |Vada|12.5|🍘|\nupdate id-a A|Tea, hot|10|☕|with \"milk\"\n");
}

TEST(CatalogueExport, FormulaTextIsGuardedAndReimportsUnchanged) {
  const std::vector<CatalogueRow> rows = {
      {"=cmd|' /C calc'!A0", "=HYPERLINK(\"http://x.example\",\"Tea\")", 10, "@", "+1 more"},
      {"", "-5 off", 12.5, "", "'kept"}};
  // Spreadsheet programs evaluate a cell that starts with =, +, - or @, so the export puts an
  // apostrophe before such text and the import takes it off. The text 'kept has an apostrophe of
  // its own, which must survive the trip.
  const std::string csv = catalogueCsv(rows, CatalogueKind::Products);
  EXPECT_NE(csv.find("\r\n'=cmd|' /C calc'!A0,\"'=HYPERLINK("), std::string::npos) << csv;
  EXPECT_NE(csv.find(",10.00,'@,'+1 more"), std::string::npos) << csv;
  EXPECT_NE(csv.find("'-5 off,12.50,"), std::string::npos) << csv;
  EXPECT_EQ(describe(parseCatalogueCsv(csv, {}, CatalogueKind::Products)),
            "add =cmd|' /C calc'!A0|=HYPERLINK(\"http://x.example\",\"Tea\")|10|@|+1 more\n"
            "add |-5 off|12.5|📦|'kept\n");
}

// The HSN/SAC column is optional both ways: exported only when an item has a code, read by
// its header name in any position, and absent (not empty) when a file has no such column.
TEST(CatalogueHsn, OptionalColumnOnExportAndImport) {
  const std::vector<CatalogueRow> withCodes = {{"T", "Tea", 10, "☕", "", "0902"},
                                               {"", "Vada", 12.5, "🍘", "", std::nullopt}};
  // One item with a code adds the column for the whole file; Vada has none and gets an empty last
  // cell.
  const std::string csv = catalogueCsv(withCodes, CatalogueKind::Products);
  EXPECT_EQ(csv, "\xEF\xBB\xBFSKU,Name,Price,Icon,Description,HSN/SAC\r\nT,Tea,10.00,☕,,0902\r\n"
                 ",Vada,12.50,🍘,,");
  // A code that is set but empty counts as no code.
  const std::vector<CatalogueRow> noCodes = {{"T", "Tea", 10, "☕", "", ""}};
  EXPECT_EQ(catalogueCsv(noCodes, CatalogueKind::Products),
            "\xEF\xBB\xBFSKU,Name,Price,Icon,Description\r\nT,Tea,10.00,☕,");

  // An empty code cell reads differently by destination: unset for an addition (Vada in the first
  // case), an empty string for an update (Tea in the fourth). The first case points into csv, so
  // that string must outlive the table.
  const struct {
    const char* what;
    const char* csv;
    std::vector<std::optional<std::string>> codes;  // toAdd then toUpdate
  } cases[] = {
      {"the export reads back", csv.c_str(), {std::nullopt, "0902"}},
      {"an old file without the column", "SKU,Name,Price,Icon,Description\nT,Tea,10,,\nN,Vada,5,,",
       {std::nullopt, std::nullopt}},
      {"a file without a header has no code column", "N,Vada,5,,,9963\nT,Tea,10,,,0902",
       {std::nullopt, std::nullopt}},
      {"column by name anywhere, HSN or SAC", "hsn,Name,Price,SKU\n 9963 ,Vada,5,N\n,Tea,10,T",
       {"9963", ""}},
      {"SAC heading", "Name,SAC,Price,SKU\nCut,998311,5,N", {"998311"}},
  };
  for (const auto& c : cases) {
    const ImportPreview p = parseCatalogueCsv(c.csv, {{"id-t", "t"}}, CatalogueKind::Products);
    EXPECT_EQ(p.errorCount, 0u) << c.what;
    std::vector<std::optional<std::string>> codes;
    for (const auto& r : p.toAdd) codes.push_back(r.hsn);
    for (const auto& u : p.toUpdate) codes.push_back(u.patch.hsn);
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

TEST(CatalogueText, TrimsLikeTheBrowser) {
  EXPECT_EQ(trimText("\xEF\xBB\xBF\t a b \u2028\r\n"), "a b");
  // FF cannot begin a UTF-8 character and C3 lacks its second byte, so both count as text and
  // shield the spaces next to them.
  EXPECT_EQ(trimText("\xFF x \xC3"), "\xFF x \xC3");  // malformed bytes are not space
  EXPECT_EQ(trimText(" \u00a0 "), "");
}

}  // namespace
}  // namespace qv::admin
