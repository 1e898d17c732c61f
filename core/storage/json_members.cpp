/*
 * Cuts JSON text into slices by scanning for where each value ends, without building a tree.
 * objectMembers first runs the whole text through a Boost parser whose handler ignores every
 * event, then walks it with the skip helpers. Those helpers index the text mostly without bounds
 * checks, so they depend on that check having passed. arrayElements does no such check and relies
 * on its caller for it.
 */
#include "core/storage/json_members.h"

#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>

namespace qv::storage {
namespace {

using boost::system::error_code;
using boost::json::string_view;

// Accepts every event: the parser alone decides whether the text is JSON.
struct Validator {
  // basic_parser reads these four limits from its handler; the largest size_t means that no length
  // is refused.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);
  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_object_begin(error_code&) { return true; }
  bool on_object_end(std::size_t, error_code&) { return true; }
  bool on_array_begin(error_code&) { return true; }
  bool on_array_end(std::size_t, error_code&) { return true; }
  bool on_key_part(string_view, std::size_t, error_code&) { return true; }
  bool on_key(string_view, std::size_t, error_code&) { return true; }
  bool on_string_part(string_view, std::size_t, error_code&) { return true; }
  bool on_string(string_view, std::size_t, error_code&) { return true; }
  bool on_number_part(string_view, error_code&) { return true; }
  bool on_int64(std::int64_t, string_view, error_code&) { return true; }
  bool on_uint64(std::uint64_t, string_view, error_code&) { return true; }
  bool on_double(double, string_view, error_code&) { return true; }
  bool on_bool(bool, error_code&) { return true; }
  bool on_null(error_code&) { return true; }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }
};

// The scanner below walks text already known to be JSON, so it only tells strings (whose
// brackets do not count) from nesting and finds where each value ends.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Answers text.size() when only spaces are left, so a caller that indexes the result must know
// that something follows.
size_t skipSpace(std::string_view text, size_t at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  return at;
}

// `at` is on the opening quote; answers the position after the closing one.
size_t skipString(std::string_view text, size_t at) {
  for (++at; text[at] != '"'; ++at) {
    if (text[at] == '\\') ++at;
  }
  return at + 1;
}

// A number, true, false or null runs up to a comma, closing bracket, space or the end of the text.
// Objects and arrays share one depth count, which is enough because valid JSON closes its brackets
// in matching order.
size_t skipValue(std::string_view text, size_t at) {
  if (text[at] == '"') return skipString(text, at);
  if (text[at] != '{' && text[at] != '[') {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' && !isSpace(text[at])) ++at;
    return at;
  }
  int depth = 0;
  do {
    const char c = text[at];
    if (c == '"') {
      at = skipString(text, at);
      // Jumps to the loop's condition, which still holds: a string met here lies inside an open
      // bracket.
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') --depth;
    ++at;
  } while (depth > 0);
  return at;
}

}  // namespace

bool isJsonText(std::string_view text) {
  // The default options refuse comments, trailing commas and invalid UTF-8, and limit nesting to
  // 32 levels.
  boost::json::basic_parser<Validator> parser{boost::json::parse_options{}};
  error_code ec;
  // `false` says that no more text will come, so a value cut short is an error rather than a
  // pause.
  const size_t used = parser.write_some(false, text.data(), text.size(), ec);
  return !ec && parser.done() && used == text.size();  // anything after the value is refused
}

// The `text` slices point into the caller's document, which must outlive them; names are copies. A
// repeated name gives one entry per occurrence.
std::optional<std::vector<JsonMember>> objectMembers(std::string_view text) {
  if (!isJsonText(text)) return std::nullopt;
  size_t at = skipSpace(text, 0);
  if (text[at] != '{') return std::nullopt;
  std::vector<JsonMember> members;
  at = skipSpace(text, at + 1);
  while (text[at] != '}') {
    const size_t keyEnd = skipString(text, at);
    const std::string_view quoted = text.substr(at, keyEnd - at);
    JsonMember member;
    if (quoted.find('\\') == std::string_view::npos) {
      member.name = quoted.substr(1, quoted.size() - 2);
    } else {
      member.name = boost::json::parse(quoted).as_string();  // escapes, rare in a name
    }
    // The inner call stops on the colon, the outer one on the value's first character.
    at = skipSpace(text, skipSpace(text, keyEnd) + 1);  // past the colon
    const size_t valueEnd = skipValue(text, at);
    member.text = text.substr(at, valueEnd - at);
    members.push_back(std::move(member));
    at = skipSpace(text, valueEnd);
    if (text[at] == ',') at = skipSpace(text, at + 1);
  }
  return members;
}

std::vector<std::string_view> arrayElements(std::string_view jsonText, size_t limit) {
  std::vector<std::string_view> elements;
  size_t at = skipSpace(jsonText, 0);
  // The only bounds check needed: once a bracket is found, valid JSON guarantees the closing one
  // that ends the loop.
  if (at >= jsonText.size() || jsonText[at] != '[') return elements;
  at = skipSpace(jsonText, at + 1);
  while (jsonText[at] != ']' && elements.size() < limit) {
    const size_t end = skipValue(jsonText, at);
    elements.push_back(jsonText.substr(at, end - at));
    at = skipSpace(jsonText, end);
    if (jsonText[at] == ',') at = skipSpace(jsonText, at + 1);
  }
  return elements;
}

}  // namespace qv::storage
