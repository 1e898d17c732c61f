// JSON text as the page's own JSON.stringify writes it: numbers in their shortest
// round-trip form without exponents in the usual range (176.4, not 1.764E2), no spaces,
// members in stored order. Stored records and facade results use it so the stored
// documents read the same whichever side wrote them.
#pragma once

#include <boost/json.hpp>

#include <string>

namespace qv::platform {

// `sizeHint`: the expected length (say, the previous text of the same record), reserved ahead.
std::string toJsonText(const boost::json::value& v, size_t sizeHint = 0);
void appendJsonText(std::string& out, const boost::json::value& v);
// The layout of JSON.stringify(v, null, step), for files people read. `depth`: the nesting
// level `v` sits at when it is written inside a larger document.
void appendIndentedJsonText(std::string& out, const boost::json::value& v, int step = 2,
                            int depth = 0);
// Writes every character past ASCII in UTF-8 JSON text as its \uXXXX escape (a pair for
// those past U+FFFF; a malformed byte as U+FFFD): the same document, in ASCII, which the
// page decodes several times faster than UTF-8 text with a few accents in it.
void escapeNonAscii(std::string& jsonText);

}  // namespace qv::platform
