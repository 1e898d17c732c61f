/*
 * Checks how encrypted snapshots are taken, listed, restored and deleted, using test doubles for
 * the clock, the storage and the change notifier. The tests write records through the store, take
 * a snapshot or plant a hand-made one under a chosen time, change the records, and then restore.
 * Results are compared on two levels: the raw stored texts, which show what a failed restore left
 * behind, and the values read through the store, which could also come from its memory. One test
 * switches on versioned list rows, so that both ways of keeping the long lists are covered.
 */
#include "core/storage/snapshots.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <map>

#include "build_config.h"
#include "core/platform/calendar.h"
#include "core/platform/json_text.h"
#include "core/platform/test_services.h"
#include "core/storage/backup_documents.h"

namespace qv::storage {
namespace {
namespace json = boost::json;

// The member order matters: the store is built from env and the snapshots from the store, so each
// must be declared after what it refers to. Every test gets a new fixture, but the cases looped
// over inside one test share it and have to reset what they change.
struct SnapshotsTest : ::testing::Test {
  platform::TestServices env;
  RecordStore store{env.services()};
  InternalSnapshots snapshots{store};

  // Goes through the public listing, so the order is newest first and front() is the latest
  // snapshot. The private method of the same name in InternalSnapshots sorts the other way.
  std::vector<std::string> snapshotKeys() {
    std::vector<std::string> found;
    for (const auto& entry : snapshots.listSnapshots()) found.push_back(entry.key);
    return found;
  }
  // Stores `document` as a snapshot under qv_backup_<millis>, encrypted as the program does.
  std::string putSnapshot(int64_t millis, const json::value& document) {
    // Writing the key directly skips the pruning in createSnapshot, so a test can hold more than
    // ten snapshots and give them any content and time.
    const std::string key = "qv_backup_" + std::to_string(millis);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(store.storeEncrypted(key, json::serialize(document)));
    return key;
  }
  // An absent record reads as JSON null, so comparing with json::value() below means "not there",
  // which differs from an empty list.
  json::value read(std::string_view key) {
    const auto text = store.readRecord(key);
    return text ? json::parse(*text) : json::value();
  }
  // Every stored text, to compare storage before and after.
  std::map<std::string, std::string> everything() {
    std::map<std::string, std::string> all;
    // Reads the storage and not the store, so the texts are compared as they are kept, and a value
    // the store merely remembers cannot hide a difference. The dereference relies on the key
    // having just been listed.
    for (const auto& key : env.local.keys()) all[key] = *env.local.getItem(key);
    return all;
  }
};

TEST_F(SnapshotsTest, CreationKeepsAtMostTenRemovingTheOldest) {
  struct Case {
    int existing;
    int removed;  // the oldest this many go
  };
  // Pruning leaves nine before the new one is added: 9 existing lose none, 10 lose 10 - 9 = 1, and
  // 12 lose 12 - 9 = 3.
  for (const Case c : {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{12, 3}}) {
    SCOPED_TRACE(c.existing);
    env.local.clear();
    std::vector<std::string> before;
    // The times all have 13 digits, so text order is time order, and they lie before the test
    // clock's time, so the snapshot created next sorts as the newest.
    for (int i = 0; i < c.existing; ++i) before.push_back(putSnapshot(1'700'000'000'000 + i, json::object()));
    // Counted after the setup, so that only what createSnapshot itself announces can make a
    // difference.
    const int notices = env.notifier.count;

    ASSERT_TRUE(snapshots.createSnapshot());

    const auto after = snapshotKeys();
    // One more than before, capped at ten: 0 gives 1, 9 gives 10, and 10 and 12 both stay at 10.
    ASSERT_EQ(after.size(), static_cast<size_t>(std::min(c.existing + 1, 10)));
    EXPECT_EQ(after.front(), "qv_backup_" + std::to_string(env.clock.nowMillis()));  // newest
    // The ones kept are exactly the newest of those before, newest first.
    const std::vector<std::string> kept(before.rbegin(), before.rend() - c.removed);
    // With 12 before and 3 removed, rend() - 3 stops short of the three oldest. The nine left must
    // equal everything after the new key at the front.
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), kept);
    EXPECT_EQ(env.notifier.count, notices);  // neither the removals nor the snapshot are mirrored now
  }
}

TEST_F(SnapshotsTest, DocumentHoldsTheMembersInOrderWithDefaultsWhereNothingIsStored) {
  ASSERT_TRUE(store.writeRecord("qv_pos_products", R"([{"id":"p1","name":"Tea"}])"));
  ASSERT_TRUE(store.writeRecord("qv_pos_drafts", R"([{"id":"b1"}])"));
  ASSERT_TRUE(snapshots.createSnapshot());
  const std::string key = snapshotKeys().front();
  // Stored encrypted, compact.
  const auto text = store.decryptValue(*env.local.getItem(key));
  // Fatal, because the text is dereferenced in the lines that follow.
  ASSERT_TRUE(text);
  // Parsing and writing the text again gives the same bytes only if it held no extra whitespace.
  EXPECT_EQ(*text, platform::toJsonText(json::parse(*text)));  // compact
  const json::object document = json::parse(*text).as_object();

  // A parsed Boost.JSON object iterates in the order of the text, so this list checks the order of
  // the members as well as their presence. Credit notes and day closes are missing from it because
  // none are stored.
  std::vector<std::string> names;
  for (const auto& member : document) names.emplace_back(member.key());
  EXPECT_EQ(names, (std::vector<std::string>{"timestamp", "app_settings", "pos_products", "pos_services",
                                             "pos_transactions", "customers", "receipt_config", "tax_settings",
                                             "invoice_config", "credentials", "acc_groups", "acc_ledgers",
                                             "acc_vouchers", "acc_settings"}));
  EXPECT_EQ(document.at("timestamp"), "2026-01-15T05:00:00.000Z");
  EXPECT_EQ(document.at("pos_products"), json::parse(R"([{"id":"p1","name":"Tea"}])"));
  EXPECT_EQ(document.at("pos_services"), json::array());
  EXPECT_EQ(document.at("app_settings").at("currency"), "INR");
  EXPECT_EQ(document.at("receipt_config").at("shop_name"), "My Shop");
  EXPECT_EQ(document.at("tax_settings").at("label"), "GST");
  EXPECT_EQ(document.at("invoice_config").at("scope"), "daily");
  EXPECT_EQ(document.at("acc_settings").at("fy_start_month"), 4);
  // No login was stored, so the document carries the built-in one in its place, as it does for the
  // settings above.
  EXPECT_EQ(document.at("credentials"),
            (json::object{{"username", "admin"}, {"password", build_config::default_admin_password}}));
  // The id b1 occurs only in the draft, so searching the whole text finds it under whatever member
  // it might have slipped in.
  EXPECT_EQ(text->find("b1"), std::string::npos);  // bookings are not in snapshots
}

TEST_F(SnapshotsTest, ListsNewestFirstWithEnglishIndiaLabels) {
  struct Case {
    int64_t millis;
    const char* label;  // local time at UTC+05:30
  };
  // The times are given in UTC and the labels are 5:30 later: 11:15:03 becomes 16:45:03, shown as
  // 04:45:03 pm, and 18:35 on 4 March becomes 00:05 on the 5th, shown as 12:05 am. The third case
  // covers the hour after noon, which is 12 and not 00.
  const Case cases[] = {
      {platform::epochMillisOf(2025, 1, 31, 11, 15, 3), "31-Jan-2025, 04:45:03 pm"},
      {platform::epochMillisOf(2025, 3, 4, 18, 35, 0), "05-Mar-2025, 12:05:00 am"},
      {platform::epochMillisOf(2025, 12, 9, 6, 30, 9), "09-Dec-2025, 12:00:09 pm"},
      {platform::epochMillisOf(2024, 7, 1, 3, 29, 59), "01-Jul-2024, 08:59:59 am"},
  };
  for (const auto& c : cases) putSnapshot(c.millis, json::object());
  const auto list = snapshots.listSnapshots();
  // Fatal, because the loop below indexes order, which has four entries, by the position in the
  // list.
  ASSERT_EQ(list.size(), 4u);
  // Indexes into cases from the latest time to the earliest: December, March and January 2025,
  // then July 2024. The snapshots were stored in another order, so the sequence must come from
  // sorting the keys.
  const int order[] = {2, 1, 0, 3};
  for (size_t i = 0; i < list.size(); ++i) {
    const Case& c = cases[order[i]];
    EXPECT_EQ(list[i].key, "qv_backup_" + std::to_string(c.millis));
    EXPECT_EQ(list[i].timestamp, platform::isoTimestamp(c.millis));
    EXPECT_EQ(list[i].label, c.label);
  }
}

TEST_F(SnapshotsTest, RestoreWritesWhatTheSnapshotHolds) {
  const json::array shopProducts = json::parse(R"([{"id":"p1","name":"Tea","price":10}])").as_array();
  struct Case {
    const char* name;
    const char* document;
    bool answer;
    const char* productsAfter;     // qv_pos_products afterwards
    const char* settingsTitleAfter;  // header_title of the settings afterwards
  };
  // The answer tells whether the snapshot could be read and committed, not whether anything
  // changed: the case with null, false, 0 and empty text writes nothing and still answers true.
  // The array is refused before a batch is even opened.
  const Case cases[] = {
      {"an empty product list empties the products", R"({"pos_products":[]})", true, "[]", "Shop"},
      {"no product member leaves the products alone", R"({"customers":[]})", true,
       R"([{"id":"p1","name":"Tea","price":10}])", "Shop"},
      {"null, false, 0 and empty text are not restored",
       R"({"pos_products":null,"app_settings":false,"customers":0,"pos_services":""})", true,
       R"([{"id":"p1","name":"Tea","price":10}])", "Shop"},
      {"ticket_settings alone restores the settings", R"({"ticket_settings":{"header_title":"Old name"}})",
       true, R"([{"id":"p1","name":"Tea","price":10}])", "Old name"},
      {"app_settings wins over ticket_settings",
       R"({"app_settings":{"header_title":"New"},"ticket_settings":{"header_title":"Old"}})", true,
       R"([{"id":"p1","name":"Tea","price":10}])", "New"},
      {"a document that is no object restores nothing", R"([{"pos_products":[]}])", false,
       R"([{"id":"p1","name":"Tea","price":10}])", "Shop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.local.clear();
    ASSERT_TRUE(store.writeJson("qv_pos_products", shopProducts));
    // The settings live under this key whichever member name the snapshot uses for them, so both
    // app_settings and ticket_settings are checked against it.
    ASSERT_TRUE(store.writeJson("qv_ticket_settings", json::object{{"header_title", "Shop"}}));
    const std::string key = putSnapshot(1'700'000'000'000, json::parse(c.document));

    EXPECT_EQ(snapshots.restoreSnapshot(key), c.answer);
    EXPECT_EQ(read("qv_pos_products"), json::parse(c.productsAfter));
    EXPECT_EQ(read("qv_ticket_settings").at("header_title"), c.settingsTitleAfter);
  }
}

TEST_F(SnapshotsTest, SnapshotsThatCannotBeReadRestoreNothing) {
  // Differs from the empty list in the cases below, so a restore that accepted the plain JSON
  // would show.
  ASSERT_TRUE(store.writeRecord("qv_pos_products", "[1]"));
  struct Case {
    const char* name;
    std::string stored;
  };
  // The cases stop at different steps: the empty value before decryption, the plain JSON and
  // "hello" at decryption, and the truncated document only when its members are read.
  const Case cases[] = {
      {"legacy plain JSON", R"({"pos_products":[]})"},
      {"encrypted text that is not JSON", store.encryptValue("{\"pos_products\":[")},
      {"neither encrypted nor JSON", "hello"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in the storage directly, because the store would encrypt the text and the unencrypted
    // cases would be lost.
    ASSERT_TRUE(env.local.setItem("qv_backup_1700000000000", c.stored).ok());
    const auto before = everything();
    EXPECT_FALSE(snapshots.restoreSnapshot("qv_backup_1700000000000"));
    EXPECT_EQ(everything(), before);
  }
  EXPECT_FALSE(snapshots.restoreSnapshot("qv_backup_1"));  // absent
}

TEST_F(SnapshotsTest, ARestoreWhoseThirdWriteFailsChangesNothing) {
  ASSERT_TRUE(store.writeRecord("qv_ticket_settings", R"({"header_title":"Now"})"));
  ASSERT_TRUE(store.writeRecord("qv_pos_products", R"([{"id":"now"}])"));
  ASSERT_TRUE(store.writeRecord("qv_pos_customers", R"([{"id":"c-now"}])"));
  // qv_pos_services is absent now and must stay absent.
  const std::string key = putSnapshot(1'700'000'000'000, json::parse(R"({
    "app_settings":{"header_title":"Then"}, "pos_products":[{"id":"then"}],
    "pos_services":[{"id":"s-then"}], "customers":[{"id":"c-then"}], "acc_groups":[]})"));
  // Taken after the snapshot was planted, so its own key is part of both sides of the comparison.
  const auto before = everything();
  const int notices = env.notifier.count;

  // Two records have already been overwritten when the failure comes, so the commit has to put
  // their old values back and not merely stop.
  env.local.failWrite(3);  // app_settings, pos_products, then pos_services fails
  EXPECT_FALSE(snapshots.restoreSnapshot(key));

  EXPECT_EQ(everything(), before);
  EXPECT_EQ(read("qv_ticket_settings").at("header_title"), "Now");  // not a stale cached value
  EXPECT_EQ(read("qv_pos_products"), json::parse(R"([{"id":"now"}])"));
  // Absent, not an empty list: undoing a write to a record that did not exist must leave no key
  // behind.
  EXPECT_FALSE(store.readRecord("qv_pos_services"));
  EXPECT_GE(env.notifier.count, notices);
}

TEST_F(SnapshotsTest, RestoreBringsBackTheRecordsOfCreation) {
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", R"([{"id":"t1","total":100}])"));
  ASSERT_TRUE(store.writeRecord("qv_acc_vouchers", R"([{"id":"v1"}])"));
  ASSERT_TRUE(store.writeRecord("qv_admin_auth", R"({"username":"owner","password":"secret1"})"));
  ASSERT_TRUE(snapshots.createSnapshot());
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", R"([{"id":"t2"},{"id":"t1","total":100}])"));
  ASSERT_TRUE(store.writeRecord("qv_acc_vouchers", "[]"));
  ASSERT_TRUE(store.writeRecord("qv_admin_auth", R"({"username":"other","password":"secret2"})"));
  // Stored after the snapshot was taken. A restore touches only the members it knows, so this
  // record must survive although the snapshot says nothing of it.
  ASSERT_TRUE(store.writeRecord("qv_pos_drafts", R"([{"id":"b1"}])"));

  EXPECT_TRUE(snapshots.restoreSnapshot(snapshotKeys().front()));
  EXPECT_EQ(read("qv_pos_transactions"), json::parse(R"([{"id":"t1","total":100}])"));
  EXPECT_EQ(read("qv_acc_vouchers"), json::parse(R"([{"id":"v1"}])"));
  EXPECT_EQ(read("qv_admin_auth").at("username"), "owner");
  EXPECT_EQ(read("qv_pos_drafts"), json::parse(R"([{"id":"b1"}])"));  // bookings stay as they are
}

// Where the storage keeps versions of its rows (the desktop engine), a snapshot names the
// version of the long lists instead of copying them; each snapshot brings back its own lists,
// and the version goes with the snapshot's key.
TEST_F(SnapshotsTest, WithVersionsOfTheRowsTheListsAreNotCopied) {
  // With this on, createSnapshot pins a version of the rows and stores it in one transaction with
  // the document that names it, instead of writing the lists out.
  env.local.supportListRows(true);
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", R"([{"id":"t1","total":100}])"));
  ASSERT_TRUE(store.writeRecord("qv_pos_customers", R"([{"id":"c1"}])"));
  ASSERT_TRUE(store.writeRecord("qv_pos_credit_notes", R"([{"id":"cn1"}])"));
  ASSERT_TRUE(store.writeRecord("qv_pos_products", R"([{"id":"p1"}])"));
  ASSERT_TRUE(snapshots.createSnapshot());
  const std::string first = snapshotKeys().front();
  const json::object document = read(first).as_object();
  EXPECT_TRUE(document.at("pos_transactions").is_object()) << json::serialize(document);
  // One version is pinned for the whole snapshot, so the lists kept in it carry the same number.
  EXPECT_EQ(document.at("pos_transactions"), document.at("customers"));
  EXPECT_TRUE(document.at("pos_credit_notes").is_object());
  EXPECT_FALSE(document.contains("pos_day_closes"));  // empty then, as before
  EXPECT_EQ(document.at("pos_products"), json::parse(R"([{"id":"p1"}])"));  // no growing list

  ASSERT_TRUE(store.prependJson("qv_pos_transactions", {json::parse(R"({"id":"t2"})")}));
  ASSERT_TRUE(store.writeRecord("qv_pos_customers", "[]"));
  ASSERT_TRUE(store.writeRecord("qv_pos_day_closes", R"([{"id":"z1"}])"));
  // The key is made from the clock's milliseconds. Without the step the second snapshot would get
  // the first one's key and replace it.
  env.clock.advance(1000);
  ASSERT_TRUE(snapshots.createSnapshot());
  const std::string second = snapshotKeys().front();
  ASSERT_NE(second, first);
  // Moves the records away from both snapshots, so that neither restore can pass by finding its
  // values already in place.
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", R"([{"id":"t3"}])"));
  ASSERT_TRUE(store.writeRecord("qv_pos_products", "[]"));

  const int notices = env.notifier.count;
  ASSERT_TRUE(snapshots.restoreSnapshot(first));
  // On this path restoreSnapshot notifies by itself once the transaction has ended well.
  EXPECT_GT(env.notifier.count, notices);
  EXPECT_EQ(read("qv_pos_transactions"), json::parse(R"([{"id":"t1","total":100}])"));
  EXPECT_EQ(read("qv_pos_customers"), json::parse(R"([{"id":"c1"}])"));
  EXPECT_EQ(read("qv_pos_products"), json::parse(R"([{"id":"p1"}])"));
  // The first snapshot has no such member, which means the list was empty then, so the restore
  // removes the one stored since.
  EXPECT_FALSE(store.hasStored("qv_pos_day_closes"));
  // A new store has nothing remembered from the writes above, so this value must come from the
  // storage.
  EXPECT_EQ(RecordStore(env.services()).readRecord("qv_pos_transactions"), R"([{"id":"t1","total":100}])");

  // A write of the small records failing after the lists went back: all of it stays undone.
  const auto restoredFirst = everything();
  // The rows go back first and the batch is committed after them in the same transaction, so this
  // failure has to undo lists that were already restored.
  env.local.failWritesOf("qv_pos_products");
  EXPECT_FALSE(snapshots.restoreSnapshot(second));
  env.local.failWritesOf("");
  EXPECT_EQ(everything(), restoredFirst);
  EXPECT_EQ(read("qv_pos_transactions"), json::parse(R"([{"id":"t1","total":100}])"));
  EXPECT_EQ(read("qv_pos_day_closes"), json::value());

  // The same snapshot restores once the writes succeed, so the failed attempt did not use up or
  // damage its version.
  ASSERT_TRUE(snapshots.restoreSnapshot(second));
  EXPECT_EQ(read("qv_pos_transactions"), json::parse(R"([{"id":"t2"},{"id":"t1","total":100}])"));
  // Restored as an empty list and not as an absent record, since the customers had been emptied
  // before the second snapshot.
  EXPECT_EQ(read("qv_pos_customers"), json::array());
  EXPECT_EQ(read("qv_pos_day_closes"), json::parse(R"([{"id":"z1"}])"));

  // Deleted, the snapshot takes its version along; a copy of its document put back under
  // another key no longer restores anything, and changes nothing trying.
  const std::string text = *store.readRecord(first);
  // The text was read first, because the key and the version it names are gone after this.
  snapshots.deleteSnapshot(first);
  const std::string orphan = putSnapshot(1'600'000'000'000, json::parse(text));
  // Nor does a copy of a kept snapshot under another key (a data file of another store could
  // name the same number): a version is restored only for its own snapshot.
  const std::string copy = putSnapshot(1'600'000'000'001, json::parse(*store.readRecord(second)));
  // Taken after both copies were planted, so that only what the two failing restores do could make
  // a difference.
  const auto before = everything();
  EXPECT_FALSE(snapshots.restoreSnapshot(orphan));
  EXPECT_FALSE(snapshots.restoreSnapshot(copy));
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(read("qv_pos_transactions"), json::parse(R"([{"id":"t2"},{"id":"t1","total":100}])"));
}

TEST_F(SnapshotsTest, CreditNotesAndDayClosesFollowTheOtherMembersOnlyWhenThereAreAny) {
  std::string before;
  // The fixed time 0 gives both documents the same timestamp, so they can be compared as whole
  // texts.
  BackupDocuments(store).writeSnapshotDocument(before, 0);
  ASSERT_TRUE(store.writeRecord("qv_pos_credit_notes", "[]"));  // an empty list is as none
  std::string same;
  BackupDocuments(store).writeSnapshotDocument(same, 0);
  EXPECT_EQ(same, before);

  // Stored in the reverse of the order expected below, so the order in the document cannot come
  // from the order of writing.
  ASSERT_TRUE(store.writeRecord("qv_pos_day_closes", R"([{"id":"z1"}])"));
  ASSERT_TRUE(store.writeRecord("qv_pos_credit_notes", R"([{"id":"cn1"}])"));
  for (const bool file : {false, true}) {
    std::string text;
    if (file) BackupDocuments(store).writeBackupFile(text, 0);
    else BackupDocuments(store).writeSnapshotDocument(text, 0);
    const json::object document = json::parse(text).as_object();
    std::vector<std::string> names;
    for (const auto& member : document) names.emplace_back(member.key());
    // Guards the unsigned subtraction below, which would wrap round with fewer than three names.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 3], "acc_settings");
    EXPECT_EQ(names[names.size() - 2], "pos_credit_notes");
    EXPECT_EQ(names.back(), "pos_day_closes");
    EXPECT_EQ(document.at("pos_credit_notes"), json::parse(R"([{"id":"cn1"}])"));
  }
}

TEST_F(SnapshotsTest, OlderSnapshotsStillRestoreAndCarryNoReturns) {
  // A snapshot as earlier versions wrote it, over a store that has since taken goods back.
  ASSERT_TRUE(store.writeRecord("qv_pos_credit_notes", R"([{"id":"cn1"}])"));
  ASSERT_TRUE(store.writeRecord("qv_pos_day_closes", R"([{"id":"z1"}])"));
  const std::string old = putSnapshot(1'700'000'000'000, json::parse(
      R"({"timestamp":"2025-01-31T10:05:00.000Z","pos_products":[{"id":"p1","name":"Tea"}],
          "pos_transactions":[],"acc_vouchers":[]})"));
  ASSERT_TRUE(snapshots.restoreSnapshot(old));
  EXPECT_EQ(read("qv_pos_products"), json::parse(R"([{"id":"p1","name":"Tea"}])"));
  // Asks the storage itself: the key must be gone, not hold an empty list. The older document
  // lacks this member, and a missing list is taken as empty at that time.
  EXPECT_FALSE(env.local.getItem("qv_pos_credit_notes"));
  EXPECT_FALSE(env.local.getItem("qv_pos_day_closes"));

  // One that carries them brings them back.
  const std::string recent = putSnapshot(1'700'000'000'001, json::parse(
      R"({"pos_credit_notes":[{"id":"cn2"}],"pos_day_closes":[{"id":"z2"}]})"));
  ASSERT_TRUE(snapshots.restoreSnapshot(recent));
  EXPECT_EQ(read("qv_pos_credit_notes"), json::parse(R"([{"id":"cn2"}])"));
  EXPECT_EQ(read("qv_pos_day_closes"), json::parse(R"([{"id":"z2"}])"));
}

TEST_F(SnapshotsTest, DeleteRemovesTheSnapshotAndTellsTheMirror) {
  const std::string key = putSnapshot(1'700'000'000'000, json::object());
  // Counted after planting the snapshot, so the difference of exactly one belongs to the deletion.
  // It goes through the store, unlike the pruning in createSnapshot, which removes keys in the
  // storage directly and stays silent.
  const int notices = env.notifier.count;
  snapshots.deleteSnapshot(key);
  EXPECT_TRUE(snapshotKeys().empty());
  EXPECT_EQ(env.notifier.count, notices + 1);
}

TEST_F(SnapshotsTest, AKeyWithoutATimeIsListedByItsSuffix) {
  // The suffix "manual" does not parse as a number, so the entry gets no timestamp and its label
  // is the suffix. It is still listed, and its key can be passed to restore or delete.
  ASSERT_TRUE(env.local.setItem("qv_backup_manual", store.encryptValue("{}")).ok());
  const auto list = snapshots.listSnapshots();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].timestamp, "");
  EXPECT_EQ(list[0].label, "manual");
}

}  // namespace
}  // namespace qv::storage
