// The record parser (its own memory pool) on arbitrary texts: a parse either fails or gives a
// value whose text, as the record store writes it, parses again. (Not always to the same
// value: a number of more than 17 significant digits may come back one unit in the last place
// apart, as the default number parsing rounds it; core/testdata/fuzz/record_parse/long_number
// is such a case.)
#include <boost/json.hpp>

#include <cstddef>
#include <cstdint>

#include "core/platform/json_text.h"
#include "core/storage/record_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boost::system::error_code ec;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  boost::json::value parsed = qv::storage::parseRecord(text, ec);
  if (ec) return 0;
  // Written back as records are (a number out of range, as 1e999 or 0e919, becomes null).
  const std::string written = qv::platform::toJsonText(parsed);
  (void)qv::storage::parseRecord(written, ec);
  if (ec) __builtin_trap();
  // Changing a parsed list (as prepending a sale does) uses the pool's free lists.
  if (auto* list = parsed.if_array()) {
    list->insert(list->begin(), boost::json::object{{"id", "new"}});
    list->erase(list->begin());
  }
  return 0;
}
