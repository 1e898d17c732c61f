/*
 * Checks where the program keeps its data and how files from two older locations reach that
 * folder. The first tests pass paths to resolveDataDirectory and sameFolderText and look at the
 * answers. The rest use a fixture that gives a fake platform its own temporary tree: a test writes
 * the files it needs, runs migrateOlderFiles, then reads the disk, since the migration's outcome
 * shows only there.
 */
#include "data_dir.h"

#include <build_config.h>
#include <gtest/gtest.h>

#include "test_support.h"

namespace qv::host {
namespace {

using testing::FakePlatform;
using testing::TempDir;
using testing::readText;
using testing::writeText;

const std::string kAppId(build_config::app_identifier);
const std::string kProduct(build_config::product_name);

TEST(DataDirectory, IsTheProgramFoldersDataSubfolderEvenBeforeItExists) {
  FakePlatform platform;
  platform.program = fs::path("/opt/POS/quovane");
  platform.roaming = fs::path("/home/u/.local/share");
  auto folder = resolveDataDirectory(platform);
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder.value(), fs::path("/opt/POS/data"));
  // Resolving only works out a path. The migration depends on this, because it treats the folder's
  // existence as a condition for copying the device identifier.
  EXPECT_FALSE(fs::exists("/opt/POS/data"));
}

TEST(DataDirectory, FallsBackToRoamingAppDataThenFails) {
  FakePlatform platform;
  platform.program = fs::path("quovane");  // no parent folder
  platform.roaming = fs::path("/home/u/.local/share");
  auto folder = resolveDataDirectory(platform);
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder.value(), fs::path("/home/u/.local/share") / kAppId);

  // With neither location known, the caller gets the roaming folder's error text unchanged.
  platform.roaming = Error{"roaming folder unknown"};
  auto failed = resolveDataDirectory(platform);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "roaming folder unknown");
}

TEST(SameFolderText, ComparesComponentsAsText) {
  // std::filesystem sees an extra empty component after a trailing slash, so a plain path
  // comparison would call these two different.
  EXPECT_TRUE(sameFolderText("/a/b", "/a/b/"));
  EXPECT_TRUE(sameFolderText("/a//b", "/a/b"));
  EXPECT_FALSE(sameFolderText("/a/b", "/a/B"));
  EXPECT_FALSE(sameFolderText("/a/b", "a/b"));
  // Dot-dot components are not resolved: both texts may lead to one folder on disk, yet they
  // differ component by component.
  EXPECT_FALSE(sameFolderText("/a/b", "/a/c/../b"));
}

// Older locations laid out under one temporary folder.
struct MigrationFixture : ::testing::Test {
  // Members are initialised in declaration order, so the root must stay ahead of the three paths
  // built from it.
  TempDir root;
  FakePlatform platform;
  // Has to agree with platform.program below: the parent of program/quovane is program, and its
  // data subfolder is the target.
  fs::path dataDir = root / "program/data";
  // The roaming location is named by the application identifier, the documents location by the
  // product name.
  fs::path roamingOld = root / "roaming" / kAppId;
  fs::path documentsOld = root / "documents" / kProduct;

  MigrationFixture() {
    platform.program = root / "program/quovane";
    platform.roaming = root / "roaming";
    platform.documents = root / "documents";
  }
};

TEST_F(MigrationFixture, CopiesFromRoamingAppDataAndKeepsTheOlderCopy) {
  writeText(roamingOld / "quovane-data.enc", "roaming data");
  migrateOlderFiles(platform);
  EXPECT_EQ(readText(dataDir / "quovane-data.enc"), "roaming data");
  // The source must survive, so this is a copy and not a move.
  EXPECT_EQ(readText(roamingOld / "quovane-data.enc"), "roaming data");
}

TEST_F(MigrationFixture, RoamingCopiesWinOverDocumentsCopies) {
  writeText(roamingOld / "quovane-data.enc", "roaming data");
  writeText(roamingOld / ".device-id", "roaming-id");
  writeText(documentsOld / "quovane-data.enc", "documents data");
  writeText(documentsOld / ".device-id", "documents-id");
  migrateOlderFiles(platform);
  EXPECT_EQ(readText(dataDir / "quovane-data.enc"), "roaming data");
  EXPECT_EQ(readText(dataDir / ".device-id"), "roaming-id");
}

TEST_F(MigrationFixture, TakesEachFileFromWhereverItIs) {
  writeText(documentsOld / "quovane-data.enc", "documents data");
  writeText(roamingOld / ".device-id", "roaming-id");
  migrateOlderFiles(platform);
  EXPECT_EQ(readText(dataDir / "quovane-data.enc"), "documents data");
  // The identifier's location came first, before the data file's copy made the folder.
  EXPECT_FALSE(fs::exists(dataDir / ".device-id"));
}

TEST_F(MigrationFixture, NeverOverwritesAnExistingDataFile) {
  writeText(dataDir / "quovane-data.enc", "current");
  // Written after the current file, so a rule that preferred the later modification time would
  // pick this one; presence in the data directory decides instead.
  writeText(roamingOld / "quovane-data.enc", "older but newer on disk");
  migrateOlderFiles(platform);
  EXPECT_EQ(readText(dataDir / "quovane-data.enc"), "current");
}

TEST_F(MigrationFixture, AFolderNamedLikeTheFileCountsAsExisting) {
  // The existence check does not ask for a regular file, so a folder of that name also blocks the
  // copy.
  fs::create_directories(dataDir / "quovane-data.enc");
  writeText(roamingOld / "quovane-data.enc", "older");
  migrateOlderFiles(platform);
  EXPECT_TRUE(fs::is_directory(dataDir / "quovane-data.enc"));
}

TEST_F(MigrationFixture, DeviceIdAloneDoesNotCreateTheDataDirectory) {
  writeText(roamingOld / ".device-id", "roaming-id");
  migrateOlderFiles(platform);
  EXPECT_FALSE(fs::exists(dataDir));
  EXPECT_EQ(readText(roamingOld / ".device-id"), "roaming-id");
}

TEST_F(MigrationFixture, DeviceIdIsCopiedWhenTheDataDirectoryExists) {
  fs::create_directories(dataDir);
  writeText(documentsOld / ".device-id", "documents-id");
  migrateOlderFiles(platform);
  EXPECT_EQ(readText(dataDir / ".device-id"), "documents-id");
}

TEST_F(MigrationFixture, FallbackDataDirectorySkipsItsOwnFolderAndReadsDocuments) {
  // Without a program path the data directory becomes the roaming folder, so roamingOld is both
  // the target and the first older location.
  platform.program = Error{"program path unknown"};
  writeText(roamingOld / "quovane-data.enc", "already in place");
  writeText(documentsOld / "quovane-data.enc", "documents data");
  writeText(documentsOld / ".device-id", "documents-id");
  migrateOlderFiles(platform);
  EXPECT_EQ(readText(roamingOld / "quovane-data.enc"), "already in place");
  // The identifier can be copied here because writing the data file above already made the target
  // folder.
  EXPECT_EQ(readText(roamingOld / ".device-id"), "documents-id");
}

TEST_F(MigrationFixture, UnresolvableDataDirectoryOrMissingFoldersAreSilent) {
  platform.program = Error{"no"};
  platform.roaming = Error{"no"};
  writeText(documentsOld / "quovane-data.enc", "documents data");
  migrateOlderFiles(platform);  // nothing to copy into
  // Now the target resolves but both older locations fail, so the second call has a destination
  // and no source.
  platform.program = root / "program/quovane";
  platform.documents = Error{"no"};
  migrateOlderFiles(platform);
  EXPECT_FALSE(fs::exists(dataDir));
}

}  // namespace
}  // namespace qv::host
