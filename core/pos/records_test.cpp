/*
 * Checks that stored JSON turns into typed records and back without losing or inventing data. Each
 * test parses a literal, or takes a built-in default, and compares fields or the exact serialised
 * text, so no store or shared state is involved. Together they fix how forgiving the readers are:
 * unknown members survive, while wrong types fall back to defaults.
 */
#include "core/pos/records.h"

#include <gtest/gtest.h>

#include "core/platform/json_text.h"

namespace qv::pos {
namespace {

using boost::json::parse;
using qv::platform::toJsonText;

TEST(Records, UnknownMembersAreCarriedAlongInStoredOrder) {
  const auto stored = parse(
      R"({"id":"t1","zeta":1,"items":[{"id":"p1","price":80,"quantity":2,"kind":"product","colour":"red"}],)"
      R"("total":176.4,"customer":{"name":"Ravi","phone":"","address":"","note":"x"},"alpha":[1]})");
  const PosTransaction t = transactionFromJson(stored);
  EXPECT_EQ(t.items.at(0).price, 80);
  EXPECT_EQ(t.total, 176.4);
  const auto back = toJson(t);
  EXPECT_EQ(toJsonText(back.at("zeta")), "1");
  EXPECT_EQ(toJsonText(back.at("alpha")), "[1]");
  EXPECT_EQ(back.at("items").at(0).at("colour"), "red");
  EXPECT_EQ(back.at("customer").at("note"), "x");
  // Optional members that were absent stay absent.
  EXPECT_FALSE(back.contains("discount_amount"));
  EXPECT_FALSE(back.contains("edited_at"));
  EXPECT_FALSE(back.at("items").at(0).as_object().contains("cost_at_sale"));
}

TEST(Records, WrongTypesReadAsDefaults) {
  // No conversion is attempted: the string "12" reads as price 0, not 12, and the number 7 reads
  // as an empty name.
  const Product p = productFromJson(parse(R"({"name":7,"price":"12","track_stock":"yes"})"));
  EXPECT_EQ(p.name, "");
  EXPECT_EQ(p.price, 0);
  EXPECT_FALSE(p.tracksStock());
  // A root that is not an object still yields a default record, so one bad entry does not throw.
  EXPECT_EQ(productFromJson(parse("[1,2]")).id, "");
}

TEST(Records, ShowFlagsAreTrueUnlessExactlyFalse) {
  // Null and 0 are not the boolean false, so both leave their flag on.
  const AppSettings s = appSettingsFromJson(
      parse(R"({"show_products":null,"show_services":false,"show_customer_details":0})"));
  EXPECT_TRUE(s.show_products);
  EXPECT_FALSE(s.show_services);
  EXPECT_TRUE(s.show_customer_details);
  EXPECT_TRUE(receiptConfigFromJson(parse(R"({"show_logo":"no"})")).show_logo);
}

TEST(Records, DefaultsReadBackAsTheDefaults) {
  const auto app = defaultAppSettingsJson("2025-03-05T10:00:00.000Z");
  // Comparing text instead of values also fixes the member order.
  EXPECT_EQ(toJsonText(app),
            R"({"id":"local","currency":"INR","currency_symbol":"₹","header_title":"Quovane",)"
            R"("logo_url":null,"auto_backup_enabled":false,"auto_backup_interval_minutes":1,)"
            R"("backup_path":"","show_products":true,"show_services":true,)"
            R"("show_customer_details":true,"created_at":"2025-03-05T10:00:00.000Z",)"
            R"("updated_at":"2025-03-05T10:00:00.000Z"})");
  EXPECT_EQ(toJsonText(defaultInvoiceConfigJson()),
            R"({"template":"{YYYY}{MM}{DD}-INV-{SEQ:4}","scope":"daily","allow_manual":false})");
  EXPECT_EQ(toJsonText(defaultTaxSettingsJson()),
            R"({"enabled":false,"rate":18,"label":"GST","inclusive":false})");
}

}  // namespace
}  // namespace qv::pos
