/*
 * Runs the backup writer against a real store in a temporary folder: rows and values are sealed
 * into the database, the document is written from pieces, and the resulting file is compared byte
 * for byte. The cases cover the layout of lists, the refusals that must leave an earlier file
 * alone, and the background thread that answers through callbacks.
 */
#include "backup_file.h"

#include <gtest/gtest.h>

#include <future>

#include "checks.h"
#include "durable_store.h"
#include "stored_value.h"
#include "test_support.h"

namespace qv::host {
namespace {

using testing::readText;
using testing::TempDir;

// Counts every entry, so a leftover temporary file beside the backup shows up as a second one.
size_t filesIn(const fs::path& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

// Member order matters: database and target are built from dir, and store from database.
struct BackupFileTest : ::testing::Test {
  TempDir dir;
  std::string database = (dir / "store.sqlite").string();
  fs::path target = dir / "backups" / "quovane-backup-2026-12-16.json";  // its folder is made
  DurableStore store{database, kDefaultStoreQuota};
  std::vector<std::int64_t> ids;

  // Seals each element on its own, as the writer opens row by row. A failed assertion here returns
  // from this helper only, not from the calling test.
  void addRows(const std::string& list, const std::vector<std::string>& elements, const std::string& passphrase = "new") {
    std::vector<std::string> sealed;
    for (const auto& element : elements) sealed.push_back(sealStoredValue(element, passphrase));
    ASSERT_TRUE(store.insertRows(list, std::nullopt, sealed, ids).ok());
  }
  // An empty path stands for target, so a test of the empty path itself has to call
  // writeBackupFile directly.
  Status write(const std::vector<BackupPiece>& pieces, std::string_view path = {}) {
    return writeBackupFile(database, path.empty() ? target.string() : std::string(path), pieces, {"new", "old"});
  }
};

// The lists as the page's JSON.stringify(document, null, 2) lays them out; one that cannot be
// read is [], and an optional member goes when its list is empty or unreadable.
TEST_F(BackupFileTest, ListsAreReadFromTheEngineAndIndentedAsThePageWritesThem) {
  addRows("qv_sales", {R"({"id":"s2","total":10.5,"lines":[{"n":1},{"n":2}],"note":"caf\u00e9"})", R"("s1")"});
  // Joins the same list under the other passphrase: one list may mix rows sealed with either, and
  // the output keeps the order s2, s1, 3.
  addRows("qv_sales", {"3"}, "old");
  addRows("qv_notes", {R"({"id":"c1","empty":{},"none":[]})"});
  // The first row is good and already written when the second fails, so the writer has to cut the
  // file back before putting [].
  addRows("qv_broken", {"1", "not json"});
  addRows("qv_sealed", {"1"}, "someone else's");
  addRows("qv_optional_broken", {"{"});
  ASSERT_TRUE(store.set("qv_whole", sealStoredValue(R"([{"id":"w"}])", "new")).ok());
  addRows("qv_whole", {R"("ignored: the value under the key wins")"});
  // Stored unsealed: a value that does not open is parsed as plain JSON.
  ASSERT_TRUE(store.set("qv_legacy", R"([true,null])").ok());

  // Each member's text begins with its own comma, so an optional one can drop out whole and the
  // document stays valid JSON.
  const std::vector<BackupPiece> pieces{
      {"{\n  \"timestamp\": \"t\""},
      {",\n  \"sales\": ", "qv_sales"},
      {",\n  \"none\": ", "qv_absent"},
      {",\n  \"broken\": ", "qv_broken"},
      {",\n  \"sealed\": ", "qv_sealed"},
      {",\n  \"whole\": ", "qv_whole"},
      {",\n  \"legacy\": ", "qv_legacy"},
      {",\n  \"notes\": ", "qv_notes", true},
      {",\n  \"absent\": ", "qv_absent", true},
      {",\n  \"optional_broken\": ", "qv_optional_broken", true},
      {"\n}"},
  };
  ASSERT_EQ(write(pieces), std::nullopt);
  EXPECT_EQ(readText(target),
            "{\n  \"timestamp\": \"t\",\n"
            "  \"sales\": [\n"
            "    {\n      \"id\": \"s2\",\n      \"total\": 10.5,\n      \"lines\": [\n        {\n          \"n\": 1\n"
            "        },\n        {\n          \"n\": 2\n        }\n      ],\n      \"note\": \"caf\xc3\xa9\"\n    },\n"
            "    \"s1\",\n    3\n  ],\n"
            "  \"none\": [],\n"
            "  \"broken\": [],\n"
            "  \"sealed\": [],\n"
            "  \"whole\": [\n    {\n      \"id\": \"w\"\n    }\n  ],\n"
            "  \"legacy\": [\n    true,\n    null\n  ],\n"
            "  \"notes\": [\n    {\n      \"id\": \"c1\",\n      \"empty\": {},\n      \"none\": []\n    }\n  ]\n}");
  EXPECT_EQ(filesIn(target.parent_path()), 1u);  // no temporary file left
}

TEST_F(BackupFileTest, WriteFilesRulesHoldAndAFailureLeavesTheOldFile) {
  // Puts a known file in place, against which the later refusals are checked.
  ASSERT_EQ(write({{"{\"first\": 1}"}}), std::nullopt);
  EXPECT_EQ(write({{"{}"}}, (dir / "backup.txt").string()), std::string(kOnlyJsonWritable));
  EXPECT_EQ(writeBackupFile(database, "", {{"{}"}}, {}), std::string(kEmptyPath));

  // Past 50 MiB: refused, the earlier file kept, nothing else left in the folder.
  const std::string element = R"({"text":")" + std::string(1 << 20, 'x') + "\"}";
  // Each element is 1 MiB plus 11 bytes, so 50 of them already pass the limit; the 51st is still
  // opened and parsed but not written.
  addRows("qv_big", std::vector<std::string>(51, element));
  EXPECT_EQ(write({{"{\"big\": "}, {"", "qv_big"}, {"}"}}), std::string(kPayloadTooLarge));
  EXPECT_EQ(readText(target), "{\"first\": 1}");
  EXPECT_EQ(filesIn(target.parent_path()), 1u);

  // A list past the limit that turns out unreadable is written as [] and the file fits.
  addRows("qv_big", {"not json"});
  ASSERT_EQ(write({{"{\"big\": "}, {"", "qv_big"}, {"}"}}), std::nullopt);
  EXPECT_EQ(readText(target), "{\"big\": []}");

  // The target path is valid here, so the error can only come from opening the database, and the
  // file from the previous step must survive.
  const auto missing = writeBackupFile((dir / "nowhere" / "store.sqlite").string(), target.string(), {{"{}"}}, {});
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->find("could not be opened"), std::string::npos) << *missing;
  EXPECT_EQ(readText(target), "{\"big\": []}");
}

TEST_F(BackupFileTest, TheWriterAnswersEachFileInTurnFromItsThread) {
  addRows("qv_sales", {"1"});
  BackupWriter writer(database);
  std::promise<Status> first, second;
  writer.write(target.string(), {{"["}, {"", "qv_sales"}, {"]"}}, {"new"}, [&](Status s) { first.set_value(s); });
  writer.write((dir / "x.txt").string(), {{"{}"}}, {"new"}, [&](Status s) { second.set_value(s); });
  // get() blocks until the callback has run on the writer's thread; the second job is refused for
  // its extension and still gets its answer.
  EXPECT_EQ(first.get_future().get(), std::nullopt);
  EXPECT_EQ(second.get_future().get(), std::string(kOnlyJsonWritable));
  // List elements are indented for a member of the top-level object whatever surrounds them, hence
  // four spaces before the 1 even inside this bare array.
  EXPECT_EQ(readText(target), "[[\n    1\n  ]]");
}

}  // namespace
}  // namespace qv::host
