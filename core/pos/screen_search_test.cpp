/*
 * Runs the three screen lookups on small hand-made lists and compares the positions they return.
 * The cases cover letter case, surrounding blanks, empty input, repeated SKUs and the limit on
 * suggestions.
 */
#include "core/pos/screen_search.h"

#include <gtest/gtest.h>

namespace qv::pos {
namespace {

// "sam" reaches position 0 through its name and position 1 through its SKU, so one search
// exercises both fields. The empty SKU must not match a search that has text.
const std::vector<SearchableItem> kCatalogue = {
    {"Samosa", ""}, {"Tea", "SAM-001"}, {"Coffee", "BEV-2"}, {"Paneer Roll", "roll-1"}};

TEST(ScreenSearch, CatalogueMatchesNameOrSkuIgnoringCase) {
  const struct {
    const char* search;
    std::vector<size_t> kept;
  } cases[] = {
      {"", {0, 1, 2, 3}},
      {"sam", {0, 1}},
      {"SAM", {0, 1}},
      {"roll", {3}},
      {"bev-2", {2}},
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchCatalogue(kCatalogue, c.search), c.kept) << c.search;
  }
}

TEST(ScreenSearch, AScannedCodeFindsTheOneItemWithThatSku) {
  // Coffee's empty SKU must stay unmatched when the code is only blanks, and "DUP" and "dup" count
  // as the same code once case is ignored.
  const std::vector<SearchableItem> items = {
      {"Samosa", "SAM-001"}, {"Tea", "tea-1"}, {"Coffee", ""}, {"Cup", "DUP"}, {"Mug", "dup"}};
  const struct {
    const char* code;
    std::optional<size_t> position;
    const char* message;
  } cases[] = {
      {"SAM-001", 0, ""},
      {"  sam-001\t", 0, ""},  // trimmed, any letter case
      {"TEA-1", 1, ""},
      {"SAM", std::nullopt, "No item with code SAM"},  // a part of a code is not a scan
      {"Samosa", std::nullopt, "No item with code Samosa"},  // names are not codes
      {" 999 ", std::nullopt, "No item with code 999"},
      {"dup", std::nullopt, "More than one item has code dup"},
      {"   ", std::nullopt, ""},  // nothing typed: nothing to say
  };
  for (const auto& c : cases) {
    const ScanMatch m = matchScannedCode(items, c.code);
    EXPECT_EQ(m.position, c.position) << c.code;
    EXPECT_EQ(m.message, c.message) << c.code;
  }
}

TEST(ScreenSearch, SuggestionsByNameOrPhoneAtMostFive) {
  std::vector<SuggestibleCustomer> customers = {
      {"Ravi Kumar", "9876543210"}, {"Asha", "9123456780"}, {"ravindra", "9988776655"}};
  EXPECT_EQ(suggestCustomers(customers, "  RAVI ", ""), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(suggestCustomers(customers, "", "9123"), (std::vector<size_t>{1}));
  // The two fields widen the result: position 1 matches by name only and position 2 by phone only.
  EXPECT_EQ(suggestCustomers(customers, "asha", "9988"), (std::vector<size_t>{1, 2}));
  EXPECT_TRUE(suggestCustomers(customers, "   ", "").empty());

  // All eight customers match, so only the limit can cut the result to the first five.
  std::vector<SuggestibleCustomer> many(8, {"Guest", "98"});
  EXPECT_EQ(suggestCustomers(many, "", "98"), (std::vector<size_t>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace qv::pos
