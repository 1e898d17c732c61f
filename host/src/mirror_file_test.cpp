#include "mirror_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "durable_store.h"
#include "test_support.h"

namespace qv::host {
namespace {

using testing::TempDir;

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  EXPECT_EQ(contentOf(dataFile),
            "{\"qv_a\":\"legacy \\\"quoted\\\" \\\\ text\\nwith a tab\\t, \\u0001 and caf\xc3\xa9\","
            "\"qv_b\":\"U2FsdGVkX1+b\"}");
  EXPECT_EQ(writeMirrorFile(database, dataFile, {}), std::nullopt);
  EXPECT_EQ(contentOf(dataFile), "{}");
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
  EXPECT_EQ(contentOf(dataFile), "{\"qv_a\":\"one\"}");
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
    EXPECT_EQ(contentOf(dataFile), "{\"qv_n\":\"19\"}");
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
