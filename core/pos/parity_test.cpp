// The bill and checkout cases that the browser build must answer identically
// (tests/e2e/browser/pos_parity.test.mjs runs the same file through the facade).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/platform/json_text.h"
#include "core/platform/test_services.h"
#include "core/pos/checkout.h"
#include "core/pos/pos_json.h"

namespace qv::pos {
namespace {

namespace json = boost::json;
using platform::toJsonText;

// Read anew by each test. If the file cannot be opened, the text is empty and parse throws, which
// fails the test.
json::object fixture() {
  std::ifstream in(QV_TEST_FIXTURES "/pos/parity.json");
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str()).as_object();
}

TEST(Parity, Bills) {
  const json::object cases = fixture();
  for (const auto& c : cases.at("bills").as_array()) {
    SCOPED_TRACE(json::value_to<std::string>(c.at("name")));
    std::vector<SaleLine> lines;
    for (const auto& line : c.at("lines").as_array()) lines.push_back(saleLineFromJson(line));
    // A null tax means computeBill gets no settings at all, unlike an object, whose missing
    // members read as defaults.
    const std::optional<TaxSettings> tax =
        c.at("tax").is_null() ? std::nullopt : std::optional(taxSettingsFromJson(c.at("tax")));
    const BillTotals bill = computeBill(lines, tax ? &*tax : nullptr, c.at("discountValue").as_string(),
                                        c.at("discountMode").as_string());
    // As json values an integer 5 and a double 5.0 would be unequal; here both sides are compared
    // as text.
    EXPECT_EQ(toJsonText(toJson(bill)), toJsonText(c.at("expected")));
  }
  for (const auto& row : cases.at("words").as_array()) {
    const auto& r = row.as_array();
    EXPECT_EQ(amountInWords(numberOf(&r[0]).value(), r[1].as_string()), r[2].as_string());
  }
}

TEST(Parity, Checkouts) {
  const json::object cases = fixture();
  for (const auto& value : cases.at("checkouts").as_array()) {
    const json::object& c = value.as_object();
    SCOPED_TRACE(json::value_to<std::string>(c.at("name")));
    // Fresh services and stores for each case, so no stock, counter or sale carries over. The shop
    // and the accounts share one record store.
    platform::TestServices env;
    storage::RecordStore records(env.services());
    PosStore store(records);
    accounting::AccountingStore book(records);
    Checkout checkout(store, book);
    // The starting records must be in place before the sale; a failed write ends the whole test,
    // later cases included.
    for (const auto& record : c.at("records").as_object()) {
      ASSERT_TRUE(records.writeJson(record.key(), record.value()));
    }
    const json::object out = toJson(checkout.completeSale(cartFromJson(c.at("cart"))));
    const json::object& expected = c.at("expected").as_object();
    EXPECT_EQ(out.at("event"), expected.at("event"));
    // Message, sale and stock are compared only where the case gives them, and of a sale only the
    // members it lists.
    if (const auto* message = expected.if_contains("message")) EXPECT_EQ(out.at("message"), *message);
    if (const auto* sale = expected.if_contains("sale")) {
      for (const auto& field : sale->as_object()) {
        EXPECT_EQ(toJsonText(out.at("sale").at(field.key())), toJsonText(field.value())) << field.key();
      }
    }
    if (const auto* stock = expected.if_contains("stock")) {
      // Stock is read back from the store after the sale, not taken from the checkout's answer.
      for (const auto& product : store.getProducts()) {
        if (const auto* quantity = stock->as_object().if_contains(product.id)) {
          EXPECT_EQ(product.current_qty, numberOf(quantity));
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv::pos
