// Text as the Accounts screens search and match it: blanks trimmed, ASCII letters folded to
// lower case (the rule the POS screen's searches follow too).
#pragma once

#include <string>
#include <string_view>

namespace qv::accounting {

inline std::string_view trimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

inline std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace qv::accounting
