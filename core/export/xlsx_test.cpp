/*
 * Checks column naming, text escaping and the complete set of workbook parts. The last test builds
 * one workbook from mixed input and searches the parts for exact fragments, so attribute order and
 * quoting style count as part of the expected output.
 */
#include "core/export/xlsx.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::exporting {
namespace {
namespace json = boost::json;

TEST(XlsxTest, ColumnLettersRollOverAtZ) {
  // The pairs sit on both sides of each change in length or leading letter: 701 is the last
  // two-letter name and 702 the first with three. 16383 is the last column an Excel sheet has.
  const std::pair<size_t, const char*> cases[] = {
      {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& [index, letters] : cases) EXPECT_EQ(columnLetters(index), letters) << index;
}

TEST(XlsxTest, TextIsEscapedForXmlAndReadsBackAsItself) {
  const std::pair<std::string, std::string> cases[] = {
      {"Tea & <Snacks> \"Co\"", "Tea &amp; &lt;Snacks&gt; &quot;Co&quot;"},
      {"=SUM(A1:A2)", "=SUM(A1:A2)"},  // a text cell is never run as a formula
      {"line\nbreak\ttab\rreturn", "line\nbreak\ttab\rreturn"},
      {std::string("bell\x07") + "nul" + std::string(1, '\0'), "bell_x0007_nul_x0000_"},
      {"_x0041_ is A", "_x005F_x0041_ is A"},  // a literal escape look-alike stays literal
      {"_x00_ and snake_case", "_x00_ and snake_case"},
      {"₹ 1,250 · café", "₹ 1,250 · café"},
  };
  for (const auto& [text, xml] : cases) EXPECT_EQ(xlsxText(text), xml) << text;
}

// A missing part is recorded as a failure and answered with an empty text, so the test runs on and
// its remaining searches still report.
std::string partOf(const std::vector<std::pair<std::string, std::string>>& parts, const std::string& path) {
  for (const auto& [name, text] : parts) {
    if (name == path) return text;
  }
  ADD_FAILURE() << "no part " << path;
  return {};
}

TEST(XlsxTest, WorkbookPartsHoldEverySheetAndCellKind) {
  // The bare string is skipped without using up a number, so the unnamed element after it is the
  // third sheet and becomes "Sheet3".
  const auto sheets = json::parse(R"([
    {"name": "Summary", "rows": [["Billing Report"], [], ["Invoices", 3], ["Paid", true, null, 12.5]]},
    {"name": "A very long ledger name that goes past the limit", "rows": [["Billing Report", -0.25]]},
    "not a sheet",
    {"name": "", "rows": []},
    {"name": "'Cash: A/B [old]'", "rows": []},
    {"name": "Tea & <Snacks>", "rows": []}
  ])").as_array();
  const auto parts = xlsxParts(sheets);

  std::vector<std::string> paths;
  for (const auto& [path, text] : parts) paths.push_back(path);
  // Compares the whole list, so order matters as well as presence, and an extra part would fail
  // too.
  EXPECT_EQ(paths, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                             "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                             "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                             "xl/worksheets/sheet3.xml", "xl/worksheets/sheet4.xml",
                                             "xl/worksheets/sheet5.xml", "xl/sharedStrings.xml"}));

  const auto workbook = partOf(parts, "xl/workbook.xml");
  EXPECT_NE(workbook.find(R"(<sheet name="Summary" sheetId="1" r:id="rId1"/>)"), std::string::npos);
  // The name is cut to 31 characters, the longest a sheet name may be.
  EXPECT_NE(workbook.find(R"(<sheet name="A very long ledger name that go" sheetId="2")"), std::string::npos);
  EXPECT_NE(workbook.find(R"(<sheet name="Sheet3" sheetId="3")"), std::string::npos);
  // Characters a sheet name refuses become "-"; the rest is escaped, not dropped.
  EXPECT_NE(workbook.find(R"(<sheet name="-Cash- A-B -old--" sheetId="4")"), std::string::npos);
  EXPECT_NE(workbook.find(R"(<sheet name="Tea &amp; &lt;Snacks&gt;" sheetId="5")"), std::string::npos);
  const auto rels = partOf(parts, "xl/_rels/workbook.xml.rels");
  // Five sheets take rId1 to rId5, which makes the styles relationship rId6.
  EXPECT_NE(rels.find(R"(Id="rId6" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles")"),
            std::string::npos);
  EXPECT_NE(partOf(parts, "[Content_Types].xml").find("/xl/worksheets/sheet3.xml"), std::string::npos);

  // Text through the shared table (a repeated text once), numbers and booleans in the cell;
  // the empty row and the null cell write nothing, and the rows keep their numbers.
  EXPECT_NE(partOf(parts, "xl/worksheets/sheet1.xml")
                .find("<sheetData><row r='1'><c r='A1' t='s'><v>0</v></c></row>"
                      "<row r='3'><c r='A3' t='s'><v>1</v></c><c r='B3'><v>3</v></c></row>"
                      "<row r='4'><c r='A4' t='s'><v>2</v></c><c r='B4' t='b'><v>1</v></c>"
                      "<c r='D4'><v>12.5</v></c></row></sheetData>"),
            std::string::npos);
  // Index 0 again, in another sheet: the string table spans the workbook.
  EXPECT_NE(partOf(parts, "xl/worksheets/sheet2.xml").find("<c r='A1' t='s'><v>0</v></c><c r='B1'><v>-0.25</v></c>"),
            std::string::npos);
  EXPECT_NE(partOf(parts, "xl/worksheets/sheet3.xml").find("<sheetData></sheetData>"), std::string::npos);
  // Three text cells in the first sheet and one in the second make four uses; "Billing Report"
  // occurs twice, leaving three distinct texts.
  EXPECT_NE(partOf(parts, "xl/sharedStrings.xml")
                .find(R"(count="4" uniqueCount="3"><si><t xml:space="preserve">Billing Report</t></si>)"
                      R"(<si><t xml:space="preserve">Invoices</t></si><si><t xml:space="preserve">Paid</t></si></sst>)"),
            std::string::npos);
}

}  // namespace
}  // namespace qv::exporting
