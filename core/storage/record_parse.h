#pragma once

#include <boost/json/storage_ptr.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <string_view>

namespace qv::storage {

// Parses a stored record into its own memory pool: strings, objects and small arrays come
// from a few large blocks and go back onto the pool's free lists, and the blocks are
// returned all at once with the last value using them. Building and freeing the tree of a
// megabyte list then costs a fraction of what the general-purpose allocator takes. Values
// copied from the parse, and anything added to it, share the pool (one thread at a time).
boost::json::value parseRecord(std::string_view text, boost::system::error_code& ec);
// The same into `pool` (from recordPool), shared with other records: the elements of a page
// of a list's rows go into the page without being copied from a pool of their own.
boost::json::value parseRecord(std::string_view text, boost::system::error_code& ec,
                               const boost::json::storage_ptr& pool);
// A pool for records of about `textBytes` of text in all.
boost::json::storage_ptr recordPool(size_t textBytes);

}  // namespace qv::storage
