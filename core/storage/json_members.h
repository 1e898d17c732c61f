// The members of a JSON object as slices of its text, for copying large members (a snapshot's
// lists) into records without building their trees and writing them out again.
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

}  // namespace qv::storage
