/*
 * Runs the atomic file writer and the UTF-8 reader on real files, with a fresh temporary folder
 * for each test. The write tests compare the returned status first and then, where a target
 * exists, its text; two also count the folder's entries, so a leftover temporary file is noticed.
 * Expected failures are matched by their exact error text.
 */
#include "files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "test_support.h"

namespace qv::host {
namespace {

using testing::TempDir;
using testing::readText;
using testing::writeText;

// Counts direct entries only, without descending; the {} is the end iterator.
std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(AtomicWrite, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
  TempDir dir;
  const fs::path target = dir / "x.json";
  ASSERT_EQ(writeFileAtomically(target, "first"), std::nullopt);
  EXPECT_EQ(readText(target), "first");
  ASSERT_EQ(writeFileAtomically(target, ""), std::nullopt);
  EXPECT_EQ(readText(target), "");
  ASSERT_EQ(writeFileAtomically(target, "second, longer"), std::nullopt);
  EXPECT_EQ(readText(target), "second, longer");
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// A write that fails half-way (here: the file size limit, as a full disk would) leaves the old
// content whole and no temporary file behind.
TEST(AtomicWrite, FailedWriteLeavesOldContent) {
  TempDir dir;
  const fs::path target = dir / "quovane-data.enc";
  writeText(target, "old content");

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the oversized write fail with an error
  // instead.
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops, so it can be raised again afterwards. The 65536 bytes written below
  // cannot fit in 1024.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Status failure = writeFileAtomically(target, std::string(64 * 1024, 'n'));
  // Limit and handler go back before the assertions, because a failing ASSERT returns at once and
  // would leave both changed for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, "File too large");
  EXPECT_EQ(readText(target), "old content");
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicWrite, MissingFolderGivesTheSystemError) {
  TempDir dir;
  EXPECT_EQ(writeFileAtomically(dir / "missing/x.json", "x"), "No such file or directory");
}

TEST(ReadUtf8File, ReadsTextAndRefusesMalformedBytes) {
  TempDir dir;
  writeText(dir / "ok.json", "{\"name\":\"caf\xc3\xa9\"}");
  writeText(dir / "bad.json", "\xff\xfe");
  auto ok = readUtf8File(dir / "ok.json");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), "{\"name\":\"caf\xc3\xa9\"}");
  auto bad = readUtf8File(dir / "bad.json");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), kNotUtf8);
  auto folder = readUtf8File(dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Is a directory");
}

}  // namespace
}  // namespace qv::host
