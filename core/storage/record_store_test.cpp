/*
 * Exercises the record store end to end against the test services. A write is encrypted under the
 * current passphrase, lands in env.local and tells the notifier. A read tries the candidate
 * passphrases and may be answered from a cache, which has to follow changes made directly in
 * env.local. While a WriteBatch is open, writes and removals are held back until the outermost
 * commit. Many tests share one pattern: arrange storage or arm a failure, act through the store,
 * then compare the decrypted answer, the raw stored text, the notice count and the log.
 */
#include "core/storage/record_store.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <new>

#include "core/platform/test_services.h"
#include "core/storage/passphrase.h"

namespace qv::storage {
namespace {

using platform::SetStatus;

// GoogleTest builds a new fixture for each test, so storage, notices and log start afresh. env
// must stay declared before store: members are constructed in declaration order, and store is
// built from env.services().
struct RecordStoreTest : ::testing::Test {
  platform::TestServices env;
  RecordStore store{env.services()};

  // Looks at storage directly, without the store's decryption, batch or cache. The marker keeps a
  // missing key apart from one that holds an empty string.
  std::string raw(std::string_view key) { return env.local.getItem(key).value_or("<absent>"); }
  // Switches the device the store believes it runs on, by writing the scrambled identifier where
  // the passphrase lookup finds it. A failed ASSERT in these helpers returns from the helper
  // alone, so the test body would run on.
  void cacheIdentifier(std::string_view id) {
    ASSERT_TRUE(env.local.setItem(keys::kDeviceIdCache, scrambleIdentifier(id)).ok());
  }
  // Goes through storeEncrypted rather than writeRecord, so setting up snapshots adds no notice.
  // The size is that of the plain text, and the digits in the key are what eviction orders by.
  void putSnapshot(std::string_view millis, size_t size) {
    ASSERT_TRUE(store.storeEncrypted("qv_backup_" + std::string(millis), std::string(size, 's')));
  }
};

// The prefix shows the stored text is the encrypted form, not the JSON. The single notice belongs
// to the write; the read adds none.
TEST_F(RecordStoreTest, WritesEncryptedAndReadsBack) {
  ASSERT_TRUE(store.writeRecord("qv_pos_products", R"([{"name":"Tea"}])"));
  EXPECT_TRUE(raw("qv_pos_products").starts_with("U2FsdGVkX1"));
  EXPECT_EQ(store.readRecord("qv_pos_products"), R"([{"name":"Tea"}])");
  EXPECT_EQ(env.notifier.count, 1);
}

// Equal records give unequal stored texts, so comparing stored texts cannot tell whether a
// record's content is unchanged.
TEST_F(RecordStoreTest, TwoWritesOfTheSameRecordStoreDifferentTexts) {
  ASSERT_TRUE(store.writeRecord("qv_tax_settings", "{}"));
  const std::string first = raw("qv_tax_settings");
  ASSERT_TRUE(store.writeRecord("qv_tax_settings", "{}"));
  EXPECT_NE(first, raw("qv_tax_settings"));
}

// The current passphrase changes as soon as an identifier is cached, while the stored text is
// still under the old one. Reading therefore has to keep the fallback among its candidates, or
// records written earlier would be lost to the user.
TEST_F(RecordStoreTest, RecordWrittenBeforeTheIdentifierIsCachedStaysReadable) {
  EXPECT_EQ(store.currentPassphrase(), fallbackPassphrase());
  ASSERT_TRUE(store.writeRecord("qv_pos_customers", "[1]"));
  cacheIdentifier("3f2b9c1e-7a4d-4e8f-b1c2-d3e4f5a6b7c8");
  EXPECT_EQ(store.currentPassphrase(), devicePassphrase("3f2b9c1e-7a4d-4e8f-b1c2-d3e4f5a6b7c8"));
  EXPECT_EQ(store.readRecord("qv_pos_customers"), "[1]");
  // New writes use the device passphrase: the fallback alone no longer opens them.
  ASSERT_TRUE(store.writeRecord("qv_pos_customers", "[2]"));
  // A separate cipher given just the fallback is needed here. The store tries the fallback too, so
  // its own successful read could not show which passphrase the new write used.
  ValueCipher cipher(env.crypto, env.random);
  std::string out;
  EXPECT_FALSE(cipher.decrypt(raw("qv_pos_customers"), {std::string(fallbackPassphrase())}, out));
  EXPECT_EQ(store.readRecord("qv_pos_customers"), "[2]");
}

// The identifier is replaced, so the passphrase of device-one is no longer a candidate. A read of
// nullopt thus does not prove that the key is free: a caller that then writes a default would
// overwrite a record it merely could not open.
TEST_F(RecordStoreTest, RecordsOfAnotherDeviceReadAsNothingAndStayStored) {
  cacheIdentifier("device-one");
  ASSERT_TRUE(store.writeRecord("qv_pos_drafts", "[]"));
  const std::string stored = raw("qv_pos_drafts");
  cacheIdentifier("device-two");
  EXPECT_EQ(store.readRecord("qv_pos_drafts"), std::nullopt);
  EXPECT_EQ(raw("qv_pos_drafts"), stored);
}

// The key decides the profile, and the profile decides whether plain JSON is accepted. For the
// serial, 17 is returned as it stands, the storage then holds an encrypted text, and a second read
// still gives 17. The strict key reads as nothing and keeps its plain text.
TEST_F(RecordStoreTest, LegacyPlainJsonIsUpgradedExceptInTheStrictProfile) {
  struct Case {
    const char* key;
    const char* legacy;
    bool readable;
  } cases[] = {
      {"qv_pos_products", R"([{"name":"Tea"}])", true},  // reclaiming
      {"qv_pos_serial_continuous", "17", true},          // a bare number is JSON
      {"qv_acc_ledgers", R"([{"id":"led-cash"}])", true},  // dropping
      {"qv_msg_email", R"({"host":"smtp"})", false},     // strict
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(env.local.setItem(c.key, c.legacy).ok());
    // Taken per case because the cases share one notifier. The upgrade does write to storage, so
    // this also shows that it bypasses the notice a normal write sends.
    const int notices = env.notifier.count;
    if (c.readable) {
      EXPECT_EQ(store.readRecord(c.key), c.legacy);
      EXPECT_TRUE(raw(c.key).starts_with("U2FsdGVkX1"));  // upgraded in place
      EXPECT_EQ(store.readRecord(c.key), c.legacy);        // and still the same record
    } else {
      EXPECT_EQ(store.readRecord(c.key), std::nullopt);
      EXPECT_EQ(raw(c.key), c.legacy);
    }
    EXPECT_EQ(env.notifier.count, notices);  // reading never tells the mirror
  }
}

// The legacy value is stored first and the storage filled afterwards, so the upgrade finds no
// room. The read must still succeed, and the plain text must survive the failed attempt.
TEST_F(RecordStoreTest, LegacyValueThatCannotBeUpgradedIsStillReturned) {
  ASSERT_TRUE(env.local.setItem("qv_pos_products", "[1,2]").ok());
  env.local.fillUp();
  EXPECT_EQ(store.readRecord("qv_pos_products"), "[1,2]");
  EXPECT_EQ(raw("qv_pos_products"), "[1,2]");
}

// Three different states give the same nullopt: text that is neither encrypted nor JSON, an empty
// string, and a key that was not set. None of them is logged, so a caller has no sign of which one
// it met.
TEST_F(RecordStoreTest, UnreadableAndEmptyValuesReadAsNothingAndStayInPlace) {
  ASSERT_TRUE(env.local.setItem("qv_pos_customers", "hello").ok());
  ASSERT_TRUE(env.local.setItem("qv_pos_services", "").ok());
  EXPECT_EQ(store.readRecord("qv_pos_customers"), std::nullopt);
  EXPECT_EQ(store.readRecord("qv_pos_services"), std::nullopt);
  EXPECT_EQ(store.readRecord("qv_pos_drafts"), std::nullopt);
  EXPECT_EQ(raw("qv_pos_customers"), "hello");
  EXPECT_EQ(raw("qv_pos_services"), "");
  EXPECT_TRUE(env.log.entries.empty());
}

// The snapshots are stored in the order 3, 1, 2, so evicting by insertion would remove the wrong
// one. Removing 1 frees a 300-character snapshot, enough for the 150-character record, and
// recovery stops there with 2 and 3 kept.
TEST_F(RecordStoreTest, StorageFullEvictsSnapshotsOldestFirstUntilTheWriteFits) {
  putSnapshot("1700000000003", 300);
  putSnapshot("1700000000001", 300);
  putSnapshot("1700000000002", 300);
  env.local.fillUp();
  const int notices = env.notifier.count;
  // Larger than the free space, smaller than what one snapshot frees.
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", std::string(150, 't')));
  EXPECT_EQ(raw("qv_backup_1700000000001"), "<absent>");
  EXPECT_NE(raw("qv_backup_1700000000002"), "<absent>");
  EXPECT_NE(raw("qv_backup_1700000000003"), "<absent>");
  EXPECT_EQ(store.readRecord("qv_pos_transactions"), std::string(150, 't'));
  // One notice for the record itself; the evicted snapshot adds none, although removeRecord on a
  // snapshot would.
  EXPECT_EQ(env.notifier.count, notices + 1);
  EXPECT_TRUE(env.log.entries.empty());
}

// Evicting the one small snapshot cannot make room for 2000 characters. The write then reports
// false, but the earlier record keeps its exact stored text, so a failed overwrite costs the
// snapshot and not the data.
TEST_F(RecordStoreTest, StorageFullWithNothingToEvictFailsAndLogsTheKey) {
  putSnapshot("1700000000001", 10);
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[]"));
  const std::string before = raw("qv_pos_transactions");
  env.local.fillUp();
  const int notices = env.notifier.count;
  EXPECT_FALSE(store.writeRecord("qv_pos_transactions", std::string(2000, 'x')));
  EXPECT_EQ(env.log.lines(),
            std::vector<std::string>{
                "[storage] Quota exceeded and could not be reclaimed for key: qv_pos_transactions"});
  EXPECT_EQ(raw("qv_backup_1700000000001"), "<absent>");  // evicted in the attempt
  EXPECT_EQ(raw("qv_pos_transactions"), before);
  EXPECT_EQ(env.notifier.count, notices);
}

TEST_F(RecordStoreTest, RetryFailingForAnotherReasonStopsTheRecovery) {
  putSnapshot("1700000000001", 10);
  putSnapshot("1700000000002", 10);
  env.local.fillUp();
  // Counts writes from here. Write 1 is refused because storage is full, snapshot 1 is evicted,
  // and write 2, the retry, fails for a reason that more space would not cure. Recovery ends at
  // that point, which leaves snapshot 2 in place.
  env.local.failWrite(2, SetStatus::Failed, "InvalidStateError: gone");
  EXPECT_FALSE(store.writeRecord("qv_pos_products", std::string(500, 'p')));
  EXPECT_EQ(env.log.lines(),
            std::vector<std::string>{"[storage] setItem retry failed: InvalidStateError: gone"});
  EXPECT_NE(raw("qv_backup_1700000000002"), "<absent>");
}

// How a refused write is reported depends on the key's profile: two profiles log under their own
// prefix and return false, while the strict one throws and logs nothing. Callers that write strict
// keys must therefore handle StorageWriteError as well as the returned value.
TEST_F(RecordStoreTest, WriteFailuresAreLoggedPerProfile) {
  struct Case {
    const char* key;
    SetStatus status;
    const char* logged;  // nullptr: raised to the caller instead
  } cases[] = {
      {"qv_pos_products", SetStatus::Failed, "[storage] setItem failed: UnknownError: disk"},
      {"qv_acc_vouchers", SetStatus::Failed, "[accounting-storage] setItem failed: UnknownError: disk"},
      {"qv_acc_vouchers", SetStatus::QuotaExceeded,
       "[accounting-storage] localStorage quota exceeded writing qv_acc_vouchers"},
      {"qv_msg_sms", SetStatus::Failed, nullptr},
      {"qv_msg_sms", SetStatus::QuotaExceeded, nullptr},
  };
  // Gives eviction something to remove, so the check after the loop means something. The
  // reclaiming key fails here for a reason other than space, and the full-storage cases use the
  // other two profiles.
  putSnapshot("1700000000001", 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.status == SetStatus::Failed ? " failed" : " full"));
    env.log.clear();
    const int notices = env.notifier.count;
    env.local.failWrite(1, c.status, "UnknownError: disk");
    if (c.logged) {
      EXPECT_FALSE(store.writeRecord(c.key, "[]"));
      EXPECT_EQ(env.log.lines(), std::vector<std::string>{c.logged});
    } else {
      EXPECT_THROW((void)store.writeRecord(c.key, "[]"), StorageWriteError);
      EXPECT_TRUE(env.log.entries.empty());
    }
    EXPECT_EQ(raw(c.key), "<absent>");
    EXPECT_EQ(env.notifier.count, notices);
  }
  EXPECT_NE(raw("qv_backup_1700000000001"), "<absent>");  // only the reclaiming profile evicts
}

// The two ways to write an encrypted value differ in the notice: writeRecord sends one and
// storeEncrypted does not. Removal sends one even for a key that was stored quietly.
TEST_F(RecordStoreTest, StoreEncryptedDoesNotTellTheMirrorButRemoveDoes) {
  ASSERT_TRUE(store.storeEncrypted("qv_backup_1700000000001", "{}"));
  EXPECT_EQ(env.notifier.count, 0);
  EXPECT_EQ(store.readRecord("qv_backup_1700000000001"), "{}");
  store.removeRecord("qv_backup_1700000000001");
  EXPECT_EQ(raw("qv_backup_1700000000001"), "<absent>");
  EXPECT_EQ(env.notifier.count, 1);
}

// No identifier is cached at first, so the value is encrypted under the fallback. Unlike
// readRecord, decryptValue does not accept legacy plain JSON: "[1]" gives nullopt.
TEST_F(RecordStoreTest, EncryptAndDecryptValueFollowThePassphrase) {
  const std::string stored = store.encryptValue("{\"a\":1}");
  EXPECT_EQ(store.decryptValue(stored), "{\"a\":1}");
  cacheIdentifier("some-device");
  EXPECT_EQ(store.decryptValue(stored), "{\"a\":1}");  // fallback is still a candidate
  EXPECT_EQ(store.decryptValue("[1]"), std::nullopt);
}

TEST_F(RecordStoreTest, JsonReadsAreSharedUntilTheStoredTextChanges) {
  ASSERT_TRUE(store.writeJson("qv_pos_products", boost::json::array{1, 2}));
  const auto first = store.readJson("qv_pos_products");
  ASSERT_TRUE(first);
  EXPECT_EQ(boost::json::serialize(*first), "[1,2]");
  // Compares pointers, not contents: the second read must hand out the very same parse. Readers
  // share it, so it has to be treated as read-only.
  EXPECT_EQ(store.readJson("qv_pos_products"), first);  // same stored text: cached

  // Changed behind the store's back (another writer, a restore): never stale.
  ASSERT_TRUE(env.local.setItem("qv_pos_products", store.encryptValue("[3]")).ok());
  EXPECT_EQ(boost::json::serialize(*store.readJson("qv_pos_products")), "[3]");
  // A new passphrase changes the candidates: the old text is decrypted afresh.
  cacheIdentifier("other-device");
  EXPECT_EQ(boost::json::serialize(*store.readJson("qv_pos_products")), "[3]");
  EXPECT_EQ(store.readJson("qv_pos_missing"), nullptr);
  // Decrypts correctly but does not parse. readJson answers nullptr, the same as for a missing
  // key, so nullptr alone does not mean that nothing is stored.
  ASSERT_TRUE(env.local.setItem("qv_pos_drafts", store.encryptValue("not json")).ok());
  EXPECT_EQ(store.readJson("qv_pos_drafts"), nullptr);
}

// Runs the same steps over two storages, because the store has two ways to notice a change: by
// change stamps, or by comparing the stored text when there are none. Both must give the same
// answers.
TEST(RecordStoreCache, NeverAnswersAValueStorageNoLongerHolds) {
  for (const bool stamped : {true, false}) {
    SCOPED_TRACE(stamped ? "storage with change stamps" : "storage without");
    platform::TestServices env;
    env.local.supportTransactions(true);
    platform::UnstampedStorage unstamped(env.local);  // the store must compare the stored text
    platform::Services services = env.services();
    // Swaps the storage alone. The other services are the same objects, and the wrapper sits over
    // env.local, so direct writes to env.local below are visible to the store in both runs.
    platform::Services viaWrapper{unstamped,   services.session, services.clock, services.random,
                                  services.crypto, services.log, services.notifier};
    RecordStore store(stamped ? services : viaWrapper);
    const auto read = [&] { return store.readRecord("qv_pos_products").value_or("<none>"); };

    ASSERT_TRUE(store.writeRecord("qv_pos_products", "[1]"));
    EXPECT_EQ(read(), "[1]");
    // Another writer: a new value, a removal, then one dropped with its transaction.
    ASSERT_TRUE(env.local.setItem("qv_pos_products", store.encryptValue("[2]")).ok());
    EXPECT_EQ(read(), "[2]");
    ASSERT_TRUE(env.local.removeItem("qv_pos_products").ok());
    EXPECT_EQ(read(), "<none>");
    ASSERT_TRUE(store.writeRecord("qv_pos_products", "[3]"));
    ASSERT_TRUE(env.local.beginTransaction());
    ASSERT_TRUE(env.local.setItem("qv_pos_products", store.encryptValue("[4]")).ok());
    // This read can fill the cache with a value that exists just inside the transaction. Ending it
    // with false drops [4], so the next read has to return to [3] instead of trusting what it saw
    // a moment ago.
    EXPECT_EQ(read(), "[4]");
    ASSERT_TRUE(env.local.endTransaction(false).ok());
    EXPECT_EQ(read(), "[3]");
    // The store's own write dropped with the storage's transaction.
    ASSERT_TRUE(env.local.beginTransaction());
    // Here the store itself wrote the value, so it may know [5] without having read it. Its own
    // successful write is no proof that the value lasts beyond the storage's transaction.
    ASSERT_TRUE(store.writeRecord("qv_pos_products", "[5]"));
    EXPECT_EQ(read(), "[5]");
    ASSERT_TRUE(env.local.endTransaction(false).ok());
    EXPECT_EQ(read(), "[3]");
  }
}

TEST_F(RecordStoreTest, TakenJsonNeverChangesWhatAReaderHolds) {
  ASSERT_TRUE(store.writeJson("qv_pos_products", boost::json::array{1, 2}));
  const auto reader = store.readJson("qv_pos_products");  // shared: the take must copy
  // takeJson gives the caller a value it may change. As reader still holds the shared parse,
  // handing that over would turn its [1,2] into [1,2,3] at the push below.
  auto taken = store.takeJson("qv_pos_products");
  ASSERT_TRUE(taken);
  taken->as_array().push_back(3);
  EXPECT_EQ(boost::json::serialize(*reader), "[1,2]");
  ASSERT_TRUE(store.writeJson("qv_pos_products", std::move(*taken)));
  EXPECT_EQ(boost::json::serialize(*reader), "[1,2]");

  // Unshared, the parse itself is handed over; the store still answers the stored list.
  auto again = store.takeJson("qv_pos_products");
  ASSERT_TRUE(again);
  // The store has given its parse away, so the next readJson must not answer from it. It returns
  // the stored [1,2,3], without the 4.
  again->as_array().push_back(4);  // changed but not written back
  EXPECT_EQ(boost::json::serialize(*store.readJson("qv_pos_products")), "[1,2,3]");
  EXPECT_FALSE(store.takeJson("qv_pos_missing"));
}

// Follows prependJson through its different starting points: no record, a parse held by a reader,
// a parse held by the store alone, an empty addition, unusual spacing and a value that is not a
// list. The text and the parsed list must agree after each step.
TEST_F(RecordStoreTest, PrependExtendsTheStoredTextAndKeepsReadsInStep) {
  const auto prepend = [&](std::initializer_list<int> items) {
    return store.prependJson("qv_acc_vouchers", std::vector<boost::json::value>(items.begin(), items.end()));
  };
  ASSERT_TRUE(prepend({1}));  // nothing stored yet
  EXPECT_EQ(store.readRecord("qv_acc_vouchers"), "[1]");
  const auto reader = store.readJson("qv_acc_vouchers");  // parsed and shared
  // New items keep their own order and go in front as a group: {2, 3} before [1] gives [2,3,1],
  // not [3,2,1]. The reader's older parse stays [1].
  ASSERT_TRUE(prepend({2, 3}));
  EXPECT_EQ(store.readRecord("qv_acc_vouchers"), "[2,3,1]");
  EXPECT_EQ(boost::json::serialize(*store.readJson("qv_acc_vouchers")), "[2,3,1]");
  EXPECT_EQ(boost::json::serialize(*reader), "[1]");
  ASSERT_TRUE(prepend({4}));  // the parse is the store's alone now: changed in place
  EXPECT_EQ(boost::json::serialize(*store.readJson("qv_acc_vouchers")), "[4,2,3,1]");
  // An empty addition succeeds and leaves the list as it was; a stray comma in front of the 4
  // would break the text.
  ASSERT_TRUE(prepend({}));
  EXPECT_EQ(store.readRecord("qv_acc_vouchers"), "[4,2,3,1]");

  // The spaces and the line break around the brackets must not hide that this is a list. The
  // parsed form is compared because the spacing of the resulting text is not part of the rule.
  ASSERT_TRUE(store.writeRecord("qv_acc_vouchers", " [ 7 , 8 ] \n"));
  ASSERT_TRUE(prepend({6}));
  EXPECT_EQ(boost::json::serialize(*store.readJson("qv_acc_vouchers")), "[6,7,8]");
  // Covers an object, an unfinished list, an empty text and a bare number. Each is replaced by a
  // fresh [5], so prepending succeeds but drops whatever the key held before.
  for (const char* notAList : {"{}", "[", "", "7"}) {
    ASSERT_TRUE(store.writeRecord("qv_acc_vouchers", notAList));
    ASSERT_TRUE(prepend({5}));
    EXPECT_EQ(store.readRecord("qv_acc_vouchers"), "[5]") << notAList;
  }
}

TEST_F(RecordStoreTest, TextsHeldByReadersSurviveLaterWrites) {
  // Replaced texts lend their memory to the next write only when no one holds them.
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", std::string(3000, 'a')));
  // Holds the stored text itself rather than a copy. The later writes are longer, and there are
  // three of them, so memory wrongly reused at any of these steps would show up as changed letters
  // in held.
  const auto held = store.readShared("qv_pos_transactions");
  for (const char c : {'b', 'c', 'd'}) {
    ASSERT_TRUE(store.writeJson("qv_pos_transactions", boost::json::string(std::string(4000, c))));
  }
  EXPECT_EQ(*held, std::string(3000, 'a'));
  // The quotes come from writeJson, which stores a JSON string and not the bare characters.
  EXPECT_EQ(*store.readRecord("qv_pos_transactions"), '"' + std::string(4000, 'd') + '"');
}

// Inside a batch the store answers from the pending changes while raw still shows the old state.
// The inner batch's commit reports ok but stores nothing, since the outer one decides.
TEST_F(RecordStoreTest, BatchWritesEachKeyOnceAtCommit) {
  ASSERT_TRUE(store.writeRecord("qv_pos_drafts", "[\"old\"]"));
  const int setsBefore = env.local.setCalls();
  const int noticesBefore = env.notifier.count;
  {
    WriteBatch batch(store);
    ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[1]"));
    ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[2,1]"));
    store.removeRecord("qv_pos_drafts");
    EXPECT_EQ(store.readRecord("qv_pos_transactions"), "[2,1]");  // sees its own writes
    EXPECT_EQ(store.readRecord("qv_pos_drafts"), std::nullopt);
    EXPECT_EQ(raw("qv_pos_transactions"), "<absent>");  // nothing stored yet
    {
      WriteBatch inner(store);  // joins the outer batch
      ASSERT_TRUE(store.writeRecord("qv_pos_customers", "[\"c\"]"));
      EXPECT_TRUE(inner.commit().ok);
    }
    EXPECT_EQ(raw("qv_pos_customers"), "<absent>");
    EXPECT_TRUE(batch.commit().ok);
  }
  // Two sets for three keys: the two writes of qv_pos_transactions collapse into the last one,
  // qv_pos_customers takes the second, and the removal of qv_pos_drafts is not a set. The notices
  // count changed keys, removal included, hence 3.
  EXPECT_EQ(env.local.setCalls() - setsBefore, 2);
  EXPECT_EQ(store.readRecord("qv_pos_transactions"), "[2,1]");
  EXPECT_EQ(store.readRecord("qv_pos_customers"), "[\"c\"]");
  EXPECT_EQ(raw("qv_pos_drafts"), "<absent>");
  EXPECT_EQ(env.notifier.count - noticesBefore, 3);
}

// A batch checks a cached value against storage once and then relies on it, which spares repeated
// checks in one operation. That trust must end with the batch: the read after the commit sees [2],
// and the next batch sees [3].
TEST_F(RecordStoreTest, AValueCheckedOnceInABatchIsNotReadAgainInIt) {
  ASSERT_TRUE(store.writeJson("qv_pos_products", boost::json::array{1}));
  const auto changeBehindTheStore = [&](const char* text) {
    ASSERT_TRUE(env.local.setItem("qv_pos_products", store.encryptValue(text)).ok());
  };
  {
    WriteBatch batch(store);
    EXPECT_EQ(boost::json::serialize(*store.readJson("qv_pos_products")), "[1]");
    // Nothing writes storage during one operation; were it to, the batch keeps its reading.
    changeBehindTheStore("[2]");
    EXPECT_EQ(boost::json::serialize(*store.readJson("qv_pos_products")), "[1]");
    EXPECT_TRUE(batch.commit().ok);
  }
  EXPECT_EQ(boost::json::serialize(*store.readJson("qv_pos_products")), "[2]");
  changeBehindTheStore("[3]");
  WriteBatch next(store);  // a new operation checks again
  EXPECT_EQ(boost::json::serialize(*store.readJson("qv_pos_products")), "[3]");
}

// The inner batch goes out of scope without a commit, and that dooms the outer one: its commit
// returns false and drops its own write too. Code that opens a nested batch must commit it on
// every successful path.
TEST_F(RecordStoreTest, AbandonedBatchWritesNothing) {
  {
    WriteBatch batch(store);
    ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[1]"));
    {
      WriteBatch inner(store);
      ASSERT_TRUE(store.writeRecord("qv_pos_customers", "[]"));
    }  // refused midway: the whole operation is abandoned
    EXPECT_FALSE(batch.commit().ok);
  }
  EXPECT_EQ(raw("qv_pos_transactions"), "<absent>");
  EXPECT_EQ(raw("qv_pos_customers"), "<absent>");
  EXPECT_EQ(env.notifier.count, 0);
}

// Grouped writes are not switched on here, so the store itself has to undo the keys it already
// wrote. Keys are written in the order they were first staged: transactions, products, customers.
TEST_F(RecordStoreTest, BatchCommitIsAllOrNothing) {
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[0]"));
  const struct {
    const char* name;
    int failingWrite;  // of the batch's three keys
    std::function<void()> fail;
  } cases[] = {
      {"second write refused", 2, [&] { env.local.failWrite(2); }},
      {"third write finds storage full", 3,
       [&] { env.local.failWrite(3, SetStatus::QuotaExceeded, "QuotaExceededError: full"); }},
  };
  for (const auto& c : cases) {
    WriteBatch batch(store);
    ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[1]"));
    ASSERT_TRUE(store.writeRecord("qv_pos_products", "[2]"));
    ASSERT_TRUE(store.writeRecord("qv_pos_customers", "[3]"));
    // Armed after the staged writes, which do not reach storage, so the count runs over the
    // commit's own writes. With 2, transactions is stored, products is refused, and transactions
    // must go back to [0].
    c.fail();
    const BatchResult result = batch.commit();
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.failedKey, c.failingWrite == 2 ? "qv_pos_products" : "qv_pos_customers");
    // The keys written before the failure hold what they held before the batch.
    EXPECT_EQ(store.readRecord("qv_pos_transactions"), "[0]") << c.name;
    EXPECT_EQ(raw("qv_pos_products"), "<absent>") << c.name;
    EXPECT_EQ(raw("qv_pos_customers"), "<absent>") << c.name;
  }
}

// A storage that groups writes gets each batch as one transaction; a key that cannot be
// written or a commit that fails keeps none of it, and reads afterwards see what is stored.
TEST_F(RecordStoreTest, ABatchIsOneTransactionWhereTheStorageGroupsWrites) {
  env.local.supportTransactions(true);
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[0]"));
  const auto writeThree = [&](const char* value) {
    WriteBatch batch(store);
    EXPECT_TRUE(store.writeRecord("qv_pos_transactions", value));
    EXPECT_TRUE(store.writeRecord("qv_pos_products", value));
    EXPECT_TRUE(store.writeRecord("qv_pos_customers", value));
    return batch.commit();
  };
  ASSERT_TRUE(writeThree("[1]").ok);
  EXPECT_EQ(env.local.commits(), 1);
  EXPECT_EQ(store.readRecord("qv_pos_customers"), "[1]");

  // Fails by key rather than by count, so the first two keys enter the transaction before the
  // third is refused. Both must vanish with it.
  env.local.failWritesOf("qv_pos_customers");
  BatchResult failed = writeThree("[2]");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.failedKey, "qv_pos_customers");
  env.local.failWritesOf("");
  // Here the three writes are accepted and the commit itself fails. The commit count stays at 1,
  // and the reads below must give [1], not the [3] the store had just handed to storage.
  env.local.failNextCommit();
  EXPECT_FALSE(writeThree("[3]").ok);
  EXPECT_EQ(env.local.commits(), 1);
  for (const char* key : {"qv_pos_transactions", "qv_pos_products", "qv_pos_customers"}) {
    EXPECT_EQ(store.readRecord(key), "[1]") << key;
  }
}

// removeRecord inside a batch can only note the removal, so its failure surfaces at commit. The
// write that shares the batch must then be absent as well.
TEST_F(RecordStoreTest, ARemovalThatFailsFailsTheBatch) {
  ASSERT_TRUE(store.writeRecord("qv_pos_drafts", "[1]"));
  WriteBatch batch(store);
  store.removeRecord("qv_pos_drafts");
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[2]"));
  env.local.failRemovals(true);
  EXPECT_FALSE(batch.commit().ok);
  env.local.failRemovals(false);
  EXPECT_EQ(store.readRecord("qv_pos_drafts"), "[1]");
  EXPECT_EQ(raw("qv_pos_transactions"), "<absent>");
}

// A read the storage cannot answer is not "no record": the operation fails, nothing is written
// back on its strength, and the record is untouched.
TEST_F(RecordStoreTest, AFailedReadFailsTheOperationAndLeavesTheRecord) {
  ASSERT_TRUE(store.writeJson("qv_pos_transactions", boost::json::parse(R"([{"id":"a"}])")));
  store.setCacheEnabled(false);  // the failure is met by a read that goes to storage
  const std::string before = raw("qv_pos_transactions");
  env.local.failReads(true);
  EXPECT_THROW(store.readRecord("qv_pos_transactions"), platform::StorageReadError);
  // Prepending starts with a read. Were the failed read taken for an empty list, the store would
  // write a list with just b and wipe out a, so the error has to reach the caller before any
  // write.
  EXPECT_THROW((void)store.prependJson("qv_pos_transactions", {boost::json::object{{"id", "b"}}}),
               platform::StorageReadError);
  {
    // The batch is left without a commit after the error, as an operation would leave it when the
    // exception passes through. The stored text must be unchanged afterwards.
    WriteBatch batch(store);
    EXPECT_THROW((void)store.takeJson("qv_pos_transactions"), platform::StorageReadError);
  }
  env.local.failReads(false);
  EXPECT_EQ(raw("qv_pos_transactions"), before);
  EXPECT_EQ(store.readRecord("qv_pos_transactions"), R"([{"id":"a"}])");
}

// A stored list that does not parse must not be extended as text: that keeps it damaged, and
// every record added to it would read as nothing.
TEST_F(RecordStoreTest, ADamagedListIsNotExtendedInPlace) {
  // The first two samples open with [ and close with ], so looking at the ends is not enough. The
  // third would become [{"id":"b"},[] when extended as text, still one bracket short. Starting a
  // new list loses the damaged text but keeps the new record readable.
  for (const char* damaged : {R"([{"id":"a"} x])", R"([{"id":"a"},])", "[[]"}) {
    ASSERT_TRUE(store.writeRecord("qv_pos_transactions", damaged));
    store.setCacheEnabled(false);  // as after a restart: the text is read from storage
    store.setCacheEnabled(true);
    ASSERT_TRUE(store.prependJson("qv_pos_transactions", {boost::json::object{{"id", "b"}}}));
    const auto list = store.readJson("qv_pos_transactions");
    ASSERT_TRUE(list) << damaged;
    EXPECT_EQ(boost::json::serialize(*list), R"([{"id":"b"}])") << damaged;
  }
}

// An operation cut short without unwinding (an error thrown through WebAssembly frames runs
// no destructors) leaves its batch open; the next operation's entry discards it, so later
// writes are stored again rather than joining a batch nobody commits.
TEST_F(RecordStoreTest, ABatchLeftOpenIsDiscardedAtTheNextOperation) {
  // Raw memory with placement new lets the object be abandoned: the compiler runs no destructor
  // for it. An ordinary local batch would close itself at the end of its scope and could not show
  // this state.
  alignas(WriteBatch) unsigned char never[sizeof(WriteBatch)];
  new (never) WriteBatch(store);  // its destructor never runs
  ASSERT_TRUE(store.writeRecord("qv_pos_customers", "[1]"));
  EXPECT_EQ(raw("qv_pos_customers"), "<absent>");  // pending in the dead batch
  // The first call finds the open batch, drops it together with the pending [1] and says so in the
  // log. The second returns false because none is open any more, so calling it at the start of an
  // operation does no harm.
  EXPECT_TRUE(store.discardAbandonedBatch());
  EXPECT_FALSE(store.discardAbandonedBatch());
  ASSERT_TRUE(store.writeRecord("qv_pos_customers", "[2]"));
  EXPECT_EQ(store.readRecord("qv_pos_customers"), "[2]");
  EXPECT_NE(env.log.lines().back().find("cut short"), std::string::npos);
}

// Repeats the failure at each of the three positions for commitAllOrNothing. With 1 nothing has
// been written yet, with 2 one key must be put back, and with 3 the products key, which did not
// exist before, must be removed again.
TEST_F(RecordStoreTest, AllOrNothingCommitPutsBackWhatWasWrittenBeforeAFailure) {
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[0]"));
  struct Case {
    int failingWrite;
    const char* failedKey;
  } cases[] = {{1, "qv_pos_transactions"}, {2, "qv_pos_products"}, {3, "qv_pos_customers"}};
  for (const auto& c : cases) {
    // The raw text is compared, which is stricter than reading the record. Encrypting [0] again
    // would give a different text, so the rollback has to restore the stored text itself.
    const std::string transactionsBefore = raw("qv_pos_transactions");
    WriteBatch batch(store);
    ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[1,0]"));
    ASSERT_TRUE(store.writeRecord("qv_pos_products", "[2]"));
    ASSERT_TRUE(store.writeRecord("qv_pos_customers", "[3]"));
    env.local.failWrite(c.failingWrite);
    const BatchResult result = batch.commitAllOrNothing();
    EXPECT_FALSE(result.ok) << c.failingWrite;
    EXPECT_EQ(result.failedKey, c.failedKey);
    EXPECT_EQ(raw("qv_pos_transactions"), transactionsBefore) << c.failingWrite;
    EXPECT_EQ(raw("qv_pos_products"), "<absent>") << c.failingWrite;
    EXPECT_EQ(raw("qv_pos_customers"), "<absent>") << c.failingWrite;
    EXPECT_EQ(store.readRecord("qv_pos_transactions"), "[0]") << c.failingWrite;
  }
  // After three refused commits the store must still accept a new batch, with nothing left over
  // from the failed ones.
  WriteBatch batch(store);
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", "[1,0]"));
  ASSERT_TRUE(store.writeRecord("qv_pos_products", "[2]"));
  EXPECT_TRUE(batch.commitAllOrNothing().ok);
  EXPECT_EQ(store.readRecord("qv_pos_transactions"), "[1,0]");
  EXPECT_EQ(store.readRecord("qv_pos_products"), "[2]");
}

}  // namespace
}  // namespace qv::storage
