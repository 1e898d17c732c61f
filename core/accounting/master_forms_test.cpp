/*
 * Drives the editors' saves, and the store's deletions, against a seeded book and compares both
 * the messages and what is stored afterwards. Storage trouble is produced through the fixture's
 * local storage, which is either filled up or told to fail a write. After a refused save the
 * groups and ledgers must read exactly as before. The expected counts build on the 12 ledgers and
 * 18 groups of the seed.
 */
#include "core/accounting/master_forms.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"

namespace qv::accounting {
namespace {

namespace json = boost::json;
using testing::Book;

TEST(LedgerForm, OpeningIsStoredAsItsAbsoluteValue) {
  // Null is neither a number nor text, "abc" does not parse and "1e400" overflows to infinity; all
  // three end as 0.
  const std::vector<std::pair<json::value, double>> cases{
      {-250, 250}, {"-250", 250}, {"12.5", 12.5}, {"", 0}, {"abc", 0}, {"1e400", 0}, {nullptr, 0},
  };
  for (const auto& [entered, stored] : cases) {
    EXPECT_DOUBLE_EQ(openingAmount(entered), stored) << json::serialize(entered);
  }
  Book book;
  book.store.seedDefaultsIfNeeded();
  // The amount loses its sign but the side stays credit, since the two are separate members of the
  // form.
  LedgerForm form = ledgerFormFromJson(json::parse(
      R"({"name":"  Acme  ","group_id":"grp-creditors","opening_balance":-250,"opening_type":"credit","party_phone":"98450"})"));
  ASSERT_TRUE(saveLedgerForm(book.store, "", form).ok);
  // Taking the last element relies on a new ledger being appended, and the second use below on an
  // edit keeping its place in the list.
  const Ledger acme = book.store.getLedgers().back();
  EXPECT_EQ(acme.name, "Acme");
  EXPECT_EQ(acme.opening_balance, 250);
  EXPECT_EQ(acme.opening_type, "credit");
  EXPECT_EQ(acme.party_phone, "98450");

  // The same form now goes over the stored ledger, with the opening given as text instead of a
  // number.
  form.opening_balance = "-75";
  form.name = "Acme Traders";
  ASSERT_TRUE(saveLedgerForm(book.store, acme.id, form).ok);
  const Ledger edited = book.store.getLedgers().back();
  EXPECT_EQ(edited.opening_balance, 75);
  // The patch leaves out created_at and is_default, so an edit must not touch either.
  EXPECT_EQ(edited.created_at, acme.created_at);
  EXPECT_FALSE(edited.is_default);
}

// The first form breaks both ledger rules but reports only the name, because the name is checked
// before the group.
TEST(MasterForms, ValidationMessagesInOrder) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  struct Case {
    const char* form;
    const char* reason;
  } ledgerCases[] = {
      {R"({"name":"  ","group_id":""})", "Name is required."},
      {R"({"name":"X","group_id":""})", "Pick a group."},
  };
  for (const auto& c : ledgerCases) {
    EXPECT_EQ(saveLedgerForm(book.store, "", ledgerFormFromJson(json::parse(c.form))).reason, c.reason);
  }
  EXPECT_EQ(saveGroupForm(book.store, "", groupFormFromJson(json::parse(R"({"name":" "})"))).reason,
            "Name is required.");
  // Refused forms must create nothing, so the counts are still those of the seed.
  EXPECT_EQ(book.store.getLedgers().size(), 12u);
  EXPECT_EQ(book.store.getGroups().size(), 18u);

  // A parent under the group itself is refused and nothing moves.
  const Result refused = saveGroupForm(
      book.store, "grp-current-assets",
      groupFormFromJson(json::parse(R"({"name":"Current Assets","parent_id":"grp-cash","nature":"asset"})")));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason, "A group cannot be placed under itself or one of its sub-groups.");
  // The group is read by position, so this check depends on the order of the seeded groups.
  EXPECT_FALSE(book.store.getGroups()[7].parent_id.has_value());
}

// Each of the four saves runs under both kinds of trouble, and each run gets its own book so that
// no failure carries over to the next. The message must be the same whether the storage is full or
// the write fails.
TEST(MasterForms, AWriteStorageRefusesIsReportedAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<Result(AccountingStore&)> save;
    const char* reason;
  } cases[] = {
      {"new group",
       [](AccountingStore& s) {
         return saveGroupForm(s, "", groupFormFromJson(json::parse(R"({"name":"Branch","nature":"asset"})")));
       },
       "Could not save: storage is full or unavailable. Nothing was changed."},
      {"edited group",
       [](AccountingStore& s) {
         return saveGroupForm(s, "grp-cash", groupFormFromJson(json::parse(R"({"name":"Cash drawer at the front counter","parent_id":"grp-current-assets"})")));
       },
       "Could not save: storage is full or unavailable. Nothing was changed."},
      {"new ledger",
       [](AccountingStore& s) {
         return saveLedgerForm(s, "", ledgerFormFromJson(json::parse(R"({"name":"Acme","group_id":"grp-cash"})")));
       },
       "Could not save: storage is full or unavailable. Nothing was changed."},
      {"edited ledger",
       [](AccountingStore& s) {
         return saveLedgerForm(s, "led-cash", ledgerFormFromJson(json::parse(R"({"name":"Cash drawer at the front counter","group_id":"grp-cash","opening_balance":5})")));
       },
       "Could not save: storage is full or unavailable. Nothing was changed."},
  };
  for (const bool full : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (full ? " (storage full)" : " (write fails)"));
      Book book;
      ASSERT_TRUE(book.store.seedDefaultsIfNeeded());
      // Comparing the serialized lists catches a changed member, a lost record and a changed order
      // alike.
      const auto groups = json::serialize(toJsonArray(book.store.getGroups()));
      const auto ledgers = json::serialize(toJsonArray(book.store.getLedgers()));
      // The trouble starts only after the seeding and the two snapshots, so it meets the save
      // under test and not the preparation.
      if (full) book.env.local.fillUp();
      else book.env.local.failWrite(1);
      const Result result = c.save(book.store);
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.reason, c.reason);
      EXPECT_EQ(json::serialize(toJsonArray(book.store.getGroups())), groups);
      EXPECT_EQ(json::serialize(toJsonArray(book.store.getLedgers())), ledgers);
    }
  }
}

// Deletions are refused for two reasons here, a rule of the books and a failed write, and the test
// walks through both in an order where each step prepares the next.
TEST(MasterForms, ADeletionStorageRefusesIsReported) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  Group fields;
  fields.name = "Branch";
  Group branch;
  ASSERT_TRUE(book.store.createGroup(fields, &branch).ok);
  Ledger account;
  account.name = "Petty";
  account.group_id = branch.id;
  Ledger petty;
  ASSERT_TRUE(book.store.createLedger(account, &petty).ok);

  // The group still holds Petty, so this is refused by the rule, with its own message and not the
  // storage one.
  EXPECT_EQ(book.store.deleteGroup(branch.id).reason,
            "Group has ledgers — reassign or delete them first.");
  // One write is set to fail: the first deletion is refused, and the same call goes through below.
  book.env.local.failWrite(1);
  EXPECT_EQ(book.store.deleteLedger(petty.id).reason,
            "Could not delete: storage is full or unavailable. Nothing was changed.");
  // The 12 seeded ledgers plus Petty, which the failed deletion has to leave in place.
  EXPECT_EQ(book.store.getLedgers().size(), 13u);
  // Petty has to be gone before the group's deletion can get past the ledger rule and reach the
  // storage failure.
  ASSERT_TRUE(book.store.deleteLedger(petty.id).ok);
  // A quota error must read the same to the user as the plain failed write above.
  book.env.local.failWrite(1, platform::SetStatus::QuotaExceeded, "QuotaExceededError");
  EXPECT_EQ(book.store.deleteGroup(branch.id).reason,
            "Could not delete: storage is full or unavailable. Nothing was changed.");
  // The 18 seeded groups plus Branch, still there after the refusal.
  EXPECT_EQ(book.store.getGroups().size(), 19u);
}

}  // namespace
}  // namespace qv::accounting
