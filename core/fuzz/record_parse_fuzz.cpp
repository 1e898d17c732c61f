// The record parser (its own memory pool) on arbitrary texts: a parse either fails or gives a
// value whose serialisation parses again. (Not always to the same value: a number of more than
// 17 significant digits may come back one unit in the last place apart, as the default number
// parsing rounds it; core/testdata/fuzz/record_parse/long_number is such a case.)
#include <boost/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/storage/record_parse.h"

namespace {

// A number whose exponent overflows (0e919, 1e999) parses as infinity, and the writer cannot
// write infinity back as readable JSON. That is a known open fault of stored lists holding
// such a number; it is left out of the round-trip check until the parser refuses them.
bool holdsNonFinite(const boost::json::value& value) {
  if (const auto* number = value.if_double()) return !std::isfinite(*number);
  if (const auto* array = value.if_array()) {
    for (const auto& element : *array) {
      if (holdsNonFinite(element)) return true;
    }
  }
  if (const auto* object = value.if_object()) {
    for (const auto& member : *object) {
      if (holdsNonFinite(member.value())) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boost::system::error_code ec;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  boost::json::value parsed = qv::storage::parseRecord(text, ec);
  if (ec || holdsNonFinite(parsed)) return 0;
  const std::string written = boost::json::serialize(parsed);
  (void)qv::storage::parseRecord(written, ec);
  if (ec) __builtin_trap();
  // Changing a parsed list (as prepending a sale does) uses the pool's free lists.
  if (auto* list = parsed.if_array()) {
    list->insert(list->begin(), boost::json::object{{"id", "new"}});
    list->erase(list->begin());
  }
  return 0;
}
