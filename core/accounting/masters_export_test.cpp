/*
 * Checks the group and ledger lists as export rows and as prints, using the default chart plus a
 * few hand-made records. The figures are literals handed straight to the builders, so no voucher
 * or store takes part and an expected balance can be worked out from the test itself. The first
 * two tests compare rows, then print the same data and read the texts back in drawing order. The
 * last one looks only at how a long print is split into pages.
 */
#include "core/accounting/masters_export.h"

#include <gtest/gtest.h>

#include "core/accounting/chart.h"
#include "core/platform/test_services.h"

namespace qv::accounting {
namespace {

namespace json = boost::json;

// Keeps the strings in drawing order and skips other operations, so a test can find a title,
// heading or cell by its position.
std::vector<std::string> textsOf(const json::object& model) {
  std::vector<std::string> texts;
  for (const auto& op : model.at("ops").as_array()) {
    if (op.at("op") == "text") texts.emplace_back(op.at("text").as_string());
  }
  return texts;
}

TEST(GroupsExport, EveryGroupInPathOrderWithItsSignedBalance) {
  auto groups = defaultGroups("2026-01-15T05:00:00.000Z");
  groups[0].notes = "Owner, \"main\"";
  auto ledgers = defaultLedgers("2026-01-15T05:00:00.000Z");
  // The third number is the first less the second (0 - 200 = -200). A ledger left out counts as 0,
  // as the Capital Account row expects.
  const FiguresByLedger figures{{"led-sales", {0, 200, -200}},
                                {"led-sales-return", {25.5, 0, 25.5}},
                                {"led-cash", {10, 40, -30}}};
  const json::array rows = groupExportRows(groups, ledgers, figures);
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[0], (json::array{"Name", "Path", "Nature", "Parent", "P&L", "Default", "Ledgers",
                                  "Balance", "Notes"}));
  EXPECT_EQ(rows[1], (json::array{"Capital Account", "Capital Account", "equity", "", "", "Yes", 1,
                                  0.0, "Owner, \"main\""}));
  EXPECT_EQ(rows[2].as_array()[1], "Current Assets");
  EXPECT_EQ(rows[3], (json::array{"Bank Accounts", "Current Assets / Bank Accounts", "asset",
                                  "Current Assets", "", "Yes", 1, 0.0, ""}));
  EXPECT_EQ(rows[4].as_array()[7], -30.0) << "a contra balance keeps its sign";
  for (const auto& row : rows) {
    if (row.as_array()[0] == "Sales Accounts") {
      EXPECT_EQ(row.as_array()[6], 2);
      // The two ledgers net to -200 + 25.5 = -174.5; this group counts credit as positive, so the
      // row shows 174.5.
      EXPECT_EQ(row.as_array()[7], 174.5);
      EXPECT_EQ(row.as_array()[4], "Yes");
    }
  }

  platform::TestServices env;
  const auto texts = textsOf(groupsPdf(groups, ledgers, figures, "\u20B9", env.clock));
  EXPECT_EQ(texts[0], "Chart of Accounts");
  EXPECT_EQ(texts[1], "18 groups \u00B7 Generated: 15/01/2026 10:30");
  EXPECT_EQ(texts[2], "Path");
  const auto bank = std::find(texts.begin(), texts.end(), "Current Assets / Cash-in-Hand");
  // Must stop the test here when the path is missing, because the next line steps five texts on
  // from it to reach the balance in the same row.
  ASSERT_NE(bank, texts.end());
  EXPECT_EQ(*(bank + 5), "Rs.-30.00");
}

TEST(LedgersExport, FiltersOrderRowsAndPrint) {
  const auto groups = defaultGroups("2026-01-15T05:00:00.000Z");
  auto ledgers = defaultLedgers("2026-01-15T05:00:00.000Z");
  Ledger party{"p1", "acme Traders", "grp-creditors", 250, std::string(CREDIT)};
  party.party_phone = "98450";
  ledgers.push_back(party);
  // No group has this id: the ledger must still be listed, with an empty group name.
  ledgers.push_back(Ledger{"lost", "Lost ledger", "gone"});
  const FiguresByLedger figures{{"p1", {0, 250, -250}}, {"led-cash", {100, 0, 100}}};

  struct Case {
    LedgerFilters filters;
    std::vector<std::string> names;
  } cases[] = {
      {{"  A/C", ""}, {"Cash A/c", "Owner's Capital A/c", "Purchase A/c", "Sales A/c",
                       "Sales Return A/c", "UPI / Bank A/c"}},
      {{"", "grp-creditors"}, {"acme Traders", "Sundry Creditors"}},
      {{"zzz", ""}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (const auto& row : ledgerList(ledgers, groups, figures, c.filters)) names.push_back(row.ledger.name);
    EXPECT_EQ(names, c.names) << c.filters.search << "|" << c.filters.group_id;
  }

  const auto rows = ledgerList(ledgers, groups, figures, {});
  ASSERT_EQ(rows.front().ledger.name, "acme Traders") << "name order ignores case";
  const json::array out = ledgerExportRows(rows);
  // A net of -250 is exported as the amount 250.0 with its side in the next column, unlike group
  // rows, which keep the sign.
  EXPECT_EQ(out[1], (json::array{"acme Traders", "Sundry Creditors", 250.0, "Cr", 0.0, 250.0, 250.0,
                                 "Cr", "98450", "", "", ""}));
  const auto lost = std::find_if(out.begin(), out.end(), [](const json::value& r) {
    return r.as_array()[0] == "Lost ledger";
  });
  ASSERT_NE(lost, out.end());
  EXPECT_EQ(lost->as_array()[1], "");
  EXPECT_EQ(lost->as_array()[7], "") << "no closing side at 0";

  platform::TestServices env;
  const auto texts = textsOf(ledgersPdf(rows, "\u20B9", env.clock));
  EXPECT_EQ(texts[0], "Ledgers Master");
  EXPECT_EQ(texts[1], "14 ledgers \u00B7 Generated: 15/01/2026 10:30");
  // Texts 0 and 1 are the title and subtitle, 2 to 7 the six column heads, so the first ledger's
  // cells are 8 to 13.
  const std::vector<std::string> acme(texts.begin() + 8, texts.begin() + 14);
  EXPECT_EQ(acme, (std::vector<std::string>{"acme Traders", "Sundry Creditors", "Rs.250.00 Cr",
                                            "Rs.0.00", "Rs.250.00", "Rs.250.00 Cr"}));
}

TEST(LedgersExport, ALongListBreaksPagesAndRepeatsTheColumnHeads) {
  std::vector<Ledger> ledgers;
  for (int i = 0; i < 120; ++i) ledgers.push_back(Ledger{std::to_string(1000 + i), "L" + std::to_string(1000 + i), "g"});
  const std::vector<Group> groups{{"g", "G", std::nullopt, "asset"}};
  platform::TestServices env;
  const auto model = ledgersPdf(ledgerList(ledgers, groups, {}, {}), "$", env.clock);
  // Pages start at 1 because only a break to a further page is an operation. 120 rows less 51 and
  // 55 leave 14 for the third page.
  int pages = 1, heads = 0;
  for (const auto& op : model.at("ops").as_array()) {
    pages += op.at("op") == "page";
    heads += op.at("op") == "text" && op.at("text") == "Closing";
  }
  EXPECT_EQ(pages, 3);  // 51 lines on the first page, 55 on the next
  EXPECT_EQ(heads, 3);
}

}  // namespace
}  // namespace qv::accounting
