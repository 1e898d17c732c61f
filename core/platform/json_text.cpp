#include "core/platform/json_text.h"

#include <boost/json/detail/format.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qv::platform {
namespace {

void appendString(std::string& out, boost::json::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  const char* run = s.data();  // characters that need no escape are appended a run at a time
  const char* const end = s.data() + s.size();
  for (const char* p = run; p != end; ++p) {
    const auto u = static_cast<unsigned char>(*p);
    if (u >= 0x20 && u != '"' && u != '\\') continue;
    out.append(run, p);
    run = p + 1;
    switch (u) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(hex[u >> 4]);
        out.push_back(hex[u & 15]);
    }
  }
  out.append(run, end);
  out.push_back('"');
}

// Boost.JSON finds the shortest round-trip digits ("1.764E2"); lay them out as the page's
// Number-to-text does: plain notation for 1e-6 <= |x| < 1e21, else "1.5e-7" / "1e+21".
void appendDouble(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  if (x == 0) {
    out.push_back('0');  // also for -0
    return;
  }
  char buffer[boost::json::detail::max_number_chars + 1];
  const unsigned length = boost::json::detail::format_double(buffer, x);
  buffer[length] = '\0';
  const std::string_view text(buffer, length);
  const size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  int exponent = e == std::string_view::npos ? 0 : std::atoi(text.data() + e + 1);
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
}

template <class Integer>
void appendInteger(std::string& out, Integer i) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, i);
  out.append(buffer, result.ptr);
}

}  // namespace

void appendJsonText(std::string& out, const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null: out += "null"; break;
    case boost::json::kind::bool_: out += v.get_bool() ? "true" : "false"; break;
    case boost::json::kind::int64: appendInteger(out, v.get_int64()); break;
    case boost::json::kind::uint64: appendInteger(out, v.get_uint64()); break;
    case boost::json::kind::double_: appendDouble(out, v.get_double()); break;
    case boost::json::kind::string: appendString(out, v.get_string()); break;
    case boost::json::kind::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : v.get_array()) {
        if (!first) out.push_back(',');
        first = false;
        appendJsonText(out, element);
      }
      out.push_back(']');
      break;
    }
    case boost::json::kind::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& member : v.get_object()) {
        if (!first) out.push_back(',');
        first = false;
        appendString(out, member.key());
        out.push_back(':');
        appendJsonText(out, member.value());
      }
      out.push_back('}');
      break;
    }
  }
}

std::string toJsonText(const boost::json::value& v) {
  std::string out;
  appendJsonText(out, v);
  return out;
}

}  // namespace qv::platform
