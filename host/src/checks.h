// Screening of the text arguments that reach the file system or the system's URL handler.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::host {

inline constexpr std::size_t kMaxWritePayload = 52428800;  // 50 MiB

inline constexpr std::string_view kEmptyPath = "Empty path";
inline constexpr std::string_view kControlInPath = "Path contains invalid control characters";
inline constexpr std::string_view kOnlyJsonReadable = "Only .json files are readable via this command";
inline constexpr std::string_view kOnlyJsonWritable = "Only .json files are writable via this command";
inline constexpr std::string_view kPayloadTooLarge = "Payload too large (50 MiB limit)";
inline constexpr std::string_view kNotADirectory = "Path is not a directory";
inline constexpr std::string_view kOnlyTelUrls = "Only tel: URLs are supported";
inline constexpr std::string_view kInvalidUrl = "URL contains invalid characters";

// True if the UTF-8 text holds a C0 or C1 control character or DEL (U+0000-U+001F,
// U+007F-U+009F).
bool hasControlCharacter(std::string_view utf8);

// The path check shared by open_folder, read_file and write_file: the error text, if any.
std::optional<std::string> checkPath(std::string_view path);

// True if the path's file name has exactly the extension "json" (any ASCII case).
bool hasJsonExtension(std::string_view path);

// The open_url checks: the error text, if any.
std::optional<std::string> checkTelUrl(std::string_view url);

// True if the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// The bytes with every malformed UTF-8 sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view bytes);

}  // namespace qv::host
