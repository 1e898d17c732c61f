/*
 * Decodes UTF-8 one sequence at a time to screen paths and URLs and to validate or repair text.
 * The scanners share one loop shape: the decoder reports how many bytes it consumed, at least one
 * even for bad input, so the position advances and the loop ends. The path and URL checks return
 * an error text, or nothing when the input passes.
 */
#include "checks.h"

#include <filesystem>

namespace qv::host {
namespace {

// Decodes one UTF-8 sequence at bytes[at]: the code point, or -1 for a malformed sequence
// (overlong forms, surrogates and values past U+10FFFF included); `length` is set to the
// bytes consumed (1 for a malformed lead byte).
long decodeAt(std::string_view bytes, std::size_t at, std::size_t& length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t extra;
  // Smallest code point that needs this many bytes; a lower result is an overlong form. C0 AF
  // yields 0x2F, below 0x80, and is refused.
  long min;
  long cp;
  if ((lead & 0xE0) == 0xC0) { extra = 1; min = 0x80; cp = lead & 0x1F; }
  else if ((lead & 0xF0) == 0xE0) { extra = 2; min = 0x800; cp = lead & 0x0F; }
  else if ((lead & 0xF8) == 0xF0) { extra = 3; min = 0x10000; cp = lead & 0x07; }
  else return -1;
  for (std::size_t i = 1; i <= extra; ++i) {
    if (at + i >= bytes.size() || (byte(at + i) & 0xC0) != 0x80) {
      // Stops before the offending byte so that it is decoded afresh: in C3 28 the length is 1 and
      // the 28 is read next as "(".
      length = i;
      return -1;
    }
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  length = extra + 1;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return cp;
}

}  // namespace

bool hasControlCharacter(std::string_view utf8) {
  for (std::size_t at = 0, length = 0; at < utf8.size(); at += length) {
    long cp = decodeAt(utf8, at, length);
    // Testing code points rather than bytes keeps the 95 inside E0 A4 95 from being taken for
    // U+0095.
    if ((cp >= 0 && cp < 32) || (cp >= 127 && cp <= 159)) return true;
  }
  return false;
}

std::optional<std::string> checkPath(std::string_view path) {
  if (path.empty()) return std::string(kEmptyPath);
  if (hasControlCharacter(path)) return std::string(kControlInPath);
  return std::nullopt;
}

bool hasJsonExtension(std::string_view path) {
  std::string name = std::filesystem::path(path).filename().string();
  std::size_t dot = name.rfind('.');
  // A leading dot does not start an extension, so ".json" fails, while "..json" has its last dot
  // at index 1 and passes.
  if (name == ".." || dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot + 1);
  if (ext.size() != 4) return false;
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == "json";
}

std::optional<std::string> checkTelUrl(std::string_view url) {
  if (url.substr(0, 4) != "tel:") return std::string(kOnlyTelUrls);
  if (hasControlCharacter(url)) return std::string(kInvalidUrl);
  return std::nullopt;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0, length = 0; at < bytes.size(); at += length)
    if (decodeAt(bytes, at, length) < 0) return false;
  return true;
}

std::string toValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0, length = 0; at < bytes.size(); at += length) {
    if (decodeAt(bytes, at, length) < 0) out += "\xEF\xBF\xBD";
    else out.append(bytes.substr(at, length));
  }
  return out;
}

}  // namespace qv::host
