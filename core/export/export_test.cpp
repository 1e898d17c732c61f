/*
 * Pins the exported text byte for byte, mostly with tables that pair an input with its expected
 * result. The CSV cases go from single cells, through the formula guard, to a whole file with its
 * byte-order mark; the rest covers workbook sheet names and the date stamp.
 */
#include "core/export/export.h"

#include <gtest/gtest.h>

namespace qv::exporting {
namespace {

namespace json = boost::json;

TEST(CsvCell, QuotesOnlyWhatRfc4180Requires) {
  // The sum 0.1 + 0.2 needs 17 significant digits to read back as the same double, and negative
  // zero loses its sign.
  const struct {
    json::value value;
    std::string expected;
  } cases[] = {
      {nullptr, ""},
      {"plain", "plain"},
      {"Shah, Ravi", "\"Shah, Ravi\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a, \"b\"", "\"a, \"\"b\"\"\""},
      {"line one\nline two", "\"line one\nline two\""},
      {"cr\rhere", "\"cr\rhere\""},
      {12.5, "12.5"},
      {12.50, "12.5"},
      {100.0, "100"},
      {1000000.0, "1000000"},
      {-50.25, "-50.25"},
      {0.1 + 0.2, "0.30000000000000004"},
      {json::value(-0.0), "0"},
      {7, "7"},
      {true, "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(csvCell(c.value), c.expected) << json::serialize(c.value);
}

// A text cell a spreadsheet would run as a formula is written as plain text (a leading
// apostrophe); numbers, and text that is a plain number, stay as they are.
TEST(CsvCell, NeutralisesFormulaText) {
  // A tab earns only the apostrophe, while "\r=1" gets both the apostrophe and the quotes, because
  // a carriage return also forces quoting.
  const struct {
    json::value value;
    std::string expected;
  } cases[] = {
      {"=HYPERLINK(\"http://x.example\",\"Click\")", "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"Click\"\")\""},
      {"=1+2", "'=1+2"},
      {"+91 cmd", "'+91 cmd"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tstart", "'\tstart"},
      {"\r=1", "\"'\r=1\""},
      {"a=b", "a=b"},
      {"'=quoted", "'=quoted"},
      {"-12.50", "-12.50"},
      {"+3", "+3"},
      {"-", "'-"},
      {-12.5, "-12.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(csvCell(c.value), c.expected) << json::serialize(c.value);
  EXPECT_EQ(withoutFormulaGuard("'=1+2"), "=1+2");
  EXPECT_EQ(withoutFormulaGuard("'plain"), "'plain");  // not one the export guarded
  // The guard leaves "-5" alone as a plain number, so this apostrophe belongs to the text and
  // stays.
  EXPECT_EQ(withoutFormulaGuard("'-5"), "'-5");
}

TEST(CsvText, BomThenCrLfJoinedRowsWithoutTrailingBreak) {
  const auto rows = json::parse(R"([["Invoice #","Total"],["INV-1",12.5],["A,B",null],[]])").as_array();
  // The last row is empty, so the text ends with the break that separates it from the row before,
  // and the null cell leaves nothing after its comma.
  EXPECT_EQ(csvText(rows), "\xEF\xBB\xBFInvoice #,Total\r\nINV-1,12.5\r\n\"A,B\",\r\n");
  EXPECT_EQ(csvText(json::array{}), "\xEF\xBB\xBF");
}

TEST(Workbook, SheetNamesAreCutTo31CharactersInOrder) {
  const std::string forty(40, 'x');
  const auto sheets = json::parse(R"([{"name":")" + forty +
                                  R"(","rows":[["a",1]]},{"name":"Line Items","rows":[[],["b"]]}])")
                          .as_array();
  const auto book = workbook(sheets);
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(book[0].at("name").as_string(), std::string(31, 'x'));
  EXPECT_EQ(book[0].at("rows"), json::parse(R"([["a",1]])"));
  EXPECT_EQ(book[1].at("name").as_string(), "Line Items");
  EXPECT_EQ(book[1].at("rows"), json::parse(R"([[],["b"]])"));
  // Multi-byte characters count as one each and are never split.
  std::string rupees;
  for (int i = 0; i < 35; ++i) rupees += "\u20B9";
  // The rupee sign takes three bytes in UTF-8, so 31 of the 35 characters make 93 bytes.
  EXPECT_EQ(sheetName(rupees).size(), 31u * 3);
}

TEST(TodayStamp, PadsMonthAndDay) {
  platform::LocalDateTime now;
  now.year = 2025;
  now.month = 1;
  now.day = 2;
  EXPECT_EQ(todayStamp(now), "2025-01-02");
}

}  // namespace
}  // namespace qv::exporting
