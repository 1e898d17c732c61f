// The record parser (its own memory pool) on arbitrary texts: a parse either fails or gives a
// value that serialises and parses back to the same value.
#include <boost/json.hpp>

#include <cstddef>
#include <cstdint>

#include "core/storage/record_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boost::system::error_code ec;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  boost::json::value parsed = qv::storage::parseRecord(text, ec);
  if (ec) return 0;
  const std::string written = boost::json::serialize(parsed);
  boost::json::value again = qv::storage::parseRecord(written, ec);
  if (ec || again != parsed) __builtin_trap();
  // Changing a parsed list (as prepending a sale does) uses the pool's free lists.
  if (auto* list = parsed.if_array()) {
    list->insert(list->begin(), boost::json::object{{"id", "new"}});
    list->erase(list->begin());
  }
  return 0;
}
