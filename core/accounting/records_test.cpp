/*
 * Checks how vouchers, groups and settings pass between C++ values and JSON. Records go both ways,
 * so a test can compare what is written with what went in, while stored settings are laid over the
 * defaults member by member. The inputs are built in memory.
 */
#include "core/accounting/records.h"

#include <gtest/gtest.h>

namespace qv::accounting {
namespace {

namespace json = boost::json;

TEST(AccountingRecords, UnknownFieldsSurviveAReadAndWrite) {
  const auto stored = json::parse(R"({"id":"v1","type":"sales","number":"SAL-1","date":"2026-01-15",
    "narration":"n","entries":[{"ledger_id":"led-cash","amount":10.5,"type":"debit","memo":"x"}],
    "source":"pos","source_ref":"t1","created_at":"c","future_field":[1,2]})");
  const Voucher voucher = voucherFromJson(stored);
  EXPECT_EQ(voucher.entries.at(0).amount, 10.5);
  EXPECT_FALSE(voucher.party_ledger_id.has_value());
  const json::object written = toJson(voucher);
  EXPECT_EQ(written.at("future_field"), json::parse("[1,2]"));
  EXPECT_EQ(written.at("entries").at(0).at("memo"), "x");
  EXPECT_FALSE(written.contains("party_ledger_id"));
  // Boost.JSON compares objects without regard to member order, so this catches a lost, added or
  // changed member but not a reordering.
  EXPECT_EQ(json::value(written), stored);
}

TEST(AccountingRecords, GroupParentIsNullAtTheTop) {
  Group group;
  group.id = "g";
  EXPECT_TRUE(toJson(group).at("parent_id").is_null());
  EXPECT_FALSE(groupFromJson(toJson(group)).parent_id.has_value());
  group.parent_id = "p";
  EXPECT_EQ(groupFromJson(toJson(group)).parent_id, "p");
}

TEST(AccountingSettingsMerge, StoredFieldsOverlayTheDefaults) {
  struct Case {
    const char* stored;
    int64_t contra, sales;
    int fyMonth;
  } cases[] = {
      {"null", 0, 0, 4},
      {"\"not an object\"", 0, 0, 4},
      {R"({"last_serials":{"sales":7}})", 0, 7, 4},
      {R"({"fy_start_month":1,"last_serials":{"contra":3,"sales":"x"}})", 3, 0, 1},
  };
  // Every row must give all eight serials. In the last one "sales" holds text and reads as 0,
  // while "contra" beside it still reads as 3: a mistyped member falls back alone.
  for (const auto& c : cases) {
    const AccountingSettings settings = settingsFromJson(json::parse(c.stored));
    EXPECT_EQ(settings.last_serials.get("contra"), c.contra) << c.stored;
    EXPECT_EQ(settings.last_serials.get("sales"), c.sales) << c.stored;
    EXPECT_EQ(settings.fy_start_month, c.fyMonth) << c.stored;
    EXPECT_EQ(settings.last_serials.entries().size(), 8u) << c.stored;
  }
  const auto defaults = toJson(defaultAccountingSettings());
  // Comparing the serialized text also pins the member order, which comparing values would not.
  EXPECT_EQ(json::serialize(defaults),
            R"({"fy_start_month":4,"fy_start_day":1,"last_serials":{"sales":0,"purchase":0,)"
            R"("receipt":0,"payment":0,"journal":0,"contra":0,"sales_return":0,)"
            R"("customer_return":0}})");
}

}  // namespace
}  // namespace qv::accounting
