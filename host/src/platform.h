// What the host needs from the operating system, behind one small interface so the command
// rules are tested with a fake. Implementations: platform_linux.cpp (GLib/GIO) and
// platform_windows.cpp (known folders, explorer, shell open, console programs).
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace qv::host {

namespace fs = std::filesystem;

// One way of asking the machine for its identity: the identifier it found, if any.
struct IdentityQuery {
  std::string name;
  std::function<std::optional<std::string>()> run;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // The running program file.
  virtual Expected<fs::path> programPath() const = 0;
  // The per-user roaming application-data folder (Linux: the XDG data home).
  virtual Expected<fs::path> roamingAppDataDir() const = 0;
  // The user's Documents folder (Linux: the XDG documents folder).
  virtual Expected<fs::path> documentsDir() const = 0;
  // Shows the folder in the system file manager without waiting for it.
  virtual Status openFolder(const fs::path& folder) = 0;
  // Hands the URL, unchanged, to the system's handler for its scheme (never via a shell).
  virtual Status openUrl(const std::string& url) = 0;
  // The machine identity sources, in order of precedence.
  virtual std::vector<IdentityQuery> identityQueries() const = 0;
  virtual unsigned long processId() const = 0;
};

std::unique_ptr<Platform> makeSystemPlatform();

}  // namespace qv::host
