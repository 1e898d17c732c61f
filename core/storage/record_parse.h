#pragma once

#include <boost/json/value.hpp>

#include <string_view>

namespace qv::storage {

// Parses a stored record into its own memory pool: strings, objects and small arrays come
// from a few large blocks and go back onto the pool's free lists, and the blocks are
// returned all at once with the last value using them. Building and freeing the tree of a
// megabyte list then costs a fraction of what the general-purpose allocator takes. Values
// copied from the parse, and anything added to it, share the pool (one thread at a time).
boost::json::value parseRecord(std::string_view text, boost::system::error_code& ec);

}  // namespace qv::storage
