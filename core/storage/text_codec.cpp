/*
 * Turns bytes into Base64 and back, reads hex, checks and repairs UTF-8, and compares texts a word
 * at a time. base64Decode works through whole quads with kDecodeTable and hands the entire text to
 * decodeForgiving when a symbol it looks up is not in the alphabet. The validating and repairing
 * UTF-8 functions both step through the input with sequenceAt, so they agree on what is malformed.
 * Nothing here keeps state between calls beyond the constant tables.
 */
#include "core/storage/text_codec.h"

#include <array>
#include <cstring>

namespace qv::storage {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by the byte as unsigned, since a plain char may be negative. Values are 0 to 63 and -1
// marks everything else, '=' included, so a sign test is enough to reject a symbol.
constexpr std::array<int8_t, 256> kDecodeTable = [] {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}();

constexpr uint64_t kHighBits = 0x8080808080808080ull;

bool isAsciiWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Length of the well-formed UTF-8 sequence at data[i], or 0 with `bad` set to the length of
// the maximal malformed subpart (at least 1).
size_t sequenceAt(const uint8_t* data, size_t length, size_t i, size_t& bad) {
  const uint8_t b0 = data[i];
  bad = 1;
  if (b0 < 0x80) return 1;
  size_t need;
  // Only the second byte can have a narrower range than 80..BF: A0 after E0 and 90 after F0 shut
  // out overlong forms, 9F after ED shuts out surrogates, and 8F after F4 stops at U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= length) return 0;
    const uint8_t b = data[i + k];
    if (b < lo || b > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    // The bytes accepted so far belong to one malformed subpart: E2 82 'x' fails at k = 2 with bad
    // = 2, while ED A0 fails at k = 1 with bad still 1.
    bad = k + 1;
  }
  return need + 1;
}

// The general case of base64Decode: ASCII whitespace anywhere, padding optional.
bool decodeForgiving(std::string_view text, std::vector<uint8_t>& out) {
  // Starts again from the first character, so whatever the fast path already wrote has to go.
  out.clear();
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t accumulator = 0;
  int bits = 0;
  size_t symbols = 0, padding = 0;
  for (const char c : text) {
    if (isAsciiWhitespace(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int8_t value = kDecodeTable[static_cast<uint8_t>(c)];
    if (value < 0 || padding > 0) return false;  // foreign character, or data after '='
    // Old bits fall off the top of the 32-bit word harmlessly, because at most 12 bits are pending
    // at a time.
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    bits += 6;
    ++symbols;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(accumulator >> bits));
    }
  }
  // Padding may be missing, but if present it must complete the quad: "Zm9vYg=" has 6 + 1 = 7 and
  // fails. The limit of two catches "Zm9v====", whose total of 8 would pass.
  if (padding > 0 && ((symbols + padding) % 4 != 0 || padding > 2)) return false;
  // One symbol over a quad carries 6 bits, too few for a byte.
  return symbols % 4 != 1;
}

// Every 12-bit group as its two output characters, so three input bytes take two lookups.
const std::array<char, 8192> kPairTable = [] {
  std::array<char, 8192> table{};
  for (int i = 0; i < 4096; ++i) {
    table[2 * i] = kAlphabet[i >> 6];
    table[2 * i + 1] = kAlphabet[i & 63];
  }
  return table;
}();

}  // namespace

void base64Encode(const uint8_t* data, size_t length, std::string& out) {
  const size_t start = out.size();
  // Rounds up to whole quads: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.resize(start + (length + 2) / 3 * 4);  // written in place: values reach megabytes
  char* w = out.data() + start;
  size_t i = 0;
  for (; i + 3 <= length; i += 3, w += 4) {
    // "foo" gives n = 0x666F6F; its halves 0x666 and 0xF6F look up "Zm" and "9v".
    const uint32_t n = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    std::memcpy(w, &kPairTable[2 * (n >> 12)], 2);
    std::memcpy(w + 2, &kPairTable[2 * (n & 0xFFF)], 2);
  }
  // The missing bytes count as zero bits: "fo" gives 0x666F00, hence symbols 25, 38 and 60,
  // written as "Zm8=".
  if (const size_t rest = length - i; rest > 0) {
    const uint32_t n = (uint32_t{data[i]} << 16) | (rest == 2 ? uint32_t{data[i + 1]} << 8 : 0);
    w[0] = kAlphabet[n >> 18];
    w[1] = kAlphabet[(n >> 12) & 63];
    w[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    w[3] = '=';
  }
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  return out;
}

bool base64Decode(std::string_view text, std::vector<uint8_t>& out) {
  // Fast path for the usual case: whole quads of the alphabet, padding only at the end.
  size_t body = text.size();
  // Padding is stripped only from a text of whole quads, so "Zm9vYg=" keeps its '=' and is left
  // for decodeForgiving to refuse.
  if (body % 4 == 0 && body > 0) {
    if (text[body - 1] == '=') --body;
    if (text[body - 1] == '=') --body;
  }
  const size_t quads = body / 4;
  // Room for every quad plus the two bytes a tail can add; the resize at the end trims it to what
  // was written.
  out.resize(quads * 3 + 2);
  uint8_t* w = out.data();
  const auto* r = reinterpret_cast<const uint8_t*>(text.data());
  size_t i = 0;
  for (; i < quads; ++i, r += 4) {
    const int a = kDecodeTable[r[0]], b = kDecodeTable[r[1]], c = kDecodeTable[r[2]],
              d = kDecodeTable[r[3]];
    // A -1 in any of the four sets the sign bit of the OR, so one test covers the quad.
    if ((a | b | c | d) < 0) break;  // whitespace or a foreign character: take the slow path
    const uint32_t n = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | d;
    *w++ = static_cast<uint8_t>(n >> 16);
    *w++ = static_cast<uint8_t>(n >> 8);
    *w++ = static_cast<uint8_t>(n);
  }
  if (i == quads) {
    const size_t rest = body - quads * 4;  // 0, 2 or 3 symbols (1 is never valid)
    if (rest == 1) return false;
    uint32_t n = 0;
    for (size_t k = 0; k < rest; ++k) {
      const int v = kDecodeTable[r[k]];
      if (v < 0) return decodeForgiving(text, out);
      // Places the symbols as in a full quad, at shifts 18, 12 and 6, so the output bytes sit at
      // the same positions.
      n |= uint32_t(v) << (18 - 6 * k);
    }
    if (rest >= 2) *w++ = static_cast<uint8_t>(n >> 16);
    if (rest == 3) *w++ = static_cast<uint8_t>(n >> 8);
    out.resize(static_cast<size_t>(w - out.data()));
    return true;
  }
  return decodeForgiving(text, out);
}

bool isValidUtf8(const uint8_t* data, size_t length) {
  size_t i = 0, bad = 0;
  while (i < length) {
    if (i + 8 <= length) {
      uint64_t word;
      std::memcpy(&word, data + i, 8);
      if ((word & kHighBits) == 0) {  // eight ASCII bytes at once: record texts mostly are
        i += 8;
        continue;
      }
    }
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    // The start of a sequence has been reached, as ASCII was skipped above; the validator ignores
    // the length in bad.
    const size_t n = sequenceAt(data, length, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string toWellFormedUtf8(const uint8_t* data, size_t length) {
  std::string out;
  out.reserve(length);
  size_t i = 0, bad = 0;
  while (i < length) {
    const size_t n = sequenceAt(data, length, i, bad);
    if (n == 0) {
      // The replacement takes three bytes, so the output can outgrow the reserved length.
      out.append("\xEF\xBF\xBD");
      i += bad;
    } else {
      out.append(reinterpret_cast<const char*>(data + i), n);
      i += n;
    }
  }
  return out;
}

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  // Compares the last 0 to 7 bytes; at i == size, substr gives an empty view.
  return a.substr(i) == b.substr(i);
}

// An empty text gives an empty vector, not nullopt. In "5a" the digits 5 and 10 combine to 5 << 4
// | 10 = 90.
std::optional<std::vector<uint8_t>> hexDecode(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return out;
}

}  // namespace qv::storage
