// The device identifier: cached in the data directory, computed once from the machine's
// hardware identity where it can be read.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform.h"
#include "result.h"

namespace qv::host {

// Placeholders firmware reports instead of a real product UUID (after trimming and upper-
// casing: shorter than 32 characters, all F, all zero).
bool isRejectedProductUuid(std::string_view candidate);

// Parsers for the outputs of the three Windows queries (shared by every platform's tests).
std::optional<std::string> parseWmicOutput(std::string_view output);        // wmic csproduct
std::optional<std::string> parseProductUuidText(std::string_view output);  // powershell; DMI file
std::optional<std::string> parseRegOutput(std::string_view output);        // reg query MachineGuid
// /etc/machine-id: the trimmed text in lower case, if not empty.
std::optional<std::string> parseMachineIdFile(std::string_view content);

// 32 lower-case hexadecimal digits from the clock and the process id.
std::string fallbackIdentifier(unsigned long processId);

// Runs `query`; a query that has not answered within `limit` is abandoned (left to finish on
// its own thread) and counts as one that found nothing.
std::optional<std::string> runWithTimeout(const IdentityQuery& query,
                                          std::chrono::milliseconds limit);

inline constexpr std::chrono::seconds kQueryTimeLimit{5};

// The get_machine_id command: the cached identifier, or the first source that answers, then
// the fallback, written to the cache. Its only error is the data directory's.
Expected<std::string> machineId(const Platform& platform,
                                std::chrono::milliseconds queryLimit = kQueryTimeLimit);

}  // namespace qv::host
