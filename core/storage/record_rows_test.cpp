// The growing lists kept as rows, one per element, where the storage can: what is stored,
// which rows a change writes, the move of a list stored whole, and reads that stay true to
// storage when someone else writes or a write is dropped.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <memory>

#include "core/platform/json_text.h"
#include "core/platform/test_services.h"
#include "core/storage/passphrase.h"
#include "core/storage/record_store.h"
#include "core/storage/snapshots.h"

namespace qv::storage {
namespace {

constexpr const char* kSales = "qv_pos_transactions";

struct RecordRowsTest : ::testing::Test {
  platform::TestServices env;
  RecordStore store{env.services()};

  RecordRowsTest() { env.local.supportListRows(true); }

  std::vector<platform::ListRows::Row> rows(std::string_view list) {
    return env.local.listRows()->readRows(list);
  }
  // What a store that has never read anything finds: storage itself, not a cache.
  std::string freshRead(std::string_view key) {
    RecordStore fresh(env.services());
    return fresh.readRecord(key).value_or("<none>");
  }
  std::string decrypted(std::string_view stored) {
    ValueCipher cipher(env.crypto, env.random);
    std::string out;
    return cipher.decrypt(stored, {std::string(fallbackPassphrase())}, out) ? out : "<undecryptable>";
  }
};

TEST_F(RecordRowsTest, EachElementIsARowEncryptedAsARecordIs) {
  ASSERT_TRUE(store.writeRecord(kSales, R"([{"id":"a"}, {"id":"b","n":[1,2]}, "c"])"));
  EXPECT_FALSE(env.local.getItem(kSales));  // no whole value beside the rows
  const auto stored = rows(kSales);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_TRUE(stored[0].value.starts_with("U2FsdGVkX1"));
  EXPECT_EQ(decrypted(stored[0].value), R"({"id":"a"})");
  EXPECT_EQ(decrypted(stored[1].value), R"({"id":"b","n":[1,2]})");
  EXPECT_EQ(decrypted(stored[2].value), R"("c")");
  EXPECT_EQ(freshRead(kSales), R"([{"id":"a"},{"id":"b","n":[1,2]},"c"])");
  // Keys that are no growing list keep one value.
  ASSERT_TRUE(store.writeRecord("qv_pos_products", "[1,2]"));
  EXPECT_TRUE(env.local.getItem("qv_pos_products"));
  EXPECT_TRUE(rows("qv_pos_products").empty());
}

TEST_F(RecordRowsTest, APrependWritesOnlyTheNewRows) {
  ASSERT_TRUE(store.writeJson(kSales, boost::json::array{1, 2, 3}));
  const auto before = rows(kSales);
  ASSERT_TRUE(store.prependJson(kSales, {boost::json::value(5), boost::json::value(4)}));
  {
    WriteBatch batch(store);  // two additions in one operation
    ASSERT_TRUE(store.prependJson(kSales, {boost::json::value(7)}));
    ASSERT_TRUE(store.prependJson(kSales, {boost::json::value(8)}));
    ASSERT_TRUE(batch.commit().ok);
  }
  const auto after = rows(kSales);
  ASSERT_EQ(after.size(), 7u);
  for (size_t i = 0; i < 3; ++i) {  // the rows that were there, untouched
    EXPECT_EQ(after[4 + i].id, before[i].id);
    EXPECT_EQ(after[4 + i].value, before[i].value);
  }
  EXPECT_EQ(store.readRecord(kSales), "[8,7,5,4,1,2,3]");
  EXPECT_EQ(freshRead(kSales), "[8,7,5,4,1,2,3]");
  EXPECT_EQ(boost::json::serialize(*store.readJson(kSales)), "[8,7,5,4,1,2,3]");
}

TEST_F(RecordRowsTest, AWholeListWriteChangesOnlyTheRowsThatDiffer) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    size_t newRows;  // rows written; every other row keeps its id
  };
  const Case cases[] = {
      {"one changed in the middle", "[1,2,3,4]", "[1,9,3,4]", 1},
      {"one removed", "[1,2,3,4]", "[1,3,4]", 0},
      {"one put in the middle", "[1,2,3,4]", "[1,2,7,3,4]", 1},
      {"one added at the end", "[1,2,3]", "[1,2,3,4]", 1},
      {"one added in front", "[1,2,3]", "[0,1,2,3]", 1},
      {"equal elements around the change", "[1,1,1,1]", "[1,1,2,1,1]", 1},
      {"all replaced", "[1,2]", "[3,4,5]", 3},
      {"emptied (stored whole, to read as a list)", "[1,2]", "[]", 0},
      {"from empty", "[]", "[1]", 1},
      {"unchanged", "[1,2]", "[1,2]", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(store.writeRecord(kSales, c.from));
    std::map<int64_t, std::string> before;
    for (const auto& row : rows(kSales)) before[row.id] = row.value;
    ASSERT_TRUE(store.writeRecord(kSales, c.to));
    size_t written = 0;
    for (const auto& row : rows(kSales)) {
      const auto kept = before.find(row.id);
      if (kept == before.end()) {
        ++written;
      } else {
        EXPECT_EQ(kept->second, row.value);
      }
    }
    EXPECT_EQ(written, c.newRows);
    EXPECT_EQ(freshRead(kSales), c.to);
    EXPECT_EQ(store.readRecord(kSales), c.to);
  }
}

TEST_F(RecordRowsTest, AListStoredWholeMovesToRowsOnceWhenRead) {
  // As an older version stored them: one encrypted value, one legacy plain value.
  ASSERT_TRUE(env.local.setItem(kSales, store.encryptValue(R"([{"id":"s2"},{"id":"s1"}])")).ok());
  ASSERT_TRUE(env.local.setItem("qv_pos_customers", R"([{"name":"Asha"}])").ok());
  EXPECT_EQ(store.readRecord(kSales), R"([{"id":"s2"},{"id":"s1"}])");
  EXPECT_EQ(store.readRecord("qv_pos_customers"), R"([{"name":"Asha"}])");
  for (const char* key : {kSales, "qv_pos_customers"}) {
    EXPECT_FALSE(env.local.getItem(key)) << key;
    EXPECT_FALSE(rows(key).empty()) << key;
  }
  EXPECT_EQ(decrypted(rows("qv_pos_customers")[0].value), R"({"name":"Asha"})");
  EXPECT_EQ(env.notifier.count, 0);  // a move, not a change
  EXPECT_EQ(freshRead(kSales), R"([{"id":"s2"},{"id":"s1"}])");
  ASSERT_TRUE(store.prependJson(kSales, {boost::json::object{{"id", "s3"}}}));
  EXPECT_EQ(freshRead(kSales), R"([{"id":"s3"},{"id":"s2"},{"id":"s1"}])");

  // What is not a readable list stays as it is, under its key.
  const std::string damaged = "U2FsdGVkX1+damaged/////////////////////////w==";
  ASSERT_TRUE(env.local.setItem("qv_pos_drafts", damaged).ok());
  ASSERT_TRUE(env.local.setItem("qv_pos_credit_notes", store.encryptValue(R"({"not":"a list"})")).ok());
  EXPECT_FALSE(store.readRecord("qv_pos_drafts"));
  EXPECT_EQ(store.readRecord("qv_pos_credit_notes"), R"({"not":"a list"})");
  EXPECT_EQ(env.local.getItem("qv_pos_drafts"), damaged);
  EXPECT_TRUE(env.local.getItem("qv_pos_credit_notes"));
  EXPECT_TRUE(rows("qv_pos_drafts").empty());
  EXPECT_TRUE(rows("qv_pos_credit_notes").empty());
}

TEST_F(RecordRowsTest, AValuePutUnderTheKeyReplacesTheRows) {
  // A restore writes lists whole under their keys; that value is the list from then on.
  ASSERT_TRUE(store.writeRecord(kSales, "[1,2]"));
  ASSERT_TRUE(env.local.setItem(kSales, store.encryptValue("[7]")).ok());
  EXPECT_EQ(store.readRecord(kSales), "[7]");
  EXPECT_EQ(rows(kSales).size(), 1u);
  EXPECT_FALSE(env.local.getItem(kSales));
  EXPECT_EQ(freshRead(kSales), "[7]");

  // A store that has not read the list yet counts or adds to that value, not to the rows.
  ASSERT_TRUE(env.local.setItem(kSales, store.encryptValue("[8,9]")).ok());
  EXPECT_EQ(RecordStore(env.services()).countElements(kSales), 2u);
  ASSERT_TRUE(env.local.setItem(kSales, store.encryptValue("[8,9]")).ok());
  RecordStore adding(env.services());
  ASSERT_TRUE(adding.prependJson(kSales, {boost::json::value(10)}));
  EXPECT_EQ(freshRead(kSales), "[10,8,9]");
  EXPECT_FALSE(env.local.getItem(kSales));
}

TEST_F(RecordRowsTest, AnAdditionToAListNotReadLeavesItsRowsUnread) {
  ASSERT_TRUE(store.writeRecord(kSales, "[1,2]"));
  std::vector<int64_t> ids;
  // A row no one can open: an addition that read the list would find it unreadable.
  ASSERT_TRUE(env.local.listRows()->insertRows(kSales, std::nullopt, {"not a stored value"}, ids).ok());
  const auto before = rows(kSales);
  const int told = env.notifier.count;
  RecordStore fresh(env.services());
  EXPECT_EQ(fresh.countElements(kSales), 3u);
  ASSERT_TRUE(fresh.prependJson(kSales, {boost::json::value(4), boost::json::value(3)}));
  {
    WriteBatch batch(fresh);
    ASSERT_TRUE(fresh.prependJson(kSales, {boost::json::value(6)}));
    ASSERT_TRUE(fresh.prependJson(kSales, {boost::json::value(5)}));
    EXPECT_EQ(fresh.countElements(kSales), 7u);
    ASSERT_TRUE(batch.commit().ok);
  }
  EXPECT_EQ(env.notifier.count, told + 2);  // each stored addition is a change
  const auto after = rows(kSales);
  ASSERT_EQ(after.size(), 7u);
  const char* added[] = {"5", "6", "4", "3"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(decrypted(after[i].value), added[i]) << i;
  for (size_t i = 0; i < before.size(); ++i) {  // the stored rows, untouched and behind them
    EXPECT_EQ(after[4 + i].id, before[i].id);
    EXPECT_EQ(after[4 + i].value, before[i].value);
  }
  EXPECT_EQ(fresh.countElements(kSales), 7u);
}

TEST_F(RecordRowsTest, AReadAfterAnAdditionToAListNotReadSeesTheWholeList) {
  ASSERT_TRUE(store.writeRecord(kSales, "[1,2]"));
  const auto before = rows(kSales);
  RecordStore fresh(env.services());
  {
    WriteBatch batch(fresh);
    ASSERT_TRUE(fresh.prependJson(kSales, {boost::json::value(3)}));
    EXPECT_EQ(fresh.readRecord(kSales), "[3,1,2]");
    ASSERT_TRUE(fresh.prependJson(kSales, {boost::json::value(4)}));  // the list is at hand now
    EXPECT_EQ(boost::json::serialize(*fresh.readJson(kSales)), "[4,3,1,2]");
    ASSERT_TRUE(batch.commit().ok);
  }
  EXPECT_EQ(freshRead(kSales), "[4,3,1,2]");
  const auto after = rows(kSales);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[2].id, before[0].id);
  EXPECT_EQ(after[3].id, before[1].id);

  // A list with no rows yet, and an addition dropped with its operation.
  ASSERT_TRUE(RecordStore(env.services()).prependJson("qv_acc_vouchers", {boost::json::value(9)}));
  EXPECT_EQ(freshRead("qv_acc_vouchers"), "[9]");
  {
    RecordStore dropping(env.services());
    WriteBatch batch(dropping);
    ASSERT_TRUE(dropping.prependJson(kSales, {boost::json::value(5)}));
  }
  EXPECT_EQ(freshRead(kSales), "[4,3,1,2]");
  EXPECT_EQ(rows(kSales).size(), 4u);
}

TEST_F(RecordRowsTest, ReadsAndChangesFollowAnotherWriter) {
  ASSERT_TRUE(store.writeRecord(kSales, "[1]"));
  RecordStore other(env.services());
  ASSERT_TRUE(other.prependJson(kSales, {boost::json::value(2)}));
  EXPECT_EQ(store.readRecord(kSales), "[2,1]");
  ASSERT_TRUE(other.writeRecord(kSales, "[5,6]"));
  // A change made on a list read before the other's write is not applied to stale rows.
  ASSERT_TRUE(store.writeRecord(kSales, "[3,2,1]"));
  EXPECT_EQ(freshRead(kSales), "[3,2,1]");
  ASSERT_TRUE(other.prependJson(kSales, {boost::json::value(4)}));
  EXPECT_EQ(freshRead(kSales), "[4,3,2,1]");
  store.removeRecord(kSales);
  EXPECT_TRUE(rows(kSales).empty());
  EXPECT_EQ(other.readRecord(kSales).value_or("<none>"), "<none>");
}

TEST_F(RecordRowsTest, ABatchThatFailsLeavesTheRowsAsTheyWere) {
  ASSERT_TRUE(store.writeRecord(kSales, "[1,2]"));
  ASSERT_TRUE(store.writeRecord("qv_acc_vouchers", "[10]"));
  {
    WriteBatch batch(store);
    ASSERT_TRUE(store.prependJson(kSales, {boost::json::value(3)}));
    ASSERT_TRUE(store.prependJson("qv_acc_vouchers", {boost::json::value(11)}));
    env.local.failNextCommit();
    EXPECT_FALSE(batch.commit().ok);
  }
  EXPECT_EQ(store.readRecord(kSales), "[1,2]");
  EXPECT_EQ(store.readRecord("qv_acc_vouchers"), "[10]");
  EXPECT_EQ(rows(kSales).size(), 2u);
  // And the next change starts from what is stored.
  ASSERT_TRUE(store.prependJson(kSales, {boost::json::value(4)}));
  EXPECT_EQ(freshRead(kSales), "[4,1,2]");

  // A row write refused (another key's failure comes first here): nothing of either stays.
  {
    WriteBatch batch(store);
    ASSERT_TRUE(store.prependJson(kSales, {boost::json::value(5)}));
    ASSERT_TRUE(store.writeRecord("qv_pos_products", "[1]"));
    env.local.failWritesOf("qv_pos_products");
    EXPECT_FALSE(batch.commit().ok);
    env.local.failWritesOf("");
  }
  EXPECT_EQ(freshRead(kSales), "[4,1,2]");
  EXPECT_EQ(store.readRecord(kSales), "[4,1,2]");
}

// What a figure made from the list at one change stamp may take as the only changes since:
// additions in front written by this store, and nothing else.
TEST(RecordRowsFrontAdditions, SinceAStampTheyAreThisStoresAdditionsAlone) {
  using Env = platform::TestServices;
  const auto prepend = [](RecordStore& s, int n) { ASSERT_TRUE(s.prependJson(kSales, {boost::json::value(n)})); };
  const auto failedBatch = [](Env& env, RecordStore& s) {
    WriteBatch batch(s);
    ASSERT_TRUE(s.prependJson(kSales, {boost::json::value(9)}));
    ASSERT_TRUE(s.writeRecord("qv_acc_vouchers", "[1]"));
    env.local.failNextCommit();
    EXPECT_FALSE(batch.commit().ok);
  };
  struct Case {
    const char* steps;
    std::function<void(Env&, RecordStore&)> run;
    std::optional<size_t> since;
  };
  const Case cases[] = {
      {"nothing", [](Env&, RecordStore&) {}, 0},
      {"a sale", [&](Env&, RecordStore& s) { prepend(s, 3); }, 1},
      {"sales, two of them in one batch",
       [&](Env&, RecordStore& s) {
         prepend(s, 3);
         WriteBatch batch(s);
         prepend(s, 4);
         ASSERT_TRUE(s.prependJson(kSales, {boost::json::value(5), boost::json::value(6)}));
         ASSERT_TRUE(batch.commit().ok);
       },
       4},
      {"sales to rows this store has not read",
       [&](Env&, RecordStore& s) {
         s.setCacheEnabled(false);  // nothing of the list at hand: the new rows alone are written
         s.setCacheEnabled(true);
         prepend(s, 3);
         prepend(s, 4);
       },
       2},
      {"an edit", [](Env&, RecordStore& s) { ASSERT_TRUE(s.writeRecord(kSales, "[9,2]")); }, std::nullopt},
      {"a sale, then an edit",
       [&](Env&, RecordStore& s) {
         prepend(s, 3);
         ASSERT_TRUE(s.writeRecord(kSales, "[3,9,2]"));
       },
       std::nullopt},
      {"an edit, then a sale",
       [&](Env&, RecordStore& s) {
         ASSERT_TRUE(s.writeRecord(kSales, "[9,2]"));
         prepend(s, 3);
       },
       std::nullopt},
      {"the list removed", [](Env&, RecordStore& s) { s.removeRecord(kSales); }, std::nullopt},
      {"a sale by another store on the same storage",
       [&](Env& env, RecordStore&) {
         RecordStore other(env.services());
         prepend(other, 3);
       },
       std::nullopt},
      {"a sale by another store, then one by this store",
       [&](Env& env, RecordStore& s) {
         RecordStore other(env.services());
         prepend(other, 3);
         prepend(s, 4);
       },
       std::nullopt},
      // The storage puts the list back as it stood: unchanged since.
      {"a batch that fails", failedBatch, 0},
      {"a batch that fails, then a sale",
       [&](Env& env, RecordStore& s) {
         failedBatch(env, s);
         prepend(s, 3);
       },
       1},
      {"a sale, then a batch that fails",
       [&](Env& env, RecordStore& s) {
         prepend(s, 3);
         failedBatch(env, s);
       },
       std::nullopt},
      {"a sale, then a snapshot restored",
       [&](Env&, RecordStore& s) {
         InternalSnapshots snapshots(s);
         ASSERT_TRUE(snapshots.createSnapshot());
         prepend(s, 3);
         ASSERT_TRUE(snapshots.restoreSnapshot(snapshots.listSnapshots().front().key));
       },
       std::nullopt},
      {"as many sales as are remembered",
       [&](Env&, RecordStore& s) {
         for (int n = 0; n < 1024; ++n) prepend(s, n);
       },
       1024},
      {"more sales than are remembered",
       [&](Env&, RecordStore& s) {
         for (int n = 0; n < 1025; ++n) prepend(s, n);
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    Env env;
    env.local.supportListRows(true);
    RecordStore store(env.services());
    ASSERT_TRUE(store.writeRecord(kSales, "[1,2]"));
    const uint64_t stamp = *store.changeStamp(kSales);
    c.run(env, store);
    EXPECT_EQ(store.frontAdditionsSince(kSales, stamp), c.since);
  }
  // A storage without change stamps: nothing to count from.
  Env env;
  platform::UnstampedStorage plain(env.local);
  platform::Services services{plain, env.session, env.clock, env.random, env.crypto, env.log, env.notifier};
  RecordStore store(services);
  ASSERT_TRUE(store.writeRecord(kSales, "[1,2]"));
  prepend(store, 3);
  EXPECT_EQ(store.frontAdditionsSince(kSales, 0), std::nullopt);
}

TEST_F(RecordRowsTest, AFullStorageGivesUpSnapshotsForNewRows) {
  ASSERT_TRUE(store.writeRecord(kSales, "[1]"));
  ASSERT_TRUE(store.storeEncrypted("qv_backup_1000", std::string(400, 's')));
  env.local.fillUp();
  ASSERT_TRUE(store.prependJson(kSales, {boost::json::value(2)}));
  EXPECT_FALSE(env.local.getItem("qv_backup_1000"));
  EXPECT_EQ(freshRead(kSales), "[2,1]");
  // Nothing left to give up: refused, logged, and the list as it was.
  EXPECT_FALSE(store.prependJson(kSales, {boost::json::value(std::string(500, 'x'))}));
  EXPECT_EQ(freshRead(kSales), "[2,1]");
  EXPECT_EQ(store.readRecord(kSales), "[2,1]");
}

TEST_F(RecordRowsTest, ARowThatCannotBeDecryptedMakesTheListUnreadableNotEmpty) {
  ASSERT_TRUE(store.writeRecord(kSales, "[1,2]"));
  std::vector<int64_t> ids;
  ASSERT_TRUE(env.local.listRows()->insertRows(kSales, std::nullopt, {"not a stored value"}, ids).ok());
  EXPECT_FALSE(store.readRecord(kSales));
  EXPECT_EQ(rows(kSales).size(), 3u);  // a read removes nothing
}

TEST_F(RecordRowsTest, APageIsReadWithoutReadingTheList) {
  ASSERT_TRUE(store.writeRecord(kSales, "[1,2,3,4,5,6,7,8,9,10]"));
  RecordStore fresh(env.services());
  const auto page = [&](RecordStore& s, size_t offset, size_t limit) {
    const auto read = s.readPage(kSales, offset, limit);
    return read ? boost::json::serialize(*read) : std::string("<unreadable>");
  };
  EXPECT_EQ(page(fresh, 2, 3), "[3,4,5]");
  EXPECT_EQ(page(fresh, 8, 5), "[9,10]");
  EXPECT_EQ(page(fresh, 20, 5), "[]");
  EXPECT_EQ(env.local.rowReads(kSales), 0);
  // An addition not yet stored shows in the pages of its operation.
  {
    WriteBatch batch(fresh);
    ASSERT_TRUE(fresh.prependJson(kSales, {boost::json::value(0)}));
    EXPECT_EQ(page(fresh, 0, 2), "[0,1]");
  }
  // A list at hand is not read again for a page.
  ASSERT_TRUE(store.readJson(kSales));
  const int reads = env.local.rowReads(kSales);
  EXPECT_EQ(page(store, 9, 1), "[10]");
  EXPECT_EQ(env.local.rowReads(kSales), reads);
  // A row no one can open makes a page holding it unreadable, as it does the whole list.
  std::vector<int64_t> ids;
  ASSERT_TRUE(env.local.listRows()->insertRows(kSales, std::nullopt, {"not a stored value"}, ids).ok());
  EXPECT_EQ(page(fresh, 9, 2), "<unreadable>");
  EXPECT_EQ(page(fresh, 0, 2), "[1,2]");
  EXPECT_EQ(RecordStore(env.services()).readPage("qv_acc_vouchers", 0, 5)->size(), 0u);  // nothing stored
}

TEST_F(RecordRowsTest, AListIsHandedOutInPagesWithoutBeingKept) {
  ASSERT_TRUE(store.writeRecord(kSales, "[1,2,3,4,5,6,7,8,9,10]"));
  const auto pages = [&](RecordStore& s, std::string_view key) {
    std::string out;
    const bool read = s.forEachPage(key, 4, [&](std::span<const boost::json::value> page) {
      out += boost::json::serialize(boost::json::array(page.begin(), page.end()));
    });
    return read ? out : "<unreadable>" + out;
  };
  RecordStore fresh(env.services());
  EXPECT_EQ(pages(fresh, kSales), "[1,2,3,4][5,6,7,8][9,10]");
  EXPECT_EQ(env.local.rowReads(kSales), 0);  // page by page, never the whole list
  EXPECT_EQ(pages(fresh, kSales), "[1,2,3,4][5,6,7,8][9,10]");
  ASSERT_TRUE(store.readJson(kSales));  // at hand: handed out from the parse
  const int reads = env.local.rowReads(kSales);
  EXPECT_EQ(pages(store, kSales), "[1,2,3,4][5,6,7,8][9,10]");
  EXPECT_EQ(env.local.rowReads(kSales), reads);
  EXPECT_EQ(pages(fresh, "qv_acc_vouchers"), "");  // absent: an empty list

  // The stamp moves with every change of the rows, and says nothing while a change is pending.
  const auto before = fresh.changeStamp(kSales);
  ASSERT_TRUE(before);
  EXPECT_EQ(fresh.changeStamp(kSales), before);
  {
    WriteBatch batch(fresh);
    ASSERT_TRUE(fresh.prependJson(kSales, {boost::json::value(0)}));
    EXPECT_FALSE(fresh.changeStamp(kSales));
    ASSERT_TRUE(batch.commit().ok);
  }
  EXPECT_NE(fresh.changeStamp(kSales), before);

  // A row no one can open: the pass says the list is unreadable.
  std::vector<int64_t> ids;
  ASSERT_TRUE(env.local.listRows()->insertRows(kSales, std::nullopt, {"not a stored value"}, ids).ok());
  EXPECT_EQ(pages(fresh, kSales).substr(0, 12), "<unreadable>");
}

// A list's summary here: how many numbers it holds and their sum.
RecordStore::ListSummarizer countAndSum() {
  return {[](const boost::json::array& list) {
            double sum = 0;
            for (const auto& v : list) sum += v.is_number() ? v.to_number<double>() : 0;
            return boost::json::value{{"n", list.size()}, {"sum", sum}};
          },
          [](boost::json::value& summary, const boost::json::array& front) {
            auto& o = summary.as_object();
            double sum = o["sum"].to_number<double>();
            for (const auto& v : front) sum += v.is_number() ? v.to_number<double>() : 0;
            o["n"] = o["n"].to_number<size_t>() + front.size();
            o["sum"] = sum;
          }};
}

TEST_F(RecordRowsTest, AListsSummaryIsKeptBesideItsRowsAndCarriedByAdditions) {
  const auto summarizing = [&] {
    auto made = std::make_unique<RecordStore>(env.services());
    made->summarizeList(kSales, countAndSum());
    return made;
  };
  const auto summary = [&](RecordStore& s) {
    const auto read = s.readSummary(kSales);
    std::string text = "<none>";
    if (read) platform::appendJsonText(text = "", *read);
    return text;
  };
  auto first = summarizing();
  EXPECT_EQ(summary(*first), R"({"n":0,"sum":0})");
  EXPECT_EQ(summary(store), "<none>");  // no summarizer registered there
  ASSERT_TRUE(store.writeRecord(kSales, "[1,2,3]"));

  // Made from the list once, then read from where it is kept.
  EXPECT_EQ(summary(*summarizing()), R"({"n":3,"sum":6})");
  const int reads = env.local.rowReads(kSales);
  EXPECT_EQ(summary(*summarizing()), R"({"n":3,"sum":6})");
  EXPECT_EQ(env.local.rowReads(kSales), reads);

  // Additions carry it forward, whether the list was read or not, alone or in a batch.
  ASSERT_TRUE(summarizing()->prependJson(kSales, {boost::json::value(10)}));
  auto reading = summarizing();
  ASSERT_TRUE(reading->readJson(kSales));
  {
    WriteBatch batch(*reading);
    ASSERT_TRUE(reading->prependJson(kSales, {boost::json::value(100), boost::json::value(200)}));
    ASSERT_TRUE(batch.commit().ok);
  }
  {
    auto unread = summarizing();
    WriteBatch batch(*unread);
    ASSERT_TRUE(unread->prependJson(kSales, {boost::json::value(1000)}));
    ASSERT_TRUE(batch.commit().ok);
  }
  const int readsBefore = env.local.rowReads(kSales);
  EXPECT_EQ(summary(*summarizing()), R"({"n":7,"sum":1316})");
  EXPECT_EQ(env.local.rowReads(kSales), readsBefore);

  // A dropped operation leaves it as it was; any other change drops it, and the next reader
  // makes it again from the list.
  env.local.failNextCommit();
  {
    auto failing = summarizing();
    WriteBatch batch(*failing);
    ASSERT_TRUE(failing->prependJson(kSales, {boost::json::value(5)}));
    ASSERT_TRUE(failing->writeRecord("qv_pos_products", "[]"));  // two keys: one transaction
    EXPECT_FALSE(batch.commit().ok);
  }
  EXPECT_EQ(summary(*summarizing()), R"({"n":7,"sum":1316})");
  ASSERT_TRUE(store.writeRecord(kSales, "[4,4]"));
  EXPECT_EQ(summary(*summarizing()), R"({"n":2,"sum":8})");
  EXPECT_GT(env.local.rowReads(kSales), readsBefore);

  // A summary the summarizer cannot carry forward is not kept: the next reader makes it.
  auto refusing = std::make_unique<RecordStore>(env.services());
  auto carried = countAndSum();
  carried.addFront = [](boost::json::value& summary, const boost::json::array&) { summary = nullptr; };
  refusing->summarizeList(kSales, carried);
  EXPECT_EQ(summary(*refusing), R"({"n":2,"sum":8})");
  ASSERT_TRUE(refusing->prependJson(kSales, {boost::json::value(1)}));
  EXPECT_EQ(summary(*summarizing()), R"({"n":3,"sum":9})");

  // An unreadable list has none.
  std::vector<int64_t> ids;
  ASSERT_TRUE(env.local.listRows()->insertRows(kSales, std::nullopt, {"not a stored value"}, ids).ok());
  EXPECT_EQ(summary(*summarizing()), "<none>");
}

TEST_F(RecordRowsTest, ASnapshotRestoreRemovesAListTheSnapshotDidNotHold) {
  InternalSnapshots snapshots(store);
  ASSERT_TRUE(snapshots.createSnapshot());  // no credit notes yet
  const std::string key = snapshots.listSnapshots().front().key;
  ASSERT_TRUE(store.writeRecord("qv_pos_credit_notes", R"([{"id":"cn1"}])"));
  ASSERT_TRUE(store.writeRecord(kSales, R"([{"id":"s1"}])"));
  ASSERT_TRUE(snapshots.restoreSnapshot(key));
  EXPECT_FALSE(store.readRecord("qv_pos_credit_notes"));
  EXPECT_TRUE(rows("qv_pos_credit_notes").empty());
}

}  // namespace
}  // namespace qv::storage
