/*
 * Exercises the accounting store from seeding the chart of accounts through ledgers, groups,
 * voucher numbering and settings to damaged and full storage. Each test builds its own Book, a
 * fixture that joins the store to its record layer and to an environment with a clock, local
 * storage, a notifier and a log. Changes go in through the store, or as raw values where damaged
 * or partial data is wanted, and are read back through the getters. The clock starts at 05:00 UTC
 * on 2026-01-15, which is 10:30 local time, and the exact timestamps and voucher numbers expected
 * here rest on that.
 */
#include "core/accounting/store.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"

namespace qv::accounting {
namespace {

namespace json = boost::json;
using testing::Book;
using testing::credit;
using testing::debit;

// Ids keep the order of the records, so comparing the result checks the order of a list as well as
// its members.
std::vector<std::string> idsOf(const auto& records) {
  std::vector<std::string> ids;
  for (const auto& record : records) ids.push_back(record.id);
  return ids;
}

TEST(Seeding, AnEmptyBookGetsTheDefaultChartOnceAndOnlyOnce) {
  Book book;
  EXPECT_TRUE(book.store.seedDefaultsIfNeeded());
  const auto groups = book.store.getGroups();
  const auto ledgers = book.store.getLedgers();
  ASSERT_EQ(groups.size(), 18u);
  ASSERT_EQ(ledgers.size(), 12u);
  EXPECT_EQ(groups.front().created_at, "2026-01-15T05:00:00.000Z");
  EXPECT_EQ(ledgers.back().created_at, groups.front().created_at);

  // The notifier's count serves as the measure of writes: taken after the first seeding, it must
  // be the same after the second. Moving the clock by a minute exposes a rewrite as well, since
  // ledgers written again would carry 05:01 instead of 05:00.
  const int writes = book.env.notifier.count;
  book.env.clock.advance(60'000);
  EXPECT_TRUE(book.store.seedDefaultsIfNeeded());
  EXPECT_EQ(book.env.notifier.count, writes) << "a seeded book is not written again";
  EXPECT_EQ(book.store.getLedgers().front().created_at, "2026-01-15T05:00:00.000Z");
  // Settings are never seeded.
  EXPECT_FALSE(book.records.readRecord(ACC_SETTINGS_KEY).has_value());
}

TEST(Seeding, OnlyAbsentDefaultLedgersAreAppendedAndEditedOnesStay) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  auto ledgers = book.store.getLedgers();
  ledgers[0].name = "Till";                     // led-cash renamed
  ledgers.erase(ledgers.begin() + 2);           // led-sales gone
  // The erase above moved everything behind led-sales one place down, so offset 5 reaches the
  // ledger that stood at index 6. Swapping the two erases without changing the offsets would
  // remove a different ledger.
  ledgers.erase(ledgers.begin() + 5);           // led-purchase gone (index shifted)
  Ledger own;
  own.id = "mine";
  own.group_id = "grp-cash";
  ledgers.push_back(own);
  ASSERT_TRUE(book.store.saveLedgers(ledgers));
  auto groups = book.store.getGroups();
  groups.erase(groups.begin());  // a default group missing among others
  ASSERT_TRUE(book.store.saveGroups(groups));

  book.store.seedDefaultsIfNeeded();
  const auto seeded = book.store.getLedgers();
  // 12 defaults less 2, plus the user's own, make 11 saved ledgers, and seeding appends the 2
  // absent ones to give 13. The saved ones keep places 0 to 10, so the returning defaults follow
  // at 11 and 12. The renamed led-cash is not added a second time, because its id is still there.
  ASSERT_EQ(seeded.size(), 13u);
  EXPECT_EQ(seeded[0].name, "Till");
  EXPECT_EQ(seeded[10].id, "mine");
  EXPECT_EQ(seeded[11].id, "led-sales");
  EXPECT_EQ(seeded[12].id, "led-purchase");
  EXPECT_EQ(book.store.getGroups().size(), 17u) << "missing default groups are not re-added";
}

TEST(Reset, RebuildsTheChartAndKeepsVouchersAndSettings) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  Group fields;
  fields.name = "Branch";
  fields.nature = "asset";
  const Group branch = book.store.addGroup(fields);
  Ledger account;
  account.name = "Petty";
  account.group_id = branch.id;
  const Ledger petty = book.store.addLedger(account);
  book.store.updateLedger("led-cash", json::object{{"opening_balance", 500}});
  // One entry uses a ledger that the reset will drop, the other a ledger that it will rebuild, so
  // the test shows that a reset neither refuses nor rewrites vouchers in use.
  book.voucher("journal", {debit(petty.id, 10), credit("led-cash", 10)});

  book.env.clock.advance(1000);
  EXPECT_TRUE(book.store.resetChartOfAccounts());
  EXPECT_EQ(book.store.getGroups().size(), 18u);
  const auto ledgers = book.store.getLedgers();
  ASSERT_EQ(ledgers.size(), 12u);
  EXPECT_EQ(ledgers[0].opening_balance, 0);
  // The clock moved by 1000 ms before the reset, so the later timestamp proves that led-cash was
  // built anew and did not merely have its opening balance of 500 cleared.
  EXPECT_EQ(ledgers[0].created_at, "2026-01-15T05:00:01.000Z");
  const auto vouchers = book.store.getVouchers();
  ASSERT_EQ(vouchers.size(), 1u);
  // An entry can outlive its ledger: this id no longer exists in the chart, so a lookup by
  // ledger_id may find nothing after a reset.
  EXPECT_EQ(vouchers[0].entries[0].ledger_id, petty.id);
  // The kept serial means that the next journal voucher gets 0002 and does not repeat the number
  // of the voucher that survived.
  EXPECT_EQ(book.store.getAccountingSettings().last_serials.get("journal"), 1);
}

TEST(Deletion, AUsedLedgerCanGoOnceItsVoucherIsGone) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  Ledger fields;
  fields.name = "Supplier";
  fields.group_id = "grp-creditors";
  const Ledger supplier = book.store.addLedger(fields);
  const Voucher voucher = book.voucher("payment", {debit(supplier.id, 5), credit("led-cash", 5)});

  // The same deletion is tried before and after the voucher is removed, since the answer depends
  // on the vouchers stored at the time of the call. Reasons are compared word for word, so a
  // change of wording must be made here too.
  const Result refused = book.store.deleteLedger(supplier.id);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason, "Ledger has voucher entries — delete those vouchers first.");
  book.store.deleteVoucher(voucher.id);
  EXPECT_TRUE(book.store.deleteLedger(supplier.id).ok);
  EXPECT_EQ(book.store.getLedgers().size(), 12u);
  EXPECT_EQ(book.store.deleteGroup("grp-cash").reason, "Cannot delete a default group.");
}

// The book is not seeded, so the two added groups are alone in the list and sit at index 0 and 1
// in the order they were added.
TEST(Groups, UpdatesMergeFieldsAndRefuseALoopInTheTree) {
  Book book;
  Group fields;
  fields.name = "Outer";
  fields.nature = "asset";
  const Group outer = book.store.addGroup(fields);
  fields.name = "Inner";
  fields.parent_id = outer.id;
  const Group inner = book.store.addGroup(fields);
  EXPECT_FALSE(inner.is_default);
  // A UUID in its usual hyphenated text form has 36 characters, unlike the short grp- ids of the
  // default chart.
  EXPECT_EQ(inner.id.size(), 36u);

  // Inner already hangs under outer, so making inner the parent of outer would close a ring. The
  // refused update must leave outer at the top level, because a walk up the parents ends only
  // where a parent is absent.
  const Result loop = book.store.updateGroup(outer.id, json::object{{"parent_id", inner.id}});
  EXPECT_FALSE(loop.ok);
  EXPECT_EQ(book.store.getGroups()[0].parent_id, std::nullopt);

  // A patch changes just the keys it names, so parent and creation time survive. A key that is not
  // a field of Group, here colour, is kept in extra instead of being dropped.
  EXPECT_TRUE(book.store.updateGroup(inner.id, json::object{{"name", "Renamed"},
                                                            {"colour", "teal"}})
                  .ok);
  const Group stored = book.store.getGroups()[1];
  EXPECT_EQ(stored.name, "Renamed");
  EXPECT_EQ(stored.parent_id, outer.id);
  EXPECT_EQ(stored.created_at, inner.created_at);
  EXPECT_EQ(stored.extra.at("colour"), "teal");
  EXPECT_FALSE(book.store.updateGroup("missing", json::object{{"name", "x"}}).ok);
}

TEST(VoucherNumbering, EachTypeHasItsOwnPrefixAndRunningSerial) {
  Book book;  // 10:30 local on 2026-01-15
  struct Case {
    const char* type;
    const char* expected;
  } cases[] = {
      {"sales", "SAL-20260115-0001"},           {"sales", "SAL-20260115-0002"},
      {"purchase", "PUR-20260115-0001"},        {"receipt", "RCT-20260115-0001"},
      {"payment", "PMT-20260115-0001"},         {"sales_return", "SRT-20260115-0001"},
      {"customer_return", "CRT-20260115-0001"}, {"journal", "JRN-20260115-0001"},
      {"contra", "CTR-20260115-0001"},          {"sales", "SAL-20260115-0003"},
  };
  // The cases run in order against one book: the last sales number is 0003 although seven other
  // types were issued since 0002.
  for (const auto& c : cases) EXPECT_EQ(book.store.generateVoucherNumber(c.type), c.expected);
}

TEST(VoucherNumbering, SerialsPadToFourDigitsAndNeverShrink) {
  Book book;
  struct Case {
    int64_t last;
    const char* expected;
  } cases[] = {{4, "JRN-20260115-0005"}, {9998, "JRN-20260115-9999"},
               {9999, "JRN-20260115-10000"}, {123455, "JRN-20260115-123456"}};
  for (const auto& c : cases) {
    // The saved value is the last serial used, so 9998 leads to 9999 and 9999 to 10000: four
    // digits are a minimum width, not a limit. The peek has to come before the generate, which
    // moves the counter on.
    book.store.saveAccountingSettings(
        json::object{{"last_serials", json::object{{"journal", c.last}}}});
    EXPECT_EQ(book.store.peekNextVoucherNumber("journal"), c.expected);
    EXPECT_EQ(book.store.generateVoucherNumber("journal"), c.expected);
  }
}

TEST(VoucherNumbering, TheDateStampIsTheLocalDayOfIssue) {
  Book book;
  // Times are given in UTC. 18:29 plus 5:30 is 23:59 on 31 March, and two minutes later it is
  // 00:01 on 1 April, while the UTC date is the same for both. The serial goes on from 0001 to
  // 0002, so a new day changes the stamp but does not restart the count.
  book.at(2026, 3, 31, 18, 29);  // 23:59 in UTC+05:30
  EXPECT_EQ(book.store.generateVoucherNumber("receipt"), "RCT-20260331-0001");
  book.at(2026, 3, 31, 18, 31);  // 00:01 the next local day
  EXPECT_EQ(book.store.generateVoucherNumber("receipt"), "RCT-20260401-0002");
}

TEST(VoucherNumbering, PeekConsumesNothingAndMatchesTheNextAdd) {
  Book book;
  const std::string first = book.store.peekNextVoucherNumber("sales");
  EXPECT_EQ(book.store.peekNextVoucherNumber("sales"), first);
  const Voucher added = book.voucher("sales", {debit("led-cash", 1), credit("led-sales", 1)});
  EXPECT_EQ(added.number, first);
  EXPECT_EQ(book.store.peekNextVoucherNumber("sales"), "SAL-20260115-0002");
}

TEST(VoucherNumbering, AStoredCounterSetWithoutATypeCountsThatTypeFromOne) {
  Book book;
  // Written as a raw record so that last_serials holds sales alone. A type without a counter reads
  // as 0 and starts at 0001, while sales goes on from 9 to 0010.
  ASSERT_TRUE(book.records.writeRecord(
      ACC_SETTINGS_KEY, R"({"fy_start_month":4,"last_serials":{"sales":9}})"));
  EXPECT_EQ(book.store.generateVoucherNumber("contra"), "CTR-20260115-0001");
  EXPECT_EQ(book.store.generateVoucherNumber("sales"), "SAL-20260115-0010");
}

TEST(AddVoucher, ASuppliedNumberIsTrimmedAndTheSerialStillAdvances) {
  Book book;
  struct Case {
    const char* supplied;
    const char* stored;
    int64_t serialAfter;
  } cases[] = {
      {"", "PMT-20260115-0001", 1},
      {"   ", "PMT-20260115-0002", 2},
      {"  CHQ-17 ", "CHQ-17", 3},
      {"PMT-20260115-0004", "PMT-20260115-0004", 4},
  };
  // Each voucher spends one serial even when its number is supplied: CHQ-17 is stored as given,
  // yet the counter goes from 2 to 3. The fourth case supplies the very number that the counter
  // would have produced. Text of blanks alone counts as no number.
  for (const auto& c : cases) {
    const Voucher added =
        book.voucher("payment", {debit("led-purchase", 2), credit("led-cash", 2)}, c.supplied);
    EXPECT_EQ(added.number, c.stored) << '"' << c.supplied << '"';
    EXPECT_EQ(book.store.getAccountingSettings().last_serials.get("payment"), c.serialAfter);
  }
  const auto vouchers = book.store.getVouchers();
  ASSERT_EQ(vouchers.size(), 4u);
  EXPECT_EQ(vouchers.front().number, "PMT-20260115-0004") << "newest first";
  EXPECT_EQ(vouchers.front().created_at, "2026-01-15T05:00:00.000Z");
  EXPECT_EQ(vouchers.front().source, "manual");
}

TEST(DeleteVouchersBySource, MatchesSourceAndReferenceExactly) {
  Book book;
  auto add = [&](std::string source, std::optional<std::string> ref) {
    Voucher fields;
    fields.type = "journal";
    fields.source = std::move(source);
    fields.source_ref = std::move(ref);
    return book.store.addVoucher(fields).id;
  };
  // This id is not kept, because it belongs to the one voucher that must go. The others each miss
  // the match in one way: a longer reference that starts with t1, another source, another
  // reference, or none at all.
  add("pos", "t1");
  const auto cogs = add("pos", "t1:cogs");
  const auto manual = add("manual", "t1");
  const auto other = add("pos", "t2");
  const auto plain = add("pos", std::nullopt);

  EXPECT_TRUE(book.store.deleteVouchersBySource("pos", "t1"));
  // The list runs newest first, so the survivors come back in the reverse of the order they were
  // added.
  EXPECT_EQ(idsOf(book.store.getVouchers()),
            (std::vector<std::string>{plain, other, manual, cogs}));
}

TEST(AccountingSettingsStore, SaveOverlaysThePatchAndCountersGoWhole) {
  Book book;
  EXPECT_EQ(book.store.getAccountingSettings().fy_start_month, 4);
  // Both counters stand at 1 before the patch, which lets the later reads tell a merge from a
  // replacement: a merge would leave journal at 1, a replacement leaves it absent and read as 0.
  book.store.generateVoucherNumber("sales");
  book.store.generateVoucherNumber("journal");
  const AccountingSettings saved = book.store.saveAccountingSettings(
      json::object{{"current_fy_start", "2026-04-01"},
                   {"last_serials", json::object{{"sales", 5}}}});
  EXPECT_EQ(saved.current_fy_start, "2026-04-01");
  const AccountingSettings read = book.store.getAccountingSettings();
  EXPECT_EQ(read.current_fy_start, "2026-04-01");
  EXPECT_EQ(read.last_serials.get("sales"), 5);
  EXPECT_EQ(read.last_serials.get("journal"), 0) << "a patch's counters replace them all";
}

TEST(Reading, UnreadableOrNonJsonValuesReadAsEmpty) {
  Book book;
  // The first value goes straight into local storage, past the record layer; the next two are
  // proper records whose contents do not parse as JSON. Both kinds of damage have to end in an
  // empty result.
  book.env.local.setItem(ACC_GROUPS_KEY, "hello");  // neither encrypted nor JSON
  ASSERT_TRUE(book.records.writeRecord(ACC_LEDGERS_KEY, "not json"));
  ASSERT_TRUE(book.records.writeRecord(ACC_SETTINGS_KEY, "{broken"));
  EXPECT_TRUE(book.store.getGroups().empty());
  EXPECT_TRUE(book.store.getLedgers().empty());
  EXPECT_EQ(book.store.getAccountingSettings().last_serials.get("sales"), 0);
  EXPECT_EQ(book.env.local.getItem(ACC_GROUPS_KEY), "hello") << "left in place";
}

TEST(StorageFull, AnAddedVoucherIsReturnedAsIfStoredAndTheDropIsLogged) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  // Taken after seeding and before storage is filled, so the count stays equal only if the dropped
  // voucher write notifies nobody.
  const int mirrorSaves = book.env.notifier.count;
  book.env.local.fillUp();
  Voucher fields;
  fields.type = "journal";
  fields.entries = {debit("led-cash", 1), credit("led-capital", 1)};
  // The returned voucher is complete and numbered even though its write was dropped, so the return
  // value is no proof of storage. saveVoucherForm therefore looks at the result of its batch
  // instead.
  const Voucher added = book.store.addVoucher(fields);
  EXPECT_EQ(added.number, "JRN-20260115-0001");
  EXPECT_TRUE(book.store.getVouchers().empty());
  EXPECT_TRUE(book.env.log.contains("[accounting-storage] localStorage quota exceeded writing"));
  EXPECT_EQ(book.env.notifier.count, mirrorSaves);
}

}  // namespace
}  // namespace qv::accounting
