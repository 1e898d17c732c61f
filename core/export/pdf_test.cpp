/*
 * Checks PDF text substitution, the content streams written for finished pages, and the page
 * conventions shared by statements. The stream test compares exact bytes, so a change in rounding,
 * operator order or font choice shows up here.
 */
#include "core/export/pdf.h"

#include <gtest/gtest.h>

namespace qv::exporting {
namespace {

TEST(PdfSafeText, SpellsOutCurrencySignsAndReplacesWhatLatin1Lacks) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"\u20B91250.50", "Rs.1250.50"},
      {"\u20AC5 \u00A33 \u00A57 \u20A99", "EUR5 GBP3 JPY7 KRW9"},
      {"Caf\u00E9 M\u00FCller", "Caf\u00E9 M\u00FCller"},  // Latin-1 stays
      {"\u0930\u0935\u093F Shah", "??? Shah"},                // one ? per character
      {"box \U0001F4E6", "box ??"},                          // outside the BMP: two units
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pdfSafeText(c.input), c.expected) << c.input;
}

// What the page's PDF writer puts on each page as it is: points from the bottom left, aligned
// text moved by its Helvetica width, one line per line break, PDF string escapes.
TEST(PdfDocument, PageContentsPlaceEveryOpInPoints) {
  PdfDocument pdf;
  pdf.text(10, 20, "Ab");  // 8.5 pt grey by default
  pdf.text(100, 30, "(x)", {9, true, {255, 0, 0}, Align::Right});
  pdf.line(14, 40, 196, 40);
  pdf.fillRect(14, 50, 182, 6, {235, 235, 235});
  pdf.addPage();
  pdf.text(10, 20, "Caf\u00E9 \u2014\r\nback\\slash \u0930", {8, false, {0, 0, 0}, Align::Left});

  // The text already in the buffer must survive, since streams are appended; the first page
  // therefore starts at offset 4.
  std::string out = "kept";
  const auto lengths = pdf.writePageContents(out);
  ASSERT_EQ(lengths.size(), 2u);
  EXPECT_EQ(out.substr(0, 4), "kept");
  // Millimetres from the top become points from the bottom: (297 - 20) × 72 / 25.4 = 785.2. A
  // rectangle is placed by its lower edge, so y 50 with height 6 gives (297 - 56) mm = 683.15.
  EXPECT_EQ(out.substr(4, lengths[0]),
            "BT /F1 8.5 Tf 0.24 0.24 0.24 rg 28.35 785.2 Td (Ab) Tj ET\n"
            "BT /F2 9 Tf 1 0 0 rg 272.57 756.85 Td (\\(x\\)) Tj ET\n"
            "0.57 w 0 0 0 RG 39.69 728.5 m 555.59 728.5 l S\n"
            "0.92 0.92 0.92 rg 39.69 683.15 515.91 17.01 re f\n");
  // The "\r\n" counts as one break, and the second line sits 8 × 1.15 = 9.2 points lower, at 776.
  EXPECT_EQ(out.substr(4 + lengths[0]),
            "BT /F1 8 Tf 0 0 0 rg 28.35 785.2 Td (Caf\\351 \\227) Tj ET\n"
            "BT /F1 8 Tf 0 0 0 rg 28.35 776 Td (back\\\\slash ?) Tj ET\n");
  EXPECT_EQ(pdf.pageCount(), 2);
}

TEST(PdfDocument, ConventionsAndPageBreaks) {
  PdfDocument pdf;
  double y = pdf.heading("Day Book", "01/04/2025 to 31/03/2026");
  pdf.columnBand(y);
  const auto model = pdf.model();
  // Operations 0 and 1 are the title and subtitle, so the band is operation 2.
  const auto& first = model.at("ops").as_array();
  EXPECT_EQ(first[0].at("x").as_double(), 105);
  EXPECT_EQ(first[0].at("size").as_double(), 18);
  EXPECT_TRUE(first[0].at("bold").as_bool());
  const auto& band = first[2].as_object();
  EXPECT_EQ(band.at("x").as_double(), 14);
  EXPECT_EQ(band.at("w").as_double(), 182);
  EXPECT_EQ(band.at("y").as_double(), y - 4);

  bool started = false;
  double line = 268;
  // 268 + 2 lands exactly on the last line and still fits; the next half millimetre, 270.5, does
  // not.
  line = pdf.nextLine(line, 2, &started);
  EXPECT_FALSE(started);
  EXPECT_EQ(line, 270);
  line = pdf.nextLine(line, 0.5, &started);
  EXPECT_TRUE(started);
  EXPECT_EQ(line, 20);
  EXPECT_EQ(pdf.pageCount(), 2);
}

}  // namespace
}  // namespace qv::exporting
