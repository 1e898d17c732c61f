// The members of a JSON object, or the elements of a JSON array, as slices of its text, for
// copying large parts (a snapshot's lists, a period's vouchers) into other documents without
// building their trees and writing them out again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::storage {

struct JsonMember {
  std::string name;       // unescaped
  std::string_view text;  // the value's JSON text, a slice of the document
};

// The top-level members in document order, or nothing when the text is not JSON (checked
// whole, as a parse would, without building anything) or not an object.
std::optional<std::vector<JsonMember>> objectMembers(std::string_view text);

// The elements of the top-level array in document order, for text already known to be JSON
// (it parsed); empty when it is not an array. At most `limit`, the first ones.
std::vector<std::string_view> arrayElements(std::string_view jsonText,
                                            size_t limit = static_cast<size_t>(-1));

// Whether the text is one JSON value (checked as a parse would, without building anything).
bool isJsonText(std::string_view text);

}  // namespace qv::storage
