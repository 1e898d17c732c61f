/*
 * Tests the device identifier in two layers. The parsers are run directly on captured command
 * output and short literals. machineId is then run against a fake platform whose queries are
 * lambdas, with the cache file in a temporary folder; the tests compare the returned identifier,
 * the file's content and the number of queries run.
 */
#include "device_id.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "test_support.h"

namespace qv::host {
namespace {

using testing::FakePlatform;
using testing::TempDir;
using testing::readText;
using testing::writeText;

// QV_HOST_FIXTURES must be defined by the build as a path to the fixtures folder.
std::string fixture(const std::string& name) {
  return readText(fs::path(QV_HOST_FIXTURES) / "identity" / name);
}

using Parser = std::optional<std::string> (*)(std::string_view);

// One row of the table below: a parser, the captured file it reads and the answer it must give,
// where nullopt means the output has to be refused.
struct ParseCase {
  const char* name;
  Parser parse;
  const char* file;
  std::optional<std::string> expected;
};

TEST(IdentityParsing, CapturedOutputs) {
  const std::vector<ParseCase> cases{
      {"wmic", parseWmicOutput, "wmic_uuid.txt", "4c4c4544-0042-3510-8051-b4c04f4b4e32"},
      {"wmic", parseWmicOutput, "wmic_all_f.txt", std::nullopt},
      {"wmic", parseWmicOutput, "wmic_zero_then_real.txt", "03000200-0400-0500-0006-000700080009"},
      {"wmic", parseWmicOutput, "wmic_not_recognised.txt", std::nullopt},
      {"powershell", parseProductUuidText, "powershell_uuid.txt",
       "4c4c4544-0042-3510-8051-b4c04f4b4e32"},
      {"powershell", parseProductUuidText, "powershell_oem.txt", std::nullopt},
      {"powershell", parseProductUuidText, "powershell_zero.txt", std::nullopt},
      {"reg", parseRegOutput, "reg_machine_guid.txt", "6b29fc40-ca47-1067-b31d-00dd010662da"},
      {"reg", parseRegOutput, "reg_tab_spacing.txt", "6b29fc40-ca47-1067-b31d-00dd010662da"},
      {"reg", parseRegOutput, "reg_missing.txt", std::nullopt},
  };
  // The file name is added to a failure message, since the rows share this one expectation.
  for (const auto& c : cases) EXPECT_EQ(c.parse(fixture(c.file)), c.expected) << c.file;
}

TEST(IdentityParsing, PlaceholderRejection) {
  EXPECT_TRUE(isRejectedProductUuid(""));
  EXPECT_TRUE(isRejectedProductUuid("TO BE FILLED BY O.E.M."));
  // Passes only if the text is trimmed and upper-cased before the comparison with the all-F
  // placeholder.
  EXPECT_TRUE(isRejectedProductUuid(" ffffffff-ffff-ffff-ffff-ffffffffffff "));
  EXPECT_TRUE(isRejectedProductUuid("00000000-0000-0000-0000-000000000000"));
  EXPECT_FALSE(isRejectedProductUuid("0123456789abcdef0123456789abcdef"));  // 32 characters
  // One character fewer, 31, falls below the minimum length.
  EXPECT_TRUE(isRejectedProductUuid("0123456789abcdef0123456789abcde"));
  // wmic needs the exact capitals and at least "UUID=".
  EXPECT_EQ(parseWmicOutput("uuid=4C4C4544-0042-3510-8051-B4C04F4B4E32"), std::nullopt);
  // The prefix matches but leaves an empty candidate, which the length test refuses.
  EXPECT_EQ(parseWmicOutput("UUID="), std::nullopt);
  // The registry value takes no rejection test; the machine-id file only needs text.
  EXPECT_EQ(parseRegOutput("MachineGuid REG_SZ 0000"), "0000");
  EXPECT_EQ(parseMachineIdFile("  9F86D081884C7D659A2FEAA0C55AD015\n"),
            "9f86d081884c7d659a2feaa0c55ad015");
  EXPECT_EQ(parseMachineIdFile(" \n"), std::nullopt);
}

TEST(IdentityParsing, FallbackIsThirtyTwoHexDigits) {
  // regex_match must cover the whole text, so this checks the length as well as the digits.
  EXPECT_TRUE(std::regex_match(fallbackIdentifier(4242), std::regex("[0-9a-f]{32}")));
}

// Makes a query with a fixed answer that can count its runs. The counter is a plain int changed on
// the query's own thread; waiting for the answer orders that change before the test reads it, and
// the int must outlive the query.
IdentityQuery answering(std::optional<std::string> answer, int* calls = nullptr) {
  return {"fake", [answer, calls] {
            if (calls) ++*calls;
            return answer;
          }};
}

struct MachineIdFixture : ::testing::Test {
  TempDir root;
  FakePlatform platform;
  // Must match what machineId derives from platform.program: the data folder beside the program.
  // The fixture does not create that folder, so a cache written there also shows that machineId
  // made it.
  fs::path cache = root / "data/.device-id";
  MachineIdFixture() { platform.program = root / "quovane"; }
};

TEST_F(MachineIdFixture, FirstSourceThatAnswersIsCachedAndReturned) {
  platform.queries = {
      {"wmic", [] { return parseWmicOutput(fixture("wmic_uuid.txt")); }},
      answering("never asked"),
  };
  auto id = machineId(platform);
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id.value(), "4c4c4544-0042-3510-8051-b4c04f4b4e32");
  EXPECT_EQ(readText(cache), "4c4c4544-0042-3510-8051-b4c04f4b4e32");
}

TEST_F(MachineIdFixture, PlaceholdersFallThroughToTheInstallationGuid) {
  // The first two outputs parse to nothing, so the loop has to reach the third query.
  platform.queries = {
      {"wmic", [] { return parseWmicOutput(fixture("wmic_all_f.txt")); }},
      {"powershell", [] { return parseProductUuidText(fixture("powershell_oem.txt")); }},
      {"reg", [] { return parseRegOutput(fixture("reg_machine_guid.txt")); }},
  };
  auto id = machineId(platform);
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id.value(), "6b29fc40-ca47-1067-b31d-00dd010662da");
}

TEST_F(MachineIdFixture, NoSourceGivesACachedFallbackThatLaterRequestsReturn) {
  int calls = 0;
  platform.queries = {answering(std::nullopt, &calls), answering(std::nullopt, &calls)};
  auto first = machineId(platform);
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(std::regex_match(first.value(), std::regex("[0-9a-f]{32}")));
  EXPECT_EQ(readText(cache), first.value());
  auto second = machineId(platform);
  ASSERT_TRUE(second.ok());
  // The fallback depends on the clock, so equal values mean the second one came from the file.
  EXPECT_EQ(second.value(), first.value());
  EXPECT_EQ(calls, 2);  // the second request ran no query
}

TEST_F(MachineIdFixture, CacheIsReturnedTrimmedAsStored) {
  writeText(cache, "  ABC \n");
  platform.queries = {answering("from a query")};
  auto id = machineId(platform);
  ASSERT_TRUE(id.ok());
  // The capitals survive: parsers lower-case their results, but the cache is only trimmed.
  EXPECT_EQ(id.value(), "ABC");
}

TEST_F(MachineIdFixture, EmptyBlankOrMalformedCacheIsReplaced) {
  // The first two contents trim to nothing; the third is not valid UTF-8, so reading it as text
  // fails. All three must lead to a new query and a rewritten file.
  for (const std::string content : {"", " \n\t", "\xff\xfe"}) {
    writeText(cache, content);
    platform.queries = {answering("fresh-id")};
    auto id = machineId(platform);
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(id.value(), "fresh-id");
    EXPECT_EQ(readText(cache), "fresh-id");
  }
}

TEST_F(MachineIdFixture, UnwritableCacheStillAnswers) {
  // A regular file occupies the folder's name, so neither the directory nor the cache inside it
  // can be created.
  writeText(root / "data", "a file where the folder should be");
  platform.queries = {answering("id-without-cache")};
  auto id = machineId(platform);
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id.value(), "id-without-cache");
}

TEST_F(MachineIdFixture, OnlyErrorIsTheDataDirectorys) {
  platform.program = Error{"no program"};
  platform.roaming = Error{"no roaming folder"};
  int calls = 0;
  platform.queries = {answering("unused", &calls)};
  auto id = machineId(platform);
  ASSERT_FALSE(id.ok());
  EXPECT_EQ(id.error(), "no roaming folder");
  // The directory is resolved before any query starts, so a failure there costs no waiting.
  EXPECT_EQ(calls, 0);
}

TEST_F(MachineIdFixture, HangingQueryIsAbandoned) {
  // The abandoned thread goes on reading this flag after machineId returns, and perhaps after the
  // test ends, so the lambda shares ownership of it.
  auto release = std::make_shared<std::atomic<bool>>(false);
  platform.queries = {
      {"hangs",
       [release]() -> std::optional<std::string> {
         while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
         return "too late";
       }},
      answering("next-source"),
  };
  auto started = std::chrono::steady_clock::now();
  // The short limit replaces the default of five seconds and keeps the test quick.
  auto id = machineId(platform, std::chrono::milliseconds(200));
  auto took = std::chrono::steady_clock::now() - started;
  *release = true;
  // Assertions come after the release because a failing ASSERT leaves the test at once, and the
  // thread would then loop on.
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id.value(), "next-source");
  // About 200 milliseconds are expected; the bound leaves room for a slow machine while staying
  // below the default limit.
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
}  // namespace qv::host
