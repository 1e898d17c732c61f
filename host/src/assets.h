// The UI files compiled into the program (generated from web/dist at build time).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::host {

struct EmbeddedFile {
  const char* path;                  // "/pos/index.html"
  const unsigned char* compressed;   // zlib stream
  std::size_t compressedSize;
  std::size_t size;                  // after inflating
  const char* policy;                // content security policy to serve it with
};

struct ServedFile {
  std::string content;
  std::string contentType;
  std::string policy;
};

// The file for a request path: "/" and folder paths ("/pos/" or "/pos") serve their
// index.html. Nothing for a path without a file.
std::optional<ServedFile> lookupAsset(std::string_view requestPath);

// For tests and the embed step: the MIME type served for a file name.
std::string contentTypeFor(std::string_view path);

namespace embedded {
extern const EmbeddedFile kFiles[];
extern const std::size_t kFileCount;
}  // namespace embedded

}  // namespace qv::host
