// A JavaScript value's text as UTF-8 bytes, NUL characters included (so checks see them).
// Shared by the UI process (command channel) and the web process extension.
#pragma once
#include <jsc/jsc.h>

#include <string>

namespace qv::host {

inline std::string jscText(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

}  // namespace qv::host
