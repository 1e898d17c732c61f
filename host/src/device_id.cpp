/*
 * Finds an identifier for this machine and keeps it in a file, so that later calls return the same
 * one. machineId looks in that file first, then asks the platform's queries in order, and makes up
 * an identifier when none answers. The parsers turn raw query output into lower-case text or
 * nothing, and nothing sends machineId on to the next query.
 */
#include "device_id.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "data_dir.h"
#include "files.h"

namespace qv::host {
namespace {

// std::isspace is undefined for negative values other than EOF, which a plain char above 127 can
// be; hence the cast.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// The int(int) parameter type also picks the right overload when std::toupper or std::tolower is
// passed by name.
std::string asciiCase(std::string text, int (*convert)(int)) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [convert](unsigned char c) { return static_cast<char>(convert(c)); });
  return text;
}

// Lines split at line feeds, a carriage return before each dropped, each line trimmed.
std::vector<std::string> trimmedLines(std::string_view output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Less-or-equal lets the piece after the last line feed through, even an empty one. For
  // "a\r\nb", start goes 0, 3, 5 and the lines are "a" and "b".
  while (start <= output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    lines.push_back(trim(output.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

}  // namespace

bool isRejectedProductUuid(std::string_view candidate) {
  std::string text = asciiCase(trim(candidate), std::toupper);
  return text.size() < 32 || text == "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF" ||
         text == "00000000-0000-0000-0000-000000000000";
}

std::optional<std::string> parseWmicOutput(std::string_view output) {
  for (const auto& line : trimmedLines(output)) {
    if (line.size() < 5 || line.compare(0, 5, "UUID=") != 0) continue;
    std::string candidate = line.substr(5);
    // A rejected value does not end the search: a placeholder line followed by a real UUID yields
    // the real one.
    if (!isRejectedProductUuid(candidate)) return asciiCase(trim(candidate), std::tolower);
  }
  return std::nullopt;
}

std::optional<std::string> parseProductUuidText(std::string_view output) {
  std::string text = trim(output);
  if (isRejectedProductUuid(text)) return std::nullopt;
  return asciiCase(text, std::tolower);
}

std::optional<std::string> parseRegOutput(std::string_view output) {
  for (const auto& line : trimmedLines(output)) {
    if (line.find("MachineGuid") == std::string::npos) continue;
    std::size_t end = line.size();
    while (end > 0 && isSpace(line[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && !isSpace(line[begin - 1])) --begin;
    // The value is the last word of the line, whether spaces or tabs separate the columns. In
    // "MachineGuid REG_SZ 0000", end is 23 and begin walks back to 19, leaving "0000".
    return asciiCase(line.substr(begin, end - begin), std::tolower);
  }
  return std::nullopt;
}

std::optional<std::string> parseMachineIdFile(std::string_view content) {
  std::string text = trim(content);
  if (text.empty()) return std::nullopt;
  return asciiCase(text, std::tolower);
}

std::string fallbackIdentifier(unsigned long processId) {
  using namespace std::chrono;
  auto sinceEpoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  // A clock before the epoch counts as zero; a negative number would otherwise fill the upper half
  // with ones.
  unsigned __int128 value = sinceEpoch > 0 ? static_cast<unsigned __int128>(sinceEpoch) : 0;
  // With a clock of 0 and process id 4242 (hex 1092), the text is sixteen zeros followed by
  // 0000109200000000.
  value ^= static_cast<unsigned __int128>(processId) << 32;
  char digits[33];
  std::snprintf(digits, sizeof digits, "%016llx%016llx",
                static_cast<unsigned long long>(value >> 64),
                static_cast<unsigned long long>(value));
  return digits;
}

std::optional<std::string> runWithTimeout(const IdentityQuery& query,
                                          std::chrono::milliseconds limit) {
  // The detached thread shares ownership of the task, so the task and its copy of the query
  // outlive a caller that stopped waiting. Unlike one from std::async, this future does not block
  // when destroyed.
  auto task = std::make_shared<std::packaged_task<std::optional<std::string>()>>(query.run);
  auto answer = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (answer.wait_for(limit) != std::future_status::ready) return std::nullopt;
  try {
    // An exception thrown by the query is stored by the task and rethrown here, where it becomes
    // no answer.
    return answer.get();
  } catch (...) {
    return std::nullopt;
  }
}

Expected<std::string> machineId(const Platform& platform, std::chrono::milliseconds queryLimit) {
  auto dataDirectory = resolveDataDirectory(platform);
  if (!dataDirectory.ok()) return Error{dataDirectory.error()};
  const fs::path cache = dataDirectory.value() / std::string(kDeviceIdFileName);

  if (pathExists(cache)) {
    auto cached = readUtf8File(cache);
    // Cached text keeps its case; a blank or unreadable file falls through and is computed again.
    if (cached.ok() && !trim(cached.value()).empty()) return trim(cached.value());
  }

  std::optional<std::string> identifier;
  for (const auto& query : platform.identityQueries()) {
    // Queries run one after another, so the waits add up: three silent ones take 15 seconds at the
    // default limit.
    identifier = runWithTimeout(query, queryLimit);
    if (identifier) break;
  }
  // The fallback is cached like a real answer; computed afresh, it would change with the clock.
  if (!identifier) identifier = fallbackIdentifier(platform.processId());

  // A cache that cannot be written only means the next request computes it again.
  if (!createDirectories(dataDirectory.value()))
    (void)writeFileAtomically(cache, *identifier);
  return *identifier;
}

}  // namespace qv::host
