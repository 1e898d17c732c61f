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

TEST(PdfDocument, ConventionsAndPageBreaks) {
  PdfDocument pdf;
  double y = pdf.heading("Day Book", "01/04/2025 to 31/03/2026");
  pdf.columnBand(y);
  const auto model = pdf.model();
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
