/*
 * Checks the customer directory from stored sales to what is listed, searched and exported. Each
 * test builds its customers in memory, lets customerDirectory match and sum the sales, and hands
 * the rows to the search, the CSV rows or the PDF draw-list, so a matching mistake shows up in the
 * later tests too. Where dates are written, TestServices supplies the clock, which lets the
 * expected dates stand as literal text. The tests share no state.
 */
#include "core/accounting/customer_directory.h"

#include <gtest/gtest.h>

#include "core/platform/test_services.h"

namespace qv::accounting {
namespace {

namespace json = boost::json;

pos::Customer customer(std::string id, std::string name, std::string phone, std::string address = {}) {
  return {std::move(id), std::move(name), std::move(phone), std::move(address), {}};
}

json::object sale(std::string number, std::string createdAt, double total, json::value balance,
                  std::string name, std::string phone, std::string mode = "Cash") {
  json::object s{{"invoice_number", number}, {"created_at", createdAt}, {"total", total},
                 {"payment_mode", mode},
                 {"customer", json::object{{"name", name}, {"phone", phone}, {"address", ""}}}};
  // Null leaves the member out altogether, which is how a sale without a recorded balance is
  // tested; 0 stores a balance of zero.
  if (!balance.is_null()) s["balance"] = balance;
  return s;
}

// What one row must hold; invoices is the number matched, not the list itself.
struct Expected {
  std::string id;
  size_t invoices;
  double spent;
  double due;
  std::string last_visit;
};

TEST(CustomerDirectory, MatchesSumsAndOrdersByTotalSpent) {
  const std::vector<pos::Customer> customers{
      customer("asha", "Asha", "98450 11111"),
      customer("ravi", "Ravi", ""),                  // no phone: matched by name
      customer("asha-again", "Asha K", "98450 11111"),  // same phone: same invoices
      customer("nobody", "", ""),                    // neither: matches nothing
      customer("meera", "Meera", "90000"),
  };
  // Not in date order, so newest first has to come from sorting: INV-1 of the 10th stands before
  // INV-2 of the 12th. INV-2 has blanks around its phone and INV-3 a name in capitals with a
  // trailing blank, so both match only through the trimmed, lower-cased key.
  const json::array sales{
      sale("INV-1", "2026-01-10T05:00:00.000Z", 100, 0, "Asha", "98450 11111"),
      sale("INV-2", "2026-01-12T05:00:00.000Z", 50, 50, "asha", " 98450 11111 ", "Pay Later"),
      sale("INV-3", "2026-01-11T05:00:00.000Z", 30, -20, "RAVI ", ""),  // change given: no due
      sale("INV-4", "2026-01-09T05:00:00.000Z", 12.346, nullptr, "Ravi", ""),  // no balance
      sale("INV-5", "2026-01-09T05:00:00.000Z", 999, 999, "", ""),  // nobody's
      sale("INV-6", "2026-01-13T05:00:00.000Z", 0.1, 0.2, "x", "90000"),
      sale("INV-7", "2026-01-13T06:00:00.000Z", 0.2, 0.1, "y", "90000"),
  };
  const auto rows = customerDirectory(customers, sales);
  // Ravi's 30 + 12.346 = 42.346 rounds to 42.35, and his due is 0 because a negative balance is
  // left out and the other sale has none. Rows are compared by position, so the table also fixes
  // their order.
  const std::vector<Expected> expected{
      {"asha", 2, 150, 50, "2026-01-12T05:00:00.000Z"},
      {"asha-again", 2, 150, 50, "2026-01-12T05:00:00.000Z"},  // tie keeps list order
      {"ravi", 2, 42.35, 0, "2026-01-11T05:00:00.000Z"},
      {"meera", 2, 0.3, 0.3, "2026-01-13T06:00:00.000Z"},
      {"nobody", 0, 0, 0, ""},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(rows[i].customer.id, expected[i].id);
    EXPECT_EQ(rows[i].invoices.size(), expected[i].invoices);
    EXPECT_DOUBLE_EQ(rows[i].spent, expected[i].spent);
    EXPECT_DOUBLE_EQ(rows[i].due, expected[i].due);
    EXPECT_EQ(rows[i].last_visit, expected[i].last_visit);
  }
  EXPECT_EQ(rows[0].invoices[0].invoice_number, "INV-2") << "newest invoice first";
  EXPECT_EQ(rows[0].invoices[1].invoice_number, "INV-1");
}

TEST(CustomerDirectory, SearchLooksAtNameThePhoneAndTheAddressIgnoringCase) {
  const std::vector<pos::Customer> customers{
      customer("a", "Asha Rao", "98450", "12 MG Road"),
      customer("b", "Ravi", "77000", ""),
  };
  // No sales, so everyone has spent 0 and the tie keeps a before b, which the expected ids rely
  // on.
  const auto rows = customerDirectory(customers, {});
  // An empty needle is contained in every text and so lists everybody. The text rao98450 would
  // match only if name and phone were joined without a separator.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"", {"a", "b"}},     {"  asha ", {"a"}}, {"ROAD", {"a"}},
      {"770", {"b"}},       {"a", {"a", "b"}},  {"rao98450", {}},  // never across two fields
      {"nobody", {}},
  };
  for (const auto& [search, ids] : cases) {
    std::vector<std::string> found;
    // The rows are passed by value, so each search starts from the full list and not from the
    // previous result.
    for (const auto& row : filterDirectory(rows, search)) found.push_back(row.customer.id);
    EXPECT_EQ(found, ids) << "search \"" << search << "\"";
  }
}

TEST(CustomerDirectory, FullCsvRepeatsTheCustomerOnEveryInvoiceLine) {
  platform::TestServices env;  // local time UTC+05:30
  const std::vector<pos::Customer> customers{customer("a", "Asha, \"A\"", "98450", "MG Road"),
                                             customer("b", "Ravi", "", "")};
  // The name on these sales differs from the customer's, so the phone alone matches them. INV-3 at
  // 18:45 UTC is 00:15 on the 13th at UTC+05:30, which shows whether the CSV writes local dates.
  const json::array sales{
      sale("INV-1", "2026-01-10T05:00:00.000Z", 100, 0, "Asha", "98450"),
      sale("INV-2", "2026-01-11T05:00:00.000Z", 20, 5, "Asha", "98450", "UPI"),
      sale("INV-3", "2026-01-12T18:45:00.000Z", 30, 0, "Asha", "98450"),
  };
  const auto rows = customerDirectory(customers, sales);
  const json::array full = directoryCsvRows(rows, true, env.clock);
  // The header, one line for each of Asha's three invoices, and one for Ravi, who has none.
  ASSERT_EQ(full.size(), 5u);
  EXPECT_EQ(full[0].as_array().size(), 12u);
  EXPECT_EQ(full[1], (json::array{"98450", "Asha, \"A\"", "MG Road", 3, 150.0, 5.0,
                                  "13/01/2026 00:15", "INV-3", "13/01/2026 00:15", 30.0, "Cash", 0.0}));
  EXPECT_EQ(full[3].as_array()[7], "INV-1");
  EXPECT_EQ(full[3].as_array()[1], "Asha, \"A\"");
  // Boost.JSON does not treat the integer 0 as equal to the double 0.0, so a customer without
  // invoices must get integer zeros, while the amounts in full[1] are doubles.
  EXPECT_EQ(full[4], (json::array{"", "Ravi", "", 0, 0, 0, "", "", "", "", "", ""}));

  const json::array basic = directoryCsvRows(rows, false, env.clock);
  EXPECT_EQ(basic, (json::array{json::array{"Phone", "Name", "Address"},
                                json::array{"98450", "Asha, \"A\"", "MG Road"},
                                json::array{"", "Ravi", ""}}));
  EXPECT_EQ(directoryFileName(true, ".csv", env.clock.nowMillis()), "customers-full-2026-01-15.csv");
}

// The texts a PDF draws, in order.
std::vector<std::string> textsOf(const json::object& model) {
  std::vector<std::string> texts;
  // Other operations are skipped, so an index into the result counts texts alone.
  for (const auto& op : model.at("ops").as_array()) {
    if (op.at("op") == "text") texts.emplace_back(op.at("text").as_string());
  }
  return texts;
}

TEST(CustomerDirectory, PdfsSpellOutTheSymbolButNotTheWonAndBreakPages) {
  platform::TestServices env;
  std::vector<pos::Customer> customers{customer("a", "Asha \u20A9 \u0905", "98450", "")};
  json::array sales{sale("INV-1", "2026-01-10T05:00:00.000Z", 100, 40, "Asha", "98450", "Pay Later")};
  auto rows = customerDirectory(customers, sales);
  const auto full = textsOf(directoryPdf(rows, true, "\u20B9", env.clock));
  EXPECT_EQ(full[0], "Customer Directory \u2014 Full Detail");
  EXPECT_EQ(full[1], "1 customer  \u00B7  Generated: 15/01/2026 10:30");
  // The won sign and the Devanagari letter each become one question mark.
  EXPECT_EQ(full[2], "Asha ? ?");
  EXPECT_EQ(full[4], "Invoices: 1    Total Spent: Rs.100.00    Outstanding: Rs.40.00    Last visit: 10/01/2026 10:30");
  EXPECT_EQ(full.back(), "Rs.40.00");

  for (int i = 0; i < 60; ++i) customers.push_back(customer("c" + std::to_string(i), "C", std::to_string(i)));
  rows = customerDirectory(customers, sales);
  const auto basic = directoryPdf(rows, false, "\u20B9", env.clock);
  // Starts at 1 because a page operation stands for a break to the next page. On a single page the
  // 61st line would be at y 47 + 60 × 5 = 347 mm.
  int pages = 1;
  for (const auto& op : basic.at("ops").as_array()) pages += op.at("op") == "page";
  EXPECT_EQ(pages, 2) << "61 lines every 5 mm from y 47 fill more than one page";
  EXPECT_EQ(textsOf(basic)[1], "61 customers  \u00B7  Generated: 15/01/2026 10:30");
}

}  // namespace
}  // namespace qv::accounting
