#include "durable_store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <functional>

#include "test_support.h"

namespace qv::host {
namespace {

using testing::TempDir;
using Status = DurableStore::SetStatus;
namespace fs = std::filesystem;

TEST(DurableStore, SetGetRemoveAndEnumerateInFirstSetOrder) {
  TempDir dir;
  DurableStore store((dir / "store.sqlite").string(), kDefaultStoreQuota);
  ASSERT_TRUE(store.isOpen()) << store.error();
  EXPECT_EQ(store.get("qv_missing"), std::nullopt);
  for (const char* key : {"qv_b", "qv_a", "qv-theme", "qv_c"})
    ASSERT_TRUE(store.set(key, std::string("value of ") + key).ok());
  ASSERT_TRUE(store.set("qv_a", "replaced").ok());  // keeps its place
  EXPECT_EQ(store.get("qv_a"), "replaced");
  EXPECT_EQ(store.set("", "").status, Status::Ok);  // an empty key is a key like any other
  EXPECT_EQ(store.keys(), (std::vector<std::string>{"qv_b", "qv_a", "qv-theme", "qv_c", ""}));
  ASSERT_TRUE(store.remove("qv_b").ok());
  ASSERT_TRUE(store.remove("qv_never_set").ok());
  EXPECT_EQ(store.keys(), (std::vector<std::string>{"qv_a", "qv-theme", "qv_c", ""}));
  EXPECT_EQ(store.get("qv_b"), std::nullopt);
}

TEST(DurableStore, KeepsEverythingAcrossReopening) {
  TempDir dir;
  const std::string path = (dir / "store.sqlite").string();
  const std::string big(3 * 1024 * 1024, 'B');
  {
    DurableStore store(path, kDefaultStoreQuota);
    ASSERT_TRUE(store.set("qv_sales", big).ok());
    ASSERT_TRUE(store.set("qv_text", "caf\xc3\xa9 \xe2\x82\xb9").ok());
  }
  DurableStore reopened(path, kDefaultStoreQuota);
  EXPECT_EQ(reopened.get("qv_sales"), big);
  EXPECT_EQ(reopened.get("qv_text"), "caf\xc3\xa9 \xe2\x82\xb9");
  EXPECT_EQ(reopened.usedBytes(), 8 + big.size() + 7 + 9);  // bytes of UTF-8, not characters
}

TEST(DurableStore, QuotaRefusesGrowthButAllowsShrinkingAndRemoval) {
  TempDir dir;
  DurableStore store((dir / "store.sqlite").string(), 100);
  ASSERT_TRUE(store.set("k1", std::string(60, 'a')).ok());                 // 62 bytes
  auto refused = store.set("k2", std::string(40, 'b'));                    // would be 104
  EXPECT_EQ(refused.status, Status::QuotaExceeded);
  EXPECT_EQ(store.get("k2"), std::nullopt);
  EXPECT_EQ(store.set("k1", std::string(99, 'a')).status, Status::QuotaExceeded);
  EXPECT_EQ(store.get("k1"), std::string(60, 'a'));  // the old value stays
  ASSERT_TRUE(store.set("k1", std::string(10, 'a')).ok());
  ASSERT_TRUE(store.set("k2", std::string(40, 'b')).ok());
  ASSERT_TRUE(store.remove("k1").ok());
  EXPECT_EQ(store.usedBytes(), 42u);
}

TEST(DurableStore, ATransactionIsStoredWholeOrNotAtAll) {
  TempDir dir;
  const std::string path = (dir / "store.sqlite").string();
  {
    DurableStore store(path, 64);
    ASSERT_TRUE(store.set("qv_sales", "one sale").ok());
    const std::uint64_t used = store.usedBytes();

    // Rolled back: values, removals and the quota's count are as before.
    ASSERT_TRUE(store.begin());
    EXPECT_FALSE(store.begin());  // one at a time
    ASSERT_TRUE(store.set("qv_sales", "two sales").ok());
    ASSERT_TRUE(store.set("qv_vouchers", "two vouchers").ok());
    EXPECT_EQ(store.get("qv_vouchers"), "two vouchers");  // reads see the pending values
    store.rollback();
    EXPECT_EQ(store.get("qv_sales"), "one sale");
    EXPECT_EQ(store.get("qv_vouchers"), std::nullopt);
    EXPECT_EQ(store.usedBytes(), used);
    EXPECT_EQ(store.keys(), std::vector<std::string>{"qv_sales"});

    // Committed: both values at once.
    ASSERT_TRUE(store.begin());
    ASSERT_TRUE(store.set("qv_sales", "two sales").ok());
    ASSERT_TRUE(store.set("qv_vouchers", "two vouchers").ok());
    ASSERT_TRUE(store.commit().ok());
    EXPECT_FALSE(store.inTransaction());

    // Left open when the program ends (a crash between the writes): nothing of it is kept.
    ASSERT_TRUE(store.begin());
    ASSERT_TRUE(store.set("qv_sales", "three sales").ok());
    ASSERT_TRUE(store.remove("qv_vouchers").ok());
  }
  DurableStore reopened(path, 64);
  EXPECT_EQ(reopened.get("qv_sales"), "two sales");
  EXPECT_EQ(reopened.get("qv_vouchers"), "two vouchers");
  EXPECT_FALSE(reopened.commit().ok());  // nothing open
}

TEST(DurableStore, ChangeStampsMoveWithEveryChangeByAnyConnection) {
  TempDir dir;
  const std::string path = (dir / "store.sqlite").string();
  DurableStore store(path, kDefaultStoreQuota);
  ASSERT_TRUE(store.set("qv_a", "1").ok());
  ASSERT_TRUE(store.set("qv_b", "1").ok());
  auto a = store.changeStamp("qv_a");
  const auto b = store.changeStamp("qv_b");
  EXPECT_EQ(store.changeStamp("qv_a"), a);  // reads change nothing
  (void)store.get("qv_a");
  EXPECT_EQ(store.changeStamp("qv_a"), a);

  const auto changes = [&](const char* what, auto change) {
    SCOPED_TRACE(what);
    change();
    const auto now = store.changeStamp("qv_a");
    EXPECT_NE(now, a);
    a = now;
  };
  changes("a set", [&] { ASSERT_TRUE(store.set("qv_a", "2").ok()); });
  changes("a remove", [&] { ASSERT_TRUE(store.remove("qv_a").ok()); });
  changes("a set in a transaction", [&] {
    ASSERT_TRUE(store.begin());
    ASSERT_TRUE(store.set("qv_a", "3").ok());
  });
  changes("its rollback", [&] { store.rollback(); });
  EXPECT_EQ(store.get("qv_a"), std::nullopt);
  EXPECT_EQ(store.changeStamp("qv_b"), b);  // untouched by all of that
  changes("a commit by another connection", [&] {
    DurableStore other(path, kDefaultStoreQuota);
    ASSERT_TRUE(other.set("qv_a", "4").ok());
  });
  EXPECT_EQ(store.get("qv_a"), "4");
}

// The values of a list's rows, in order.
std::vector<std::string> rowValues(const DurableStore& store, std::string_view list) {
  std::vector<std::string> out;
  for (const auto& row : store.rows(list)) out.push_back(row.value);
  return out;
}
using Values = std::vector<std::string>;

TEST(DurableStore, ListRowsKeepTheirOrderWhereverTheyAreInserted) {
  TempDir dir;
  const std::string path = (dir / "store.sqlite").string();
  {
    DurableStore store(path, kDefaultStoreQuota);
    std::vector<std::int64_t> ids, more;
    ASSERT_TRUE(store.insertRows("qv_list", std::nullopt, {"b", "c"}, ids).ok());
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_TRUE(store.insertRows("qv_list", ids[0], {"a"}, more).ok());          // in front
    ASSERT_TRUE(store.insertRows("qv_list", std::nullopt, {"e"}, more).ok());    // at the end
    ASSERT_TRUE(store.insertRows("qv_list", more[0], {"d"}, more).ok());         // in between
    ASSERT_TRUE(store.insertRows("qv_other", std::nullopt, {"x"}, more).ok());
    EXPECT_EQ(rowValues(store, "qv_list"), (Values{"a", "b", "c", "d", "e"}));
    std::vector<std::int64_t> front;
    ASSERT_TRUE(store.insertRows("qv_list", DurableStore::kFrontRow, {"0", "1"}, front).ok());
    ASSERT_TRUE(store.insertRows("qv_new", DurableStore::kFrontRow, {"y"}, more).ok());
    EXPECT_EQ(rowValues(store, "qv_list"), (Values{"0", "1", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(store.countRows("qv_list"), 7u);
    EXPECT_EQ(rowValues(store, "qv_new"), (Values{"y"}));
    ASSERT_TRUE(store.clearRows("qv_new").ok());
    ASSERT_TRUE(store.removeRows("qv_list", front).ok());
    EXPECT_EQ(store.countRows("qv_new"), 0u);
    // Forty rows squeezed in one after another between the same two: the list is spaced
    // out again when there is no room left, and keeps its order.
    std::int64_t next = ids[1];  // "c"
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(store.insertRows("qv_list", next, {"c" + std::to_string(i)}, more).ok()) << i;
      next = more[0];
    }
    const Values all = rowValues(store, "qv_list");
    ASSERT_EQ(all.size(), 45u);
    EXPECT_EQ(all[2], "c39");
    EXPECT_EQ(all[41], "c0");
    EXPECT_EQ(all[42], "c");
    ASSERT_TRUE(store.removeRows("qv_list", {ids[0], ids[1]}).ok());
    ASSERT_TRUE(store.removeRows("qv_list", {more[0]}).ok());
    EXPECT_EQ(store.rows("qv_list").size(), 42u);
    EXPECT_FALSE(store.insertRows("qv_list", ids[0], {"gone"}, more).ok());  // no such row
    EXPECT_EQ(store.lists(), (Values{"qv_list", "qv_other"}));
    EXPECT_TRUE(store.keys().empty());  // rows are no keys
  }
  DurableStore reopened(path, kDefaultStoreQuota);
  EXPECT_EQ(rowValues(reopened, "qv_other"), (Values{"x"}));
  EXPECT_EQ(reopened.rows("qv_list").size(), 42u);
  ASSERT_TRUE(reopened.clearRows("qv_list").ok());
  EXPECT_TRUE(reopened.rows("qv_list").empty());
  EXPECT_EQ(reopened.lists(), (Values{"qv_other"}));
  EXPECT_EQ(reopened.usedBytes(), 1u);  // rows count by their values
  ASSERT_TRUE(reopened.remove("qv_other").ok());  // a key's removal takes its rows
  EXPECT_TRUE(reopened.lists().empty());
  EXPECT_EQ(reopened.usedBytes(), 0u);
}

TEST(DurableStore, ListRowsCountTowardTheQuotaAndGoWithTheirTransaction) {
  TempDir dir;
  DurableStore store((dir / "store.sqlite").string(), 20);
  std::vector<std::int64_t> ids;
  ASSERT_TRUE(store.insertRows("qv_list", std::nullopt, {"0123456789"}, ids).ok());
  EXPECT_EQ(store.insertRows("qv_list", std::nullopt, {"0123456789", "x"}, ids).status,
            Status::QuotaExceeded);
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"0123456789"}));
  EXPECT_EQ(store.usedBytes(), 10u);

  const std::uint64_t stamp = store.changeStamp("qv_list");
  ASSERT_TRUE(store.begin());
  ASSERT_TRUE(store.insertRows("qv_list", std::nullopt, {"abc"}, ids).ok());
  ASSERT_TRUE(store.set("qv_key", "v").ok());
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"0123456789", "abc"}));  // seen inside
  store.rollback();
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"0123456789"}));
  EXPECT_EQ(store.get("qv_key"), std::nullopt);
  EXPECT_EQ(store.usedBytes(), 10u);
  EXPECT_NE(store.changeStamp("qv_list"), stamp);  // moved by the dropped change
  const std::uint64_t afterRollback = store.changeStamp("qv_list");
  (void)store.rows("qv_list");
  EXPECT_EQ(store.changeStamp("qv_list"), afterRollback);  // reads do not move it
  ASSERT_TRUE(store.clearRows("qv_list").ok());
  EXPECT_NE(store.changeStamp("qv_list"), afterRollback);
  EXPECT_EQ(store.usedBytes(), 0u);
}

// A start takes the rows' share of the quota from a total the database keeps, not by reading
// every row; a database made before that total was kept gets it once.
TEST(DurableStore, TheRowsShareOfTheQuotaIsTheSameAfterAReopen) {
  TempDir dir;
  const std::string path = (dir / "store.sqlite").string();
  std::uint64_t used = 0;
  {
    DurableStore store(path, kDefaultStoreQuota);
    std::vector<std::int64_t> ids, more;
    ASSERT_TRUE(store.insertRows("qv_a", std::nullopt, {"caf\xc3\xa9", "12345"}, ids).ok());
    ASSERT_TRUE(store.insertRows("qv_b", std::nullopt, {"xy"}, more).ok());
    ASSERT_TRUE(store.begin());
    ASSERT_TRUE(store.insertRows("qv_a", std::nullopt, {"dropped"}, more).ok());
    store.rollback();
    for (int i = 0; i < 25; ++i) {  // crowded in front of one row: the list is renumbered
      ASSERT_TRUE(store.insertRows("qv_a", ids[1], {"r" + std::to_string(i)}, more).ok());
    }
    ASSERT_TRUE(store.removeRows("qv_a", {ids[0]}).ok());
    used = store.usedBytes();
    EXPECT_EQ(used, 5u + 2u + 10u * 2u + 15u * 3u);
  }
  EXPECT_EQ(DurableStore(path, kDefaultStoreQuota).usedBytes(), used);

  // As an earlier version left it: rows, and no total.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER row_bytes_added; DROP TRIGGER row_bytes_removed;"
                             "DROP TRIGGER row_bytes_changed; DROP TABLE row_bytes;",
                         nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  {
    DurableStore store(path, kDefaultStoreQuota);
    EXPECT_EQ(store.usedBytes(), used);
    ASSERT_TRUE(store.clearRows("qv_b").ok());
    used = store.usedBytes();
  }
  EXPECT_EQ(DurableStore(path, kDefaultStoreQuota).usedBytes(), used);
}

// A version keeps the rows as they were without copying them: changes after it (additions,
// removals, a renumbering, a cleared list) leave it whole, a restore brings any kept version
// back in its order while the others stay, and removing the owner's key frees the rows only
// it showed.
TEST(DurableStore, VersionsKeepTheRowsAsTheyWereUntilTheirOwnerGoes) {
  TempDir dir;
  const std::string path = (dir / "store.sqlite").string();
  DurableStore store(path, kDefaultStoreQuota);
  std::vector<std::int64_t> ids, more;
  ASSERT_TRUE(store.insertRows("qv_list", std::nullopt, {"b", "c"}, ids).ok());
  ASSERT_TRUE(store.insertRows("qv_gone", std::nullopt, {"g"}, more).ok());
  const std::uint64_t startBytes = store.usedBytes();
  std::int64_t first = 0, second = 0;
  ASSERT_TRUE(store.set("qv_backup_1", "snapshot one").ok());
  ASSERT_TRUE(store.pinVersion("qv_backup_1", first).ok());
  const std::uint64_t pinnedBytes = store.usedBytes();

  ASSERT_TRUE(store.insertRows("qv_list", DurableStore::kFrontRow, {"a"}, more).ok());
  ASSERT_TRUE(store.removeRows("qv_list", {ids[1]}).ok());  // "c"
  ASSERT_TRUE(store.clearRows("qv_gone").ok());
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"a", "b"}));
  EXPECT_EQ(store.countRows("qv_list"), 2u);
  EXPECT_EQ(store.lists(), (Values{"qv_list"}));  // rows kept for a version are no list
  EXPECT_EQ(store.usedBytes(), pinnedBytes + 1);  // the removed rows still take their room

  ASSERT_TRUE(store.set("qv_backup_2", "snapshot two").ok());
  ASSERT_TRUE(store.pinVersion("qv_backup_2", second).ok());
  EXPECT_GT(second, first);
  std::int64_t next = ids[0];  // "b": squeezed in front of it until the list is renumbered
  for (int i = 0; i < 25; ++i) {
    ASSERT_TRUE(store.insertRows("qv_list", next, {"n" + std::to_string(i)}, more).ok());
    next = more[0];
  }
  ASSERT_TRUE(store.removeRows("qv_list", {ids[0]}).ok());  // "b"

  // A version is restored only for the key that keeps it.
  EXPECT_EQ(store.restoreRows("qv_list", first, "qv_backup_2").status, Status::Failed);
  ASSERT_TRUE(store.restoreRows("qv_list", first, "qv_backup_1").ok());
  ASSERT_TRUE(store.restoreRows("qv_gone", first, "qv_backup_1").ok());
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"b", "c"}));
  EXPECT_EQ(rowValues(store, "qv_gone"), (Values{"g"}));
  ASSERT_TRUE(store.restoreRows("qv_list", second, "qv_backup_2").ok());  // the later version is still whole
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"a", "b"}));
  ASSERT_TRUE(store.restoreRows("qv_list", first, "qv_backup_1").ok());
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"b", "c"}));

  // Inside a dropped transaction a pin and a restore leave nothing behind.
  std::int64_t dropped = 0;
  ASSERT_TRUE(store.begin());
  ASSERT_TRUE(store.pinVersion("qv_backup_3", dropped).ok());
  ASSERT_TRUE(store.restoreRows("qv_list", second, "qv_backup_2").ok());
  store.rollback();
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"b", "c"}));
  EXPECT_EQ(store.restoreRows("qv_list", dropped, "qv_backup_3").status, Status::Failed);

  // The owners go: only what the current lists hold stays, and a version no longer kept
  // cannot be restored.
  ASSERT_TRUE(store.remove("qv_backup_1").ok());
  ASSERT_TRUE(store.remove("qv_backup_2").ok());
  EXPECT_EQ(store.restoreRows("qv_list", first, "qv_backup_1").status, Status::Failed);
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"b", "c"}));
  EXPECT_EQ(store.usedBytes(), startBytes);
  DurableStore reopened(path, kDefaultStoreQuota);
  EXPECT_EQ(reopened.usedBytes(), startBytes);
  EXPECT_EQ(rowValues(reopened, "qv_list"), (Values{"b", "c"}));
}

TEST(DurableStore, ReadsAListByPages) {
  TempDir dir;
  DurableStore store((dir / "store.sqlite").string(), kDefaultStoreQuota);
  std::vector<std::int64_t> ids;
  ASSERT_TRUE(store.insertRows("qv_list", std::nullopt, {"a", "b", "c", "d", "e"}, ids).ok());
  ASSERT_TRUE(store.set("qv_backup_1", "snapshot").ok());
  std::int64_t version = 0;
  ASSERT_TRUE(store.pinVersion("qv_backup_1", version).ok());
  ASSERT_TRUE(store.removeRows("qv_list", {ids[1]}).ok());  // dead, kept for the version
  const auto page = [&](std::size_t offset, std::size_t limit) {
    Values out;
    for (const auto& row : store.rows("qv_list", offset, limit)) out.push_back(row.value);
    return out;
  };
  EXPECT_EQ(page(0, 2), (Values{"a", "c"}));
  EXPECT_EQ(page(2, 2), (Values{"d", "e"}));
  EXPECT_EQ(page(3, SIZE_MAX), (Values{"e"}));
  EXPECT_TRUE(page(4, 10).empty());
  EXPECT_TRUE(page(0, 0).empty());
  EXPECT_EQ(store.rows("qv_list", 1, 1).front().id, ids[2]);

  // Page after page, each going on from where the last ended while the list is unchanged; a
  // change between two pages (rows put in front, a row dying) is read as the list then stands.
  EXPECT_EQ(page(0, 1), (Values{"a"}));
  EXPECT_EQ(page(1, 2), (Values{"c", "d"}));
  std::vector<std::int64_t> front;
  ASSERT_TRUE(store.insertRows("qv_list", ids[0], {"y", "z"}, front).ok());
  EXPECT_EQ(page(3, 2), (Values{"c", "d"}));
  EXPECT_EQ(page(5, 2), (Values{"e"}));
  EXPECT_EQ(page(1, 2), (Values{"z", "a"}));
  ASSERT_TRUE(store.removeRows("qv_list", {ids[2]}).ok());
  EXPECT_EQ(page(3, 2), (Values{"d", "e"}));
  EXPECT_EQ(page(2, 1), (Values{"a"}));
  EXPECT_EQ(page(3, 1), (Values{"d"}));
  EXPECT_EQ(page(0, 3), (Values{"y", "z", "a"}));
  EXPECT_EQ(page(3, 3), (Values{"d", "e"}));
}

// The summary kept beside a list goes with any change of the list, by whatever path, and
// stays through changes of other lists and of versions; a dropped transaction brings it back.
TEST(DurableStore, AListsSummaryGoesWithEveryChangeOfTheList) {
  TempDir dir;
  const std::string path = (dir / "store.sqlite").string();
  DurableStore store(path, kDefaultStoreQuota);
  std::vector<std::int64_t> ids, more;
  ASSERT_TRUE(store.insertRows("qv_list", std::nullopt, {"a", "b"}, ids).ok());
  EXPECT_EQ(store.summary("qv_list"), std::nullopt);
  const auto summarise = [&] { ASSERT_TRUE(store.setSummary("qv_list", "sum").ok()); };
  summarise();
  EXPECT_EQ(store.summary("qv_list"), "sum");
  const std::vector<std::pair<const char*, std::function<DurableStore::SetResult()>>> changes = {
      {"rows in front", [&] { return store.insertRows("qv_list", DurableStore::kFrontRow, {"0"}, more); }},
      {"a row removed", [&] { return store.removeRows("qv_list", {more[0]}); }},
      {"a value under the key", [&] { return store.set("qv_list", "[]"); }},
      {"the key removed", [&] { return store.remove("qv_list"); }},
      {"rows cleared", [&] {
         EXPECT_TRUE(store.insertRows("qv_list", std::nullopt, {"x"}, more).ok());
         EXPECT_TRUE(store.setSummary("qv_list", "sum").ok());
         return store.clearRows("qv_list");
       }},
  };
  for (const auto& [what, change] : changes) {
    summarise();
    ASSERT_TRUE(change().ok()) << what;
    EXPECT_EQ(store.summary("qv_list"), std::nullopt) << what;
  }

  // Other lists, other keys, versions and their release leave it.
  ASSERT_TRUE(store.insertRows("qv_list", std::nullopt, {"a", "b"}, ids).ok());
  summarise();
  ASSERT_TRUE(store.insertRows("qv_other", std::nullopt, {"x"}, more).ok());
  ASSERT_TRUE(store.set("qv_backup_1", "snapshot").ok());
  std::int64_t version = 0;
  ASSERT_TRUE(store.pinVersion("qv_backup_1", version).ok());
  EXPECT_EQ(store.summary("qv_list"), "sum");
  ASSERT_TRUE(store.removeRows("qv_list", {ids[0]}).ok());  // dies, kept for the version
  EXPECT_EQ(store.summary("qv_list"), std::nullopt);
  summarise();
  ASSERT_TRUE(store.remove("qv_backup_1").ok());  // the dead row goes: the list is as it was
  EXPECT_EQ(store.summary("qv_list"), "sum");

  // A restore changes the rows; a dropped transaction puts the summary back.
  ASSERT_TRUE(store.set("qv_backup_2", "snapshot").ok());
  ASSERT_TRUE(store.pinVersion("qv_backup_2", version).ok());
  ASSERT_TRUE(store.begin());
  ASSERT_TRUE(store.insertRows("qv_list", DurableStore::kFrontRow, {"new"}, more).ok());
  ASSERT_TRUE(store.setSummary("qv_list", "with new").ok());
  EXPECT_EQ(store.summary("qv_list"), "with new");
  store.rollback();
  EXPECT_EQ(store.summary("qv_list"), "sum");
  ASSERT_TRUE(store.insertRows("qv_list", DurableStore::kFrontRow, {"new"}, more).ok());
  summarise();
  ASSERT_TRUE(store.restoreRows("qv_list", version, "qv_backup_2").ok());
  EXPECT_EQ(store.summary("qv_list"), std::nullopt);
  summarise();
  DurableStore reopened(path, kDefaultStoreQuota);
  EXPECT_EQ(reopened.summary("qv_list"), "sum");
}

// A database of the version before versions were kept: its rows are read as before, and
// take part in versions from the first pin on.
TEST(DurableStore, AnOlderDatabaseGetsVersionsKeepingItsRows) {
  TempDir dir;
  const std::string path = (dir / "store.sqlite").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
                         "CREATE TABLE markers(name TEXT PRIMARY KEY NOT NULL);"
                         "CREATE TABLE list_rows(id INTEGER PRIMARY KEY, list TEXT NOT NULL,"
                         " pos INTEGER NOT NULL, value TEXT NOT NULL);"
                         "CREATE INDEX list_rows_order ON list_rows(list, pos);"
                         "INSERT INTO list_rows(list, pos, value) VALUES('qv_list', 2, 'b'), ('qv_list', 1, 'a');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  DurableStore store(path, kDefaultStoreQuota);
  ASSERT_TRUE(store.isOpen()) << store.error();
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"a", "b"}));
  EXPECT_EQ(store.usedBytes(), 2u);
  std::int64_t version = 0;
  ASSERT_TRUE(store.set("qv_backup_1", "s").ok());
  ASSERT_TRUE(store.pinVersion("qv_backup_1", version).ok());
  ASSERT_TRUE(store.clearRows("qv_list").ok());
  ASSERT_TRUE(store.restoreRows("qv_list", version, "qv_backup_1").ok());
  EXPECT_EQ(rowValues(store, "qv_list"), (Values{"a", "b"}));
}

TEST(DurableStore, ImportHappensOnceAndKeepsNewerValues) {
  TempDir dir;
  DurableStore store((dir / "store.sqlite").string(), kDefaultStoreQuota);
  ASSERT_TRUE(store.set("qv_kept", "engine value").ok());
  EXPECT_FALSE(store.hasMarker("local-storage-moved"));
  ASSERT_TRUE(store.importOnce("local-storage-moved", {{"qv_kept", "older"}, {"qv_new", "moved"}}));
  EXPECT_TRUE(store.hasMarker("local-storage-moved"));
  EXPECT_EQ(store.get("qv_kept"), "engine value");
  EXPECT_EQ(store.get("qv_new"), "moved");
  EXPECT_EQ(store.usedBytes(), 7 + 12 + 6 + 5);
}

TEST(DurableStore, ReadsValuesStraightIntoTheCallersBuffer) {
  TempDir dir;
  DurableStore store((dir / "store.sqlite").string(), kDefaultStoreQuota);
  const std::string big(2 * 1024 * 1024 + 3, 'x');
  ASSERT_TRUE(store.set("qv_big", big).ok());
  ASSERT_TRUE(store.set("qv_text", "caf\xc3\xa9").ok());
  ASSERT_TRUE(store.set("qv_empty", "").ok());
  EXPECT_EQ(store.valueSize("qv_big"), big.size());
  EXPECT_EQ(store.valueSize("qv_text"), 5u);  // bytes, not characters
  EXPECT_EQ(store.valueSize("qv_empty"), 0u);
  EXPECT_EQ(store.valueSize("qv_missing"), std::nullopt);

  std::vector<std::uint8_t> out(big.size() + 10, '-');
  EXPECT_EQ(store.readInto("qv_big", out), big.size());
  EXPECT_EQ(std::string(out.begin(), out.begin() + big.size()), big);
  EXPECT_EQ(out[big.size()], '-');
  std::vector<std::uint8_t> small(4, '-');  // too short: the length comes back, nothing copied
  EXPECT_EQ(store.readInto("qv_text", small), 5u);
  EXPECT_EQ(small, std::vector<std::uint8_t>(4, '-'));
  EXPECT_EQ(store.readInto("qv_empty", small), 0u);
  EXPECT_EQ(store.readInto("qv_missing", small), std::nullopt);
}

TEST(DurableStore, CheckpointMovesTheLogIntoTheDatabaseFile) {
  TempDir dir;
  const auto path = dir / "store.sqlite";
  const std::string big(5 * 1024 * 1024, 'c');
  DurableStore store(path.string(), kDefaultStoreQuota);
  for (char c : {'a', 'b', 'c'}) ASSERT_TRUE(store.set("qv_sales", std::string(big.size(), c)).ok());
  const auto logSize = fs::file_size(path.string() + "-wal");
  EXPECT_GT(logSize, 3 * big.size());  // left for a pause
  EXPECT_LT(fs::file_size(path), big.size());
  store.checkpoint();
  EXPECT_GT(fs::file_size(path), big.size());
  EXPECT_EQ(store.get("qv_sales"), big);
  ASSERT_TRUE(store.set("qv_sales", std::string(big.size(), 'd')).ok());  // from the log's start
  EXPECT_LE(fs::file_size(path.string() + "-wal"), logSize);
  ASSERT_TRUE(store.set("qv_after", "kept").ok());
  DurableStore reopened(path.string(), kDefaultStoreQuota);
  EXPECT_EQ(reopened.get("qv_sales"), std::string(big.size(), 'd'));
  EXPECT_EQ(reopened.get("qv_after"), "kept");
}

TEST(DurableStore, AnOlderDatabaseWithSmallPagesKeepsThemAndItsData) {
  TempDir dir;
  const auto path = (dir / "store.sqlite").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA page_size=4096; PRAGMA journal_mode=WAL;"
                             "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
                             "INSERT INTO entries VALUES('qv_old', 'from before');",
                         nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  DurableStore store(path, kDefaultStoreQuota);
  ASSERT_TRUE(store.isOpen()) << store.error();
  EXPECT_EQ(store.get("qv_old"), "from before");
  EXPECT_EQ(store.usedBytes(), 6u + 11u);
  // The log ceiling is in bytes, not pages: 4 KiB pages do not bring the checkpoint back to
  // every large set.
  const std::size_t big = 10 * 1024 * 1024;
  for (char c : {'a', 'b', 'c'}) ASSERT_TRUE(store.set("qv_sales", std::string(big, c)).ok());
  EXPECT_GT(fs::file_size(path + "-wal"), 3 * big);
}

TEST(DurableStore, UnopenableDatabaseReportsAndRefuses) {
  TempDir dir;
  DurableStore store((dir / "missing-folder/store.sqlite").string(), kDefaultStoreQuota);
  EXPECT_FALSE(store.isOpen());
  EXPECT_FALSE(store.error().empty());
  EXPECT_EQ(store.set("k", "v").status, Status::Failed);
  EXPECT_THROW(store.get("k"), DurableStore::ReadError);  // not "absent"
}

// A read the database cannot answer must never look like an absent key: the page would then
// write back a list holding only its new item.
TEST(DurableStore, ADamagedDatabaseIsAReadErrorNotAnAbsentKey) {
  TempDir dir;
  const auto path = (dir / "store.sqlite").string();
  const std::string big(1024 * 1024, 's');
  {
    DurableStore store(path, kDefaultStoreQuota);
    ASSERT_TRUE(store.set("qv_pos_transactions", big).ok());
    store.checkpoint();
  }
  fs::remove(path + "-wal");
  {
    // Garbage over the value's overflow pages (the first pages hold the schema, the tables'
    // first pages and the row).
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(12 * 65536);
    const std::string junk(6 * 65536, '\xA5');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  DurableStore store(path, kDefaultStoreQuota);
  ASSERT_TRUE(store.isOpen()) << store.error();
  std::vector<std::uint8_t> out(big.size());
  EXPECT_THROW(store.get("qv_pos_transactions"), DurableStore::ReadError);
  EXPECT_THROW(store.readInto("qv_pos_transactions", out), DurableStore::ReadError);
  EXPECT_EQ(store.get("qv_absent"), std::nullopt);  // an absent key is still just absent
}

}  // namespace
}  // namespace qv::host
