/*
 * Checks the round trip between a key-value store and its JSON snapshot: which keys are taken,
 * which texts a restore accepts, and what a refused write leaves behind. Each test gets its own
 * in-memory storage from the fixture, fills it, and compares results with literal text. The
 * restore tests also count or read back the stored keys, because the returned flag alone does not
 * show what was written.
 */
#include "core/storage/mirror.h"

#include <gtest/gtest.h>

#include "core/platform/test_services.h"

namespace qv::storage {
namespace {

struct MirrorTest : ::testing::Test {
  platform::MemoryStorage local;
  void put(std::string_view key, std::string_view value) {
    ASSERT_TRUE(local.setItem(key, value).ok());
  }
};

TEST_F(MirrorTest, SnapshotHoldsEveryNonEmptyProgramKeyAsStored) {
  put("qv-theme", "dark");
  put("qv__device_mid", "AbC=");
  put("qv_pos_products", "U2FsdGVkX1+x\"y\\z");
  put("qv_pos_drafts", "");          // empty: left out
  put("other_app", "secret");        // not the program's
  put("QV_upper", "x");              // the prefix is case-sensitive
  const auto snapshot = takeStoreSnapshot(local);
  // Six puts, three survivors: the empty value, the foreign key and the upper-case prefix drop
  // out.
  EXPECT_EQ(snapshot.size(), 3u);
  EXPECT_EQ(serializeSnapshot(snapshot),
            R"({"qv-theme":"dark","qv__device_mid":"AbC=","qv_pos_products":"U2FsdGVkX1+x\"y\\z"})");
}

TEST_F(MirrorTest, AStoreWithOnlyTheThemeIsNotEmpty) {
  EXPECT_FALSE(storeHasProgramKeys(local));
  put("unrelated", "1");
  put("qv_pos_drafts", "");
  EXPECT_FALSE(storeHasProgramKeys(local));
  put("qv-theme", "light");
  EXPECT_TRUE(storeHasProgramKeys(local));
}

TEST_F(MirrorTest, RestoreWritesMembersUnchangedOrRefusesUnusableText) {
  struct Case {
    const char* text;
    bool restored;
  } cases[] = {
      {"", false}, {"{}", false}, {"not json", false}, {"[\"qv_a\"]", false}, {"\"text\"", false},
      {R"({"qv_pos_products":"U2Fs+/=","qv-theme":"dark"})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Without this, keys from an earlier case would count towards the size checked below.
    local.clear();
    EXPECT_EQ(restoreSnapshot(local, c.text), c.restored);
    EXPECT_EQ(local.size(), c.restored ? 2u : 0u);
  }
  // Reads what the last case left in storage, so the restorable text must stay last in the table.
  EXPECT_EQ(local.getItem("qv_pos_products"), "U2Fs+/=");
}

TEST_F(MirrorTest, SnapshotRoundTripsByteForByte) {
  // The newline, quotes and control character need JSON escapes; the rupee sign covers multi-byte
  // text.
  put("qv_a", "line\nbreak \"quoted\" ₹ \x01");
  put("qv_b", std::string(70000, 'B'));
  const std::string text = serializeSnapshot(takeStoreSnapshot(local));
  platform::MemoryStorage other;
  ASSERT_TRUE(restoreSnapshot(other, text));
  EXPECT_EQ(other.getItem("qv_a"), local.getItem("qv_a"));
  EXPECT_EQ(other.getItem("qv_b"), local.getItem("qv_b"));
}

TEST_F(MirrorTest, AFullStorageEndsTheRestoreKeepingWhatWasWritten) {
  // The first write succeeds and the second is refused, so qv_c is not written either.
  local.failWrite(2, platform::SetStatus::QuotaExceeded, "QuotaExceededError");
  EXPECT_FALSE(restoreSnapshot(local, R"({"qv_a":"1","qv_b":"2","qv_c":"3"})"));
  EXPECT_EQ(local.getItem("qv_a"), "1");
  EXPECT_EQ(local.getItem("qv_b"), std::nullopt);
  EXPECT_EQ(local.getItem("qv_c"), std::nullopt);
}

}  // namespace
}  // namespace qv::storage
