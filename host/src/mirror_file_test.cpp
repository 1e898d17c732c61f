#include "mirror_file.h"

#include <gtest/gtest.h>


#include "durable_store.h"
#include "stored_value.h"
#include "test_support.h"

namespace qv::host {
namespace {

using testing::readText;
using testing::TempDir;

struct MirrorFileTest : ::testing::Test {
  TempDir dir;
  std::string database = (dir / "store.sqlite").string();
  fs::path dataFile = dir / "data" / "quovane-data.enc";  // its folder is made
  DurableStore store{database, kDefaultStoreQuota};
};

TEST_F(MirrorFileTest, WritesTheNamedKeysInOrderAsTheyAreStored) {
  ASSERT_TRUE(store.set("qv_b", "U2FsdGVkX1+b").ok());
  ASSERT_TRUE(store.set("qv_a", "legacy \"quoted\" \\ text\nwith a tab\t, \x01 and caf\xc3\xa9").ok());
  ASSERT_TRUE(store.set("qv_empty", "").ok());
  ASSERT_TRUE(store.set("other", "not named").ok());
  EXPECT_EQ(writeMirrorFile(database, dataFile, {"qv_a", "qv_b", "qv_empty", "qv_gone"}), std::nullopt);
  // Empty and absent values are left out, as the page's snapshot leaves them out.
  EXPECT_EQ(readText(dataFile),
            "{\"qv_a\":\"legacy \\\"quoted\\\" \\\\ text\\nwith a tab\\t, \\u0001 and caf\xc3\xa9\","
            "\"qv_b\":\"U2FsdGVkX1+b\"}");
  EXPECT_EQ(writeMirrorFile(database, dataFile, {}), std::nullopt);
  EXPECT_EQ(readText(dataFile), "{}");
}

TEST_F(MirrorFileTest, AListKeptAsRowsIsWrittenAsItsOneStoredValue) {
  std::vector<std::int64_t> ids;
  ASSERT_TRUE(store.insertRows("qv_list", std::nullopt,
                               {sealStoredValue(R"({"id":"b"})", "old"), sealStoredValue("2", "new")}, ids).ok());
  ASSERT_TRUE(store.insertRows("qv_list", ids[0], {sealStoredValue(R"({"id":"a"})", "new")}, ids).ok());
  ASSERT_TRUE(store.set("qv_whole", "U2FsdGVkX1+w").ok());
  ASSERT_TRUE(store.insertRows("qv_whole", std::nullopt, {sealStoredValue("1", "new")}, ids).ok());
  ASSERT_EQ(writeMirrorFile(database, dataFile, {"qv_list", "qv_whole", "qv_gone"}, {"new", "old"}),
            std::nullopt);
  const std::string file = readText(dataFile);
  const std::string prefix = "{\"qv_list\":\"";
  ASSERT_TRUE(file.starts_with(prefix)) << file;
  const size_t end = file.find('"', prefix.size());
  EXPECT_EQ(openStoredValue(file.substr(prefix.size(), end - prefix.size()), {"new"}),
            R"([{"id":"a"},{"id":"b"},2])");
  // A value under the key is the list (a restore put it there); its rows are not read.
  EXPECT_EQ(file.substr(end), "\",\"qv_whole\":\"U2FsdGVkX1+w\"}");

  // A row that cannot be opened: nothing is written.
  ASSERT_TRUE(store.insertRows("qv_list", std::nullopt, {sealStoredValue("3", "someone else's")}, ids).ok());
  const auto refused = writeMirrorFile(database, dataFile, {"qv_list"}, {"new", "old"});
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("qv_list"), std::string::npos) << *refused;
  EXPECT_EQ(readText(dataFile), file);
}

TEST_F(MirrorFileTest, AnUnreadableDatabaseLeavesTheDataFileAsItWas) {
  ASSERT_TRUE(store.set("qv_a", "one").ok());
  ASSERT_EQ(writeMirrorFile(database, dataFile, {"qv_a"}), std::nullopt);
  const auto missing = writeMirrorFile((dir / "nowhere" / "store.sqlite").string(), dataFile, {"qv_a"});
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->find("could not be opened"), std::string::npos) << *missing;
  {
    std::ofstream damaged(dir / "damaged.sqlite", std::ios::binary);
    damaged << std::string(8192, 'x');
  }
  EXPECT_TRUE(writeMirrorFile((dir / "damaged.sqlite").string(), dataFile, {"qv_a"}));
  EXPECT_EQ(readText(dataFile), "{\"qv_a\":\"one\"}");
}

TEST_F(MirrorFileTest, TheWriterEndsWithTheLatestRequest) {
  std::vector<std::string> failures;
  {
    MirrorWriter writer(database, dataFile, [&](const std::string& why) { failures.push_back(why); });
    for (int n = 0; n < 20; ++n) {
      ASSERT_TRUE(store.set("qv_n", std::to_string(n)).ok());
      writer.request({"qv_n"});
    }
    EXPECT_EQ(writer.waitIdle(), std::nullopt);
    EXPECT_EQ(readText(dataFile), "{\"qv_n\":\"19\"}");
    // A save that cannot be written (a file where its folder should be) is reported.
    fs::remove_all(dir / "data");
    std::ofstream(dir / "data") << "a file where the folder was";
    writer.request({"qv_n"});
    EXPECT_TRUE(writer.waitIdle());
  }
  EXPECT_EQ(failures.size(), 1u);
}

}  // namespace
}  // namespace qv::host
