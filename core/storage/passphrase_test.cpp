#include "core/storage/passphrase.h"

#include <gtest/gtest.h>

#include "build_config.h"
#include "core/platform/test_services.h"
#include "core/platform/uuid.h"
#include "core/storage/device_identifier.h"
#include "core/storage/key_catalogue.h"
#include "core/storage/text_codec.h"

namespace qv::storage {
namespace {

const std::string kPrefix(build_config::device_passphrase_prefix);

TEST(Passphrase, DevicePassphraseTakesTheIdentifierWithoutDashesCutTo24) {
  struct Case {
    const char* identifier;
    std::string expected;
  } cases[] = {
      {"3f2b9c1e-7a4d-4e8f-b1c2-d3e4f5a6b7c8", kPrefix + "3f2b9c1e7a4d4e8fb1c2d3e4"},
      {"SHORT123", kPrefix + "SHORT123"},
      {"a-b-c", kPrefix + "abc"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", kPrefix + "ABCDEFGHIJKLMNOPQRSTUVWX"},
  };
  for (const auto& c : cases) EXPECT_EQ(devicePassphrase(c.identifier), c.expected) << c.identifier;
}

TEST(Passphrase, ScrambleRoundTripsAndIsNotTheIdentifierInBase64) {
  for (const std::string id : {"3f2b9c1e-7a4d-4e8f-b1c2-d3e4f5a6b7c8", "x", "Ünïcödé-機器"}) {
    const std::string scrambled = scrambleIdentifier(id);
    EXPECT_EQ(unscrambleIdentifier(scrambled), id);
    EXPECT_NE(scrambled, base64Encode(id));
  }
}

TEST(Passphrase, UnscramblingBadInputGivesEmptyOrReplacementText) {
  EXPECT_EQ(unscrambleIdentifier("%%%not base64%%%"), "");
  EXPECT_EQ(unscrambleIdentifier(""), "");
  // Bytes that unscramble to malformed UTF-8 become U+FFFD, as the page's decoder does.
  const auto key = *hexDecode(build_config::scramble_key);
  const uint8_t raw[] = {static_cast<uint8_t>(0xFF ^ key[0]), static_cast<uint8_t>('a' ^ key[1])};
  EXPECT_EQ(unscrambleIdentifier(base64Encode(std::string_view(
                reinterpret_cast<const char*>(raw), 2))),
            "\xEF\xBF\xBD"
            "a");
}

TEST(Passphrase, SelectionFollowsTheCacheKeyOnEveryCall) {
  platform::MemoryStorage local;
  const std::string fallback(fallbackPassphrase());
  EXPECT_EQ(fallback.size(), 29u);
  EXPECT_EQ(passphraseCandidates(local), std::vector<std::string>{fallback});
  struct Case {
    std::string cached;
    std::string expected;
  } cases[] = {
      {"", fallback},
      {"!!not base64!!", fallback},
      {scrambleIdentifier("dev-1234"), kPrefix + "dev1234"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(local.setItem(keys::kDeviceIdCache, c.cached).ok());
    EXPECT_EQ(currentPassphrase(local), c.expected) << c.cached;
  }
  EXPECT_EQ(passphraseCandidates(local), (std::vector<std::string>{kPrefix + "dev1234", fallback}));
}

TEST(DeviceIdentifier, HostIdentifierReplacesTheCacheElseCachedOrNewRandom) {
  platform::TestServices env;
  // No host, empty cache: a new random version-4 UUID is cached.
  const std::string first = adoptDeviceIdentifier(env, std::nullopt);
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(first[14], '4');
  EXPECT_EQ(unscrambleIdentifier(*env.local.getItem(keys::kDeviceIdCache)), first);
  EXPECT_EQ(env.notifier.count, 1);
  // Next start without a host: the cached one stays and nothing is written.
  EXPECT_EQ(adoptDeviceIdentifier(env, std::string()), first);
  EXPECT_EQ(env.notifier.count, 1);
  // Inside the desktop host: the host's identifier wins, at every start.
  EXPECT_EQ(adoptDeviceIdentifier(env, std::string("HOST-ID-1")), "HOST-ID-1");
  EXPECT_EQ(unscrambleIdentifier(*env.local.getItem(keys::kDeviceIdCache)), "HOST-ID-1");
  EXPECT_EQ(env.notifier.count, 2);
  // A full storage does not stop the identifier from being used.
  env.local.fillUp();
  EXPECT_EQ(adoptDeviceIdentifier(env, std::string("HOST-ID-2-LONGER")), "HOST-ID-2-LONGER");
  // An unreadable cache is replaced by a new identifier.
  env.local.setQuota(std::nullopt);
  ASSERT_TRUE(env.local.setItem(keys::kDeviceIdCache, "@@@").ok());
  EXPECT_NE(adoptDeviceIdentifier(env, std::nullopt), "HOST-ID-1");
}

}  // namespace
}  // namespace qv::storage
