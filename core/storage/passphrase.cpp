/*
 * Derives passphrases from a device identifier that is cached in scrambled form. Reading runs from
 * the cached text through Base64 decoding and XOR to the identifier, which is then compacted, cut
 * and prefixed. A cache that yields no identifier leads to the fallback passphrase instead. The
 * cache is read again on each call, so a changed entry takes effect at once.
 */
#include "core/storage/passphrase.h"

#include <stdexcept>

#include "build_config.h"
#include "core/storage/key_catalogue.h"
#include "core/storage/text_codec.h"

namespace qv::storage {
namespace {

const std::vector<uint8_t>& scrambleKey() {
  static const std::vector<uint8_t> key = [] {
    auto bytes = hexDecode(build_config::scramble_key);
    // The length check also keeps the modulo in applyScramble from dividing by zero. If this
    // throws, the static stays uninitialised and the next call tries again.
    if (!bytes || bytes->size() != 13) {
      throw std::logic_error("build configuration: scramble_key must be 13 bytes of hex");
    }
    return *bytes;
  }();
  return key;
}

// XOR is its own inverse, so the same pass scrambles and unscrambles.
void applyScramble(std::vector<uint8_t>& bytes) {
  const auto& key = scrambleKey();
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= key[i % key.size()];
}

// The first `units` UTF-16 code units of UTF-8 text, as a page's String.slice would cut it
// (a surrogate pair cut in half leaves U+FFFD once encoded again).
std::string firstUtf16Units(std::string_view text, size_t units) {
  std::string out;
  size_t count = 0, i = 0;
  while (i < text.size() && count < units) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Four-byte sequences lie outside the basic plane and take two UTF-16 units. With 23 of 24
    // units used, such a character no longer fits and U+FFFD takes the last place.
    const size_t width = length == 4 ? 2 : 1;
    if (count + width > units) {
      out.append("\xEF\xBF\xBD");
      break;
    }
    out.append(text.substr(i, length));
    count += width;
    i += length;
  }
  return out;
}

}  // namespace

std::string scrambleIdentifier(std::string_view identifier) {
  std::vector<uint8_t> bytes(identifier.begin(), identifier.end());
  applyScramble(bytes);
  std::string out;
  base64Encode(bytes.data(), bytes.size(), out);
  return out;
}

std::string unscrambleIdentifier(std::string_view scrambled) {
  std::vector<uint8_t> bytes;
  if (!base64Decode(scrambled, bytes)) return {};
  applyScramble(bytes);
  return toWellFormedUtf8(bytes.data(), bytes.size());
}

std::string devicePassphrase(std::string_view identifier) {
  std::string compact;
  for (const char c : identifier) {
    // Dashes go before the cut, so they use up none of the 24 units: "a-b-c" gives "abc".
    if (c != '-') compact.push_back(c);
  }
  return std::string(build_config::device_passphrase_prefix) + firstUtf16Units(compact, 24);
}

std::string_view fallbackPassphrase() { return build_config::fallback_passphrase; }

std::string currentPassphrase(const platform::KeyValueStorage& local) {
  const auto cached = local.getItem(keys::kDeviceIdCache);
  if (!cached || cached->empty()) return std::string(fallbackPassphrase());
  const std::string identifier = unscrambleIdentifier(*cached);
  // Undecodable Base64 arrives here as empty text.
  if (identifier.empty()) return std::string(fallbackPassphrase());
  return devicePassphrase(identifier);
}

std::vector<std::string> passphraseCandidates(const platform::KeyValueStorage& local) {
  std::vector<std::string> candidates{currentPassphrase(local)};
  if (candidates.front() != fallbackPassphrase()) candidates.emplace_back(fallbackPassphrase());
  return candidates;
}

}  // namespace qv::storage
