// Base64, UTF-8 and hex helpers shared by the stored-value format and the identifier cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::storage {

// Standard alphabet with padding, appended to `out`.
void base64Encode(const uint8_t* data, size_t length, std::string& out);
std::string base64Encode(std::string_view bytes);

// Forgiving decoding as the web platform's atob does it: ASCII whitespace is ignored and
// padding may be left off; anything else outside the alphabet fails. `out` is replaced.
bool base64Decode(std::string_view text, std::vector<uint8_t>& out);

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(const uint8_t* data, size_t length);
// Decodes as a web page's TextDecoder does: each maximal malformed subsequence becomes
// U+FFFD.
std::string toWellFormedUtf8(const uint8_t* data, size_t length);

// Whether two texts are the same, eight bytes a step: the WebAssembly C library compares
// byte by byte, and the record cache compares whole stored values on every read.
bool sameText(std::string_view a, std::string_view b);

// "5a17..." -> bytes; nothing when the text is not an even number of hex digits.
std::optional<std::vector<uint8_t>> hexDecode(std::string_view hex);

}  // namespace qv::storage
