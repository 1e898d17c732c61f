#include "core/platform/json_text.h"

#include <boost/json/detail/format.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <cmath>
#include <cstdlib>

namespace qv::platform {
namespace {

// Appends through a raw cursor: the string grows ahead in large steps and is cut to length
// at the end, so a character costs a store instead of a checked append. Records reach
// megabytes, and this is the hot loop of every list write.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out), at_(out.data() + out.size()) { take(); }
  ~Writer() { out_.resize(static_cast<size_t>(at_ - out_.data())); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  char* room(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) [[unlikely]] grow(n);
    return at_;
  }
  void advance(size_t n) { at_ += n; }
  void put(char c) {
    *room(1) = c;
    ++at_;
  }
  void put(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    at_ += s.size();
  }

 private:
  // Out of line: the checks above stay small enough to be inlined into every caller.
  [[gnu::noinline]] void grow(size_t n) {
    const size_t used = static_cast<size_t>(at_ - out_.data());
    out_.resize(std::max({out_.capacity(), out_.size() * 2, used + n + 4096}));
    at_ = out_.data() + used;
    take();
  }
  void take() { end_ = out_.data() + out_.size(); }

  std::string& out_;
  char* at_;   // next character to write
  char* end_;  // end of the room made so far
};

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Whether any of eight bytes is a control character, '"' or '\\'.
bool needsEscape(uint64_t w) {
  const auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const uint64_t control = (w - kOnes * 0x20) & ~w & kHighs;
  return (control | hasZero(w ^ (kOnes * '"')) | hasZero(w ^ (kOnes * '\\'))) != 0;
}

bool needsEscape(unsigned char u) { return u < 0x20 || u == '"' || u == '\\'; }

// Length of the leading run of `s` that is written as it is.
size_t plainRun(const char* p, size_t n) {
  size_t i = 0;
  for (uint64_t w; i + 8 <= n; i += 8) {
    std::memcpy(&w, p + i, 8);
    if (needsEscape(w)) break;
  }
  while (i < n && !needsEscape(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

void appendString(Writer& out, boost::json::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.put('"');
  const char* p = s.data();
  size_t n = s.size();
  while (n > 0) {
    const size_t run = plainRun(p, n);
    out.put(std::string_view(p, run));
    p += run;
    n -= run;
    if (n == 0) break;
    const auto u = static_cast<unsigned char>(*p++);
    --n;
    switch (u) {
      case '"': out.put("\\\""); break;
      case '\\': out.put("\\\\"); break;
      case '\b': out.put("\\b"); break;
      case '\f': out.put("\\f"); break;
      case '\n': out.put("\\n"); break;
      case '\r': out.put("\\r"); break;
      case '\t': out.put("\\t"); break;
      default: {
        const char escaped[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
        out.put(std::string_view(escaped, sizeof escaped));
      }
    }
  }
  out.put('"');
}

template <class Integer>
void appendInteger(Writer& out, Integer i) {
  constexpr size_t kMaxDigits = 24;
  char* at = out.room(kMaxDigits);
  out.advance(static_cast<size_t>(std::to_chars(at, at + kMaxDigits, i).ptr - at));
}

// Boost.JSON finds the shortest round-trip digits ("1.764E2"); lay them out as the page's
// Number-to-text does: plain notation for 1e-6 <= |x| < 1e21, else "1.5e-7" / "1e+21".
void appendDouble(Writer& writer, double x) {
  if (!std::isfinite(x)) {
    writer.put("null");
    return;
  }
  if (x == 0) {
    writer.put('0');  // also for -0
    return;
  }
  // Whole amounts are the common case; below 2^53 they print exactly as integers.
  if (std::abs(x) < 9007199254740992.0 && x == std::trunc(x)) {
    appendInteger(writer, static_cast<int64_t>(x));
    return;
  }
  char buffer[boost::json::detail::max_number_chars + 1];
  const unsigned length = boost::json::detail::format_double(buffer, x);
  buffer[length] = '\0';
  const std::string_view text(buffer, length);
  const size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  int exponent = e == std::string_view::npos ? 0 : std::atoi(text.data() + e + 1);
  std::string out;
  if (mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  int pointAt = -1;  // digits before the decimal point in `mantissa`
  for (const char c : mantissa) {
    if (c == '.') pointAt = static_cast<int>(digits.size());
    else digits.push_back(c);
  }
  if (pointAt < 0) pointAt = static_cast<int>(digits.size());
  // Normalise to digits d1d2...dk with the value 0.d1d2...dk × 10^n.
  int n = pointAt + exponent;
  size_t lead = 0;
  while (lead + 1 < digits.size() && digits[lead] == '0') ++lead, --n;
  digits.erase(0, lead);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int k = static_cast<int>(digits.size());
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<size_t>(n));
    out.push_back('.');
    out.append(digits, static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out += n - 1 >= 0 ? "e+" : "e-";
    out += std::to_string(std::abs(n - 1));
  }
  writer.put(out);
}

void append(Writer& out, const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null: out.put("null"); break;
    case boost::json::kind::bool_: out.put(v.get_bool() ? "true" : "false"); break;
    case boost::json::kind::int64: appendInteger(out, v.get_int64()); break;
    case boost::json::kind::uint64: appendInteger(out, v.get_uint64()); break;
    case boost::json::kind::double_: appendDouble(out, v.get_double()); break;
    case boost::json::kind::string: appendString(out, v.get_string()); break;
    case boost::json::kind::array: {
      out.put('[');
      bool first = true;
      for (const auto& element : v.get_array()) {
        if (!first) out.put(',');
        first = false;
        append(out, element);
      }
      out.put(']');
      break;
    }
    case boost::json::kind::object: {
      out.put('{');
      bool first = true;
      for (const auto& member : v.get_object()) {
        if (!first) out.put(',');
        first = false;
        appendString(out, member.key());
        out.put(':');
        append(out, member.value());
      }
      out.put('}');
      break;
    }
  }
}

// As JSON.stringify(v, null, step) lays it out: members and elements one per line, indented
// by `step` spaces a level, ": " after names, empty lists and objects as [] and {}.
void appendIndented(Writer& out, const boost::json::value& v, int step, int depth) {
  const auto newline = [&](int level) {
    out.put('\n');
    const size_t n = static_cast<size_t>(step) * static_cast<size_t>(level);
    std::memset(out.room(n), ' ', n);
    out.advance(n);
  };
  if (const auto* array = v.if_array(); array && !array->empty()) {
    out.put('[');
    bool first = true;
    for (const auto& element : *array) {
      if (!first) out.put(',');
      first = false;
      newline(depth + 1);
      appendIndented(out, element, step, depth + 1);
    }
    newline(depth);
    out.put(']');
  } else if (const auto* object = v.if_object(); object && !object->empty()) {
    out.put('{');
    bool first = true;
    for (const auto& member : *object) {
      if (!first) out.put(',');
      first = false;
      newline(depth + 1);
      appendString(out, member.key());
      out.put(": ");
      appendIndented(out, member.value(), step, depth + 1);
    }
    newline(depth);
    out.put('}');
  } else {
    append(out, v);
  }
}

}  // namespace

void appendIndentedJsonText(std::string& out, const boost::json::value& v, int step, int depth) {
  Writer writer(out);
  appendIndented(writer, v, step, depth);
}

void appendJsonText(std::string& out, const boost::json::value& v) {
  Writer writer(out);
  append(writer, v);
}

std::string toJsonText(const boost::json::value& v, size_t sizeHint) {
  std::string out;
  out.reserve(sizeHint);
  appendJsonText(out, v);
  return out;
}

namespace {

// The code point of the UTF-8 sequence at `at` (moved past it); U+FFFD for a malformed one,
// moved past its first byte.
uint32_t nextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  uint32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
    ++at;
    return 0xFFFD;
  }
  at += length;
  return code;
}

void appendEscape(std::string& out, uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
}

// The position of the first byte past ASCII at or after `at`, eight bytes at a time.
size_t nextNonAscii(std::string_view text, size_t at) {
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0x80) == 0) ++at;
  return at;
}

}  // namespace

void escapeNonAscii(std::string& jsonText) {
  size_t at = nextNonAscii(jsonText, 0);
  if (at == jsonText.size()) return;  // the usual case: nothing to do
  const std::string_view text = jsonText;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  out.append(text.substr(0, at));
  while (at < text.size()) {
    const size_t run = nextNonAscii(text, at);
    out.append(text.substr(at, run - at));
    if ((at = run) == text.size()) break;
    const uint32_t code = nextCodePoint(text, at);
    if (code < 0x10000) {
      appendEscape(out, code);
    } else {
      appendEscape(out, 0xD800 + ((code - 0x10000) >> 10));
      appendEscape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  jsonText = std::move(out);
}

}  // namespace qv::platform
