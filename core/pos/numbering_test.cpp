/*
 * Checks invoice and booking numbers at two levels. The plain tests call the formatting and
 * counter-reading functions directly with fixed input. The fixture tests move a test clock, take
 * numbers through PosStore and read the counter records back, so they pin the numbers given out as
 * well as the keys and text stored. Each fixture test gets its own services, so no counter carries
 * over from another test.
 */
#include "core/pos/numbering.h"

#include <gtest/gtest.h>

#include "core/platform/calendar.h"
#include "core/platform/test_services.h"
#include "core/pos/store.h"

namespace qv::pos {
namespace {

platform::LocalDateTime march5() {
  platform::LocalDateTime d;
  d.year = 2025;
  d.month = 3;
  d.day = 5;
  return d;
}

TEST(Numbering, TemplateExpansion) {
  // A width only fills: 123 under {SEQ:2} stays 123, and {SEQ:0} gives a bare 7 where {SEQ} gives
  // 0007. Malformed or lower-case tokens stay as typed, and a huge width stops at 64 characters.
  const struct {
    const char* templateText;
    int64_t serial;
    std::string expected;
  } cases[] = {
      {"{YYYY}{MM}{DD}-INV-{SEQ:4}", 1, "20250305-INV-0001"},
      {"INV/{YY}-{MM}/{SEQ:3}", 5678, "INV/25-03/5678"},
      {"{SEQ:2}", 123, "123"},
      {"{SEQ:0}", 7, "7"},
      {"{SEQ}", 7, "0007"},
      {"{YYYY}{YY}", 1, "202525"},
      {"{seq}-{Seq:4}-{SEQ:x}-{SEQ:}-{yyyy}", 3, "{seq}-{Seq:4}-{SEQ:x}-{SEQ:}-{yyyy}"},
      {"{SEQ}{SEQ:6}/{DD}{DD}", 42, "0042000042/0505"},
      {"{{SEQ}}", 9, "{0009}"},
      {"FIXED", 12, "FIXED"},
      {"{SEQ:99999999999}", 1, std::string(63, '0') + "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatInvoiceNumber(c.templateText, c.serial, march5()), c.expected) << c.templateText;
  }
  EXPECT_EQ(formatBookingNumber(1, march5()), "BKG-20250305-0001");
  EXPECT_EQ(formatBookingNumber(12345, march5()), "BKG-20250305-12345");
}

TEST(Numbering, CounterText) {
  EXPECT_EQ(readCounter(std::nullopt), 0);
  EXPECT_EQ(readCounter("41"), 41);
  EXPECT_EQ(readCounter("12abc"), 12);
  EXPECT_EQ(readCounter("abc"), 0);
  EXPECT_EQ(readCounter(""), 0);
}

// Members are built in declaration order: records needs env, and store needs records.
struct NumberingStoreTest : ::testing::Test {
  platform::TestServices env;
  storage::RecordStore records{env.services()};
  PosStore store{records};

  void at(int year, int month, int day, int hour, int minute, int second) {
    env.clock.setOffsetMinutes(330);
    // The local time is first read as if it were UTC, then moved back by the offset: 10:00 at 330
    // minutes becomes 04:30 UTC.
    env.clock.set(platform::epochMillisOf(year, month, day, hour, minute, second) - 330 * 60'000);
  }
};

TEST_F(NumberingStoreTest, DailySerialsRestartEachLocalDay) {
  at(2025, 3, 5, 10, 0, 0);
  EXPECT_EQ(store.generateInvoiceNumber(), "20250305-INV-0001");
  EXPECT_EQ(store.generateInvoiceNumber(), "20250305-INV-0002");
  at(2025, 3, 5, 23, 59, 59);
  EXPECT_EQ(store.generateInvoiceNumber(), "20250305-INV-0003");
  at(2025, 3, 6, 0, 0, 1);  // after local midnight (still 5 March in UTC)
  EXPECT_EQ(store.generateInvoiceNumber(), "20250306-INV-0001");
  // The record holds the last serial taken, not the next one.
  EXPECT_EQ(records.readRecord("qv_pos_serial_20250305"), "3");
  EXPECT_EQ(records.readRecord("qv_pos_serial_20250306"), "1");
}

TEST_F(NumberingStoreTest, ContinuousScopeAndSwitchingBack) {
  at(2025, 3, 5, 10, 0, 0);
  (void)store.generateInvoiceNumber();  // daily 1
  // Seeds the counter with the last serial used, so the next number is 5678; the change of day
  // below does not restart it.
  ASSERT_TRUE(records.writeRecord("qv_pos_serial_continuous", "5677"));
  store.saveInvoiceConfig(boost::json::parse(R"({"template":"INV/{YY}-{MM}/{SEQ:3}","scope":"continuous"})").as_object());
  EXPECT_EQ(store.generateInvoiceNumber(), "INV/25-03/5678");
  at(2025, 3, 7, 9, 0, 0);
  EXPECT_EQ(store.generateInvoiceNumber(), "INV/25-03/5679");
  store.saveInvoiceConfig(boost::json::parse(R"({"template":"{DD}-{SEQ}","scope":"daily"})").as_object());
  at(2025, 3, 5, 11, 0, 0);
  EXPECT_EQ(store.generateInvoiceNumber(), "05-0002");  // the day's counter resumes
}

TEST_F(NumberingStoreTest, PeekThenTakeGivesTheSameNumber) {
  at(2025, 3, 5, 10, 0, 0);
  const std::string peeked = store.peekNextInvoiceNumber();
  EXPECT_EQ(store.peekNextInvoiceNumber(), peeked);
  EXPECT_FALSE(records.readRecord("qv_pos_serial_20250305"));
  EXPECT_EQ(store.generateInvoiceNumber(), peeked);
  // An unsaved configuration is previewed against its own scope: the continuous counter is still
  // absent, so the serial is 1.
  InvoiceConfig other;
  other.template_ = "X-{SEQ:2}";
  other.scope = "continuous";
  EXPECT_EQ(store.peekNextInvoiceNumber(other), "X-01");
}

TEST_F(NumberingStoreTest, TemplateWithoutSerialStillAdvancesTheCounter) {
  at(2025, 3, 5, 10, 0, 0);
  store.saveInvoiceConfig(boost::json::parse(R"({"template":"SHOP"})").as_object());
  EXPECT_EQ(store.generateInvoiceNumber(), "SHOP");
  EXPECT_EQ(store.generateInvoiceNumber(), "SHOP");
  EXPECT_EQ(records.readRecord("qv_pos_serial_20250305"), "2");
}

// An invoice is taken first; a shared counter would make the first booking 0002.
TEST_F(NumberingStoreTest, BookingNumbersHaveTheirOwnDailyCounter) {
  at(2025, 3, 5, 10, 0, 0);
  (void)store.generateInvoiceNumber();
  EXPECT_EQ(store.generateBookingNumber(), "BKG-20250305-0001");
  EXPECT_EQ(store.generateBookingNumber(), "BKG-20250305-0002");
  at(2025, 3, 6, 0, 0, 1);
  EXPECT_EQ(store.generateBookingNumber(), "BKG-20250306-0001");
}

TEST_F(NumberingStoreTest, UnstorableCounterRepeatsTheNumber) {
  at(2025, 3, 5, 10, 0, 0);
  // With no room to store the counter, both calls find it absent and give serial 1.
  env.local.fillUp();
  EXPECT_EQ(store.generateInvoiceNumber(), "20250305-INV-0001");
  EXPECT_EQ(store.generateInvoiceNumber(), "20250305-INV-0001");
}

}  // namespace
}  // namespace qv::pos
