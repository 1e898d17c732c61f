/*
 * Answers a request path with a file from the embedded table: the path is normalized and looked up
 * exactly, then as a folder's index.html, and the entry found is inflated and paired with its MIME
 * type and stored policy. A path without a file and an entry that does not inflate both give
 * nothing.
 */
#include "assets.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace qv::host {
namespace {

const EmbeddedFile* find(std::string_view path) {
  for (std::size_t i = 0; i < embedded::kFileCount; ++i)
    if (path == embedded::kFiles[i].path) return &embedded::kFiles[i];
  return nullptr;
}

std::optional<std::string> inflateFile(const EmbeddedFile& file) {
  std::string out(file.size, '\0');
  // Goes in as the buffer's capacity and comes back as the bytes written: a longer stream makes
  // uncompress fail, a shorter one is caught by the size comparison.
  uLongf length = static_cast<uLongf>(file.size);
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, file.compressed,
                 static_cast<uLong>(file.compressedSize)) != Z_OK ||
      length != file.size)
    return std::nullopt;
  return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string contentTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
      {".xml", "application/xml"},
  }};
  for (const auto& [ext, type] : kTypes)
    if (endsWith(path, ext)) return std::string(type);
  return "application/octet-stream";
}

std::optional<ServedFile> lookupAsset(std::string_view requestPath) {
  std::string path(requestPath.empty() ? "/" : requestPath);
  if (path.front() != '/') path.insert(path.begin(), '/');
  const EmbeddedFile* file = find(path);
  // "/pos/" and "/pos" both end at "/pos/index.html"; the temporary key may go, since find returns
  // a pointer into the table.
  if (!file && path.back() == '/') file = find(path + "index.html");
  if (!file && path.back() != '/') file = find(path + "/index.html");
  if (!file) return std::nullopt;
  auto content = inflateFile(*file);
  if (!content) return std::nullopt;
  // Typed by the matched entry's path: "/pos" has no extension and would become
  // application/octet-stream.
  return ServedFile{std::move(*content), contentTypeFor(file->path), file->policy};
}

}  // namespace qv::host
