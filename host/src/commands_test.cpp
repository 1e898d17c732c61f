/*
 * Exercises the host commands against a temporary folder and a fake platform, so files are really
 * written while folder and URL launches are recorded in a list. Tests set the platform's fields to
 * steer an outcome, call a command and compare the reply, and in places also the files left on
 * disk. The order of calls matters in several tests, since later expectations build on earlier
 * writes and launches.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include "checks.h"
#include "test_support.h"

namespace qv::host {
namespace {

using testing::FakePlatform;
using testing::TempDir;
using testing::readText;
using testing::writeText;

using Kind = CommandReply::Kind;

// Member order matters: commands keeps a reference to platform, and dataDir is built from root, so
// both come after what they use. The program path puts the data directory at root/program/data,
// beside the program file.
struct CommandsFixture : ::testing::Test {
  TempDir root;
  FakePlatform platform;
  HostCommands commands{platform};
  fs::path dataDir = root / "program/data";
  CommandsFixture() { platform.program = root / "program/quovane"; }
};

TEST_F(CommandsFixture, LoadDbIsNullBeforeTheFirstSaveThenRoundTrips) {
  EXPECT_EQ(commands.loadDb(), CommandReply::null());
  EXPECT_EQ(commands.getDataPath(), CommandReply::value(dataDir.string()));
  EXPECT_FALSE(fs::exists(dataDir));  // reporting the path does not create it

  const std::string mirror = R"({"qv_settings":"U2FsdGVkX1+...","qv-theme":"dark"})";
  // The data directory does not exist yet, so this first save has to create it.
  EXPECT_EQ(commands.saveDb(mirror), CommandReply::nothing());
  EXPECT_EQ(readText(dataDir / "quovane-data.enc"), mirror);
  EXPECT_EQ(commands.loadDb(), CommandReply::value(mirror));
  EXPECT_EQ(commands.saveDb("{}"), CommandReply::nothing());  // replaced, no backup kept
  EXPECT_EQ(commands.loadDb(), CommandReply::value("{}"));
  // One entry means that the saves left neither a temporary file nor a backup behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dataDir), {}), 1);
}

TEST_F(CommandsFixture, DataFileThatIsNotUtf8IsAnError) {
  // C3 announces one continuation byte and 28 is not one, so the text is malformed.
  writeText(dataDir / "quovane-data.enc", "\xc3\x28");
  EXPECT_EQ(commands.loadDb(), CommandReply::failure("File is not valid UTF-8 text"));
}

TEST_F(CommandsFixture, DataDirectoryErrorsReachEveryCommandThatNeedsIt) {
  // With no program path the roaming folder is tried next; when both fail, the roaming error is
  // the one reported.
  platform.program = Error{"no program"};
  platform.roaming = Error{"The user data folder cannot be determined"};
  for (auto reply : {commands.saveDb("{}"), commands.loadDb(), commands.getDataPath(),
                     commands.getMachineId()})
    EXPECT_EQ(reply, CommandReply::failure("The user data folder cannot be determined"));
}

TEST_F(CommandsFixture, WriteFileCreatesFoldersAndReadFileReadsBack) {
  // The folders do not exist beforehand, and the upper-case extension shows that its case is
  // ignored on both writing and reading.
  const fs::path target = root / "backup/nested/x.JSON";
  EXPECT_EQ(commands.writeFile(target.string(), "0123456789"), CommandReply::nothing());
  EXPECT_EQ(readText(target), "0123456789");
  EXPECT_EQ(commands.readFile(target.string()), CommandReply::value("0123456789"));
  EXPECT_EQ(commands.readFile((root / "missing.json").string()), CommandReply::null());
}

TEST_F(CommandsFixture, FileCommandsCheckPathThenExtension) {
  struct Case {
    std::string path;
    std::string readError, writeError;
  };
  // "a\tb.txt" breaks both rules, and the control character error shows that the path check comes
  // first.
  const std::vector<Case> cases{
      {"", "Empty path", "Empty path"},
      {"a\tb.txt", "Path contains invalid control characters",
       "Path contains invalid control characters"},
      {"notes.txt", "Only .json files are readable via this command",
       "Only .json files are writable via this command"},
      {".json", "Only .json files are readable via this command",
       "Only .json files are writable via this command"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commands.readFile(c.path), CommandReply::failure(c.readError)) << c.path;
    EXPECT_EQ(commands.writeFile(c.path, "{}"), CommandReply::failure(c.writeError)) << c.path;
  }
}

TEST_F(CommandsFixture, PayloadCapAcceptsExactlyFiftyMebibytes) {
  const fs::path accepted = root / "exact.json";
  const fs::path refused = root / "over/over.json";
  std::string content(kMaxWritePayload, 'x');
  EXPECT_EQ(commands.writeFile(accepted.string(), content), CommandReply::nothing());
  EXPECT_EQ(fs::file_size(accepted), 52428800u);
  // One byte more, 52428801, crosses the limit.
  content.push_back('x');
  EXPECT_EQ(commands.writeFile(refused.string(), content),
            CommandReply::failure("Payload too large (50 MiB limit)"));
  EXPECT_FALSE(fs::exists(refused.parent_path()));  // nothing written, no folder made
}

TEST_F(CommandsFixture, WriteFilePassesTheSystemErrorThrough) {
  // A plain file stands where a folder is needed, so the write fails and the system's own error
  // text comes back.
  writeText(root / "blocker", "a file");
  EXPECT_EQ(commands.writeFile((root / "blocker/x.json").string(), "{}"),
            CommandReply::failure("Not a directory"));
}

TEST_F(CommandsFixture, OpenFolderCreatesMissingFoldersAndRefusesFiles) {
  const fs::path missing = root / "new/folder";
  EXPECT_EQ(commands.openFolder(missing.string()), CommandReply::nothing());
  EXPECT_TRUE(fs::is_directory(missing));
  // A "." component and a trailing slash still lead to the same canonical folder, so both launches
  // record one path.
  EXPECT_EQ(commands.openFolder((root / "new/./folder/").string()), CommandReply::nothing());
  ASSERT_EQ(platform.launched.size(), 2u);
  EXPECT_EQ(platform.launched[0], fs::canonical(missing).string());
  EXPECT_EQ(platform.launched[1], fs::canonical(missing).string());

  writeText(root / "file.json", "{}");
  EXPECT_EQ(commands.openFolder((root / "file.json").string()),
            CommandReply::failure("Path is not a directory"));
  EXPECT_EQ(commands.openFolder(""), CommandReply::failure("Empty path"));
  EXPECT_EQ(commands.openFolder("x\xc2\x85"),
            CommandReply::failure("Path contains invalid control characters"));

  platform.launchFailure = "Failed to execute child process";
  EXPECT_EQ(commands.openFolder(missing.string()),
            CommandReply::failure("Failed to execute child process"));
}

TEST_F(CommandsFixture, OpenUrlHandsOnlyTelLinksOverUnchanged) {
  EXPECT_EQ(commands.openUrl("tel:+100"), CommandReply::nothing());
  // Quotes, semicolon, ampersand and pipe have to arrive as they are: the command hands over the
  // whole string with no escaping.
  EXPECT_EQ(commands.openUrl("tel:+91 80 4718 2290;a=\"b\"&c|d"), CommandReply::nothing());
  EXPECT_EQ(commands.openUrl("TEL:123"), CommandReply::failure("Only tel: URLs are supported"));
  EXPECT_EQ(commands.openUrl("tel:1\n2"), CommandReply::failure("URL contains invalid characters"));
  // Two entries for four calls: the refused URLs did not reach the platform.
  EXPECT_EQ(platform.launched,
            (std::vector<std::string>{"tel:+100", "tel:+91 80 4718 2290;a=\"b\"&c|d"}));
}

TEST_F(CommandsFixture, DispatchRefusesUnknownCommandsAndMissingArguments) {
  EXPECT_EQ(commands.dispatch("format_disk", {}),
            CommandReply::failure("Unknown host command: format_disk"));
  EXPECT_EQ(commands.dispatch("write_file", {{"path", "a.json"}}),
            CommandReply::failure("Host command write_file needs the argument content as a text"));
  // An argument the command does not list is ignored rather than refused.
  EXPECT_EQ(commands.dispatch("get_data_path", {{"ignored", "x"}}),
            CommandReply::value(dataDir.string()));
}

}  // namespace
}  // namespace qv::host
