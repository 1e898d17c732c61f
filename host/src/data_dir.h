// Where the host keeps its two files, and the start-up copy from older locations.
#pragma once
#include <filesystem>

#include "platform.h"
#include "result.h"

namespace qv::host {

inline constexpr std::string_view kDataFileName = "quovane-data.enc";
inline constexpr std::string_view kDeviceIdFileName = ".device-id";

// The program file's folder joined with "data"; else the roaming application-data folder
// joined with the application identifier; else the platform's error. Never creates it.
Expected<fs::path> resolveDataDirectory(const Platform& platform);

// Copies the data file and the device identifier file into the data directory from the
// older locations (roaming application data, then Documents/<product>) where they are
// missing. Copies, never moves; every failure is silent.
void migrateOlderFiles(const Platform& platform);

// The copy from one older folder (exposed for tests).
void migrateFrom(const fs::path& olderFolder, const fs::path& dataDirectory);

// Same folder when compared component by component as text ("/a/b" equals "/a/b/"; on
// Windows both separators count). No case folding, no link resolution.
bool sameFolderText(const fs::path& a, const fs::path& b);

}  // namespace qv::host
