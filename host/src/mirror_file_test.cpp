#include "mirror_file.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>

#include "durable_store.h"
#include "stored_value.h"
#include "test_support.h"

namespace qv::host {
namespace {

using testing::readText;
using testing::TempDir;

std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// The salt a stored value was sealed with: bytes 8 to 16 behind "Salted__".
StoredValueSealer::Salt saltOf(std::string_view sealed) {
  unsigned char header[18];
  EXPECT_EQ(EVP_DecodeBlock(header, reinterpret_cast<const unsigned char*>(sealed.data()), 24), 18);
  StoredValueSealer::Salt salt;
  std::copy(header + 8, header + 16, salt.begin());
  return salt;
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

// The file goes out in several writes while the rows are read; what it holds is what sealing
// the whole list at once gave. A row that cannot be opened once much of it is written leaves
// the old file as it was and no temporary file.
TEST_F(MirrorFileTest, ALongListIsWrittenAsItIsReadAndEqualsTheListSealedWhole) {
  std::string list = "[";
  std::vector<std::string> rows;
  for (int n = 0; n < 3000; ++n) {
    const std::string element = R"({"n":)" + std::to_string(n) + R"(,"note":")" + std::string(1000, 'a' + n % 26) + "\"}";
    list += (n == 0 ? "" : ",") + element;
    rows.push_back(sealStoredValue(element, n % 2 == 0 ? "new" : "old"));
  }
  list += "]";
  std::vector<std::int64_t> ids;
  ASSERT_TRUE(store.insertRows("qv_sales", std::nullopt, rows, ids).ok());
  ASSERT_TRUE(store.set("qv_settings", "U2FsdGVkX1+s").ok());
  ASSERT_EQ(writeMirrorFile(database, dataFile, {"qv_settings", "qv_sales", "qv_gone"}, {"new", "old"}),
            std::nullopt);

  const std::string file = readText(dataFile);
  const std::string prefix = "{\"qv_settings\":\"U2FsdGVkX1+s\",\"qv_sales\":\"";
  ASSERT_TRUE(file.starts_with(prefix)) << file.substr(0, 100);
  ASSERT_TRUE(file.ends_with("\"}"));
  const std::string sealed = file.substr(prefix.size(), file.size() - prefix.size() - 2);
  EXPECT_GT(sealed.size(), 3u << 20);  // several of the writes
  StoredValueSealer whole("new", saltOf(sealed));
  std::string expected;
  whole.add(list, expected);
  whole.finish(expected);
  EXPECT_EQ(sealed, expected);
  EXPECT_EQ(openStoredValue(sealed, {"new"}), list);

  ASSERT_TRUE(store.insertRows("qv_sales", std::nullopt, {sealStoredValue("3", "someone else's")}, ids).ok());
  const auto refused = writeMirrorFile(database, dataFile, {"qv_settings", "qv_sales"}, {"new", "old"});
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("qv_sales"), std::string::npos) << *refused;
  EXPECT_TRUE(readText(dataFile) == file);
  EXPECT_EQ(entriesIn(dataFile.parent_path()), 1u);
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
