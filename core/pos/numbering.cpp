/*
 * Turns a serial and a local date into invoice and booking numbers, and names and reads the
 * counters kept for them. The key functions choose a counter by scope or day, readCounter parses
 * its stored text, and the formatters take the serial as given. Storing and advancing a counter is
 * left to the caller.
 */
#include "core/pos/numbering.h"

#include <algorithm>
#include <cctype>

#include "core/pos/moments.h"

namespace qv::pos {
namespace {

constexpr size_t kWidestFill = 64;  // a mistyped huge width must not exhaust memory

void replaceAll(std::string& text, std::string_view token, const std::string& with) {
  // The search resumes after the inserted text, so a replacement is never scanned again.
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + with.size())) {
    text.replace(at, token.size(), with);
  }
}

std::string twoDigits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

std::string zeroFilled(int64_t serial, size_t width) {
  std::string digits = std::to_string(serial);
  width = std::min(width, kWidestFill);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

// Date tokens are replaced first, then the sequence tokens from left to right. Serial 7 on 5 March
// 2025 turns "INV-{YY}{MM}-{SEQ:3}" into "INV-2503-007".
std::string formatInvoiceNumber(std::string_view templateText, int64_t serial,
                                const platform::LocalDateTime& date) {
  std::string text(templateText);
  const std::string year = std::to_string(date.year);
  replaceAll(text, "{YYYY}", year);
  replaceAll(text, "{YY}", year.size() >= 2 ? year.substr(year.size() - 2) : year);
  replaceAll(text, "{MM}", twoDigits(date.month));
  replaceAll(text, "{DD}", twoDigits(date.day));

  std::string out;
  out.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 5, "{SEQ}") == 0) {
      out += zeroFilled(serial, 4);
      i += 5;
      continue;
    }
    if (text.compare(i, 5, "{SEQ:") == 0) {
      size_t end = i + 5;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      // Without a digit and a closing brace the token is no width, and its characters are copied
      // as they stand.
      if (end > i + 5 && end < text.size() && text[end] == '}') {
        const std::string widthDigits = text.substr(i + 5, end - i - 5);
        // The length check also keeps std::stoul from throwing on a number out of range.
        const size_t width = widthDigits.size() > 4 ? kWidestFill : std::stoul(widthDigits);
        out += zeroFilled(serial, width);
        i = end + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string formatBookingNumber(int64_t serial, const platform::LocalDateTime& date) {
  return "BKG-" + dateStamp(date) + "-" + zeroFilled(serial, 4);
}

// Any scope but "continuous" gets a key per day.
std::string invoiceCounterKey(std::string_view scope, const platform::LocalDateTime& date) {
  return scope == "continuous" ? "qv_pos_serial_continuous" : "qv_pos_serial_" + dateStamp(date);
}

std::string bookingCounterKey(const platform::LocalDateTime& date) {
  return "qv_pos_booking_serial_" + dateStamp(date);
}

// Reads leading digits only: " 42x" gives 42, while missing or non-numeric text gives 0.
int64_t readCounter(const std::optional<std::string>& stored) {
  if (!stored) return 0;
  std::string_view text = *stored;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    // Up to this bound, value * 10 + 9 still fits in int64_t.
    if (value > (INT64_MAX - 9) / 10) break;  // absurdly long counters stop growing
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace qv::pos
