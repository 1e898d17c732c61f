// Linux: XDG folders through GLib, xdg-open for folders and tel: links, and the machine's
// DMI product UUID or systemd machine id in place of the Windows identity queries.
#ifndef _WIN32
#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "device_id.h"
#include "platform.h"

namespace qv::host {
namespace {

std::optional<std::string> readSmallFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts xdg-open on the argument as one argv entry, never through a shell, and does not wait.
Status startXdgOpen(const std::string& argument) {
  const gchar* argv[] = {"xdg-open", argument.c_str(), nullptr};
  GError* error = nullptr;
  auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                        G_SPAWN_STDERR_TO_DEV_NULL);
  if (g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, flags, nullptr, nullptr, nullptr,
                    &error))
    return std::nullopt;
  std::string text = error->message;
  g_error_free(error);
  return text;
}

class LinuxPlatform final : public Platform {
 public:
  Expected<fs::path> programPath() const override {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return Error{ec.message()};
    return self;
  }

  Expected<fs::path> roamingAppDataDir() const override {
    const gchar* folder = g_get_user_data_dir();
    if (!folder || !*folder) return Error{"The user data folder cannot be determined"};
    return fs::path(folder);
  }

  Expected<fs::path> documentsDir() const override {
    const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (!folder || !*folder) return Error{"The Documents folder cannot be determined"};
    return fs::path(folder);
  }

  Status openFolder(const fs::path& folder) override { return startXdgOpen(folder.string()); }

  Status openUrl(const std::string& url) override { return startXdgOpen(url); }

  std::vector<IdentityQuery> identityQueries() const override {
    // The DMI product UUID is the firmware's value that wmic and PowerShell read on Windows
    // (readable by root only on most systems); the machine id stands in for the Windows
    // installation GUID.
    return {
        {"product_uuid",
         [] {
           auto text = readSmallFile("/sys/class/dmi/id/product_uuid");
           return text ? parseProductUuidText(*text) : std::nullopt;
         }},
        {"machine-id",
         [] {
           auto text = readSmallFile("/etc/machine-id");
           return text ? parseMachineIdFile(*text) : std::nullopt;
         }},
    };
  }

  unsigned long processId() const override { return static_cast<unsigned long>(getpid()); }
};

}  // namespace

std::unique_ptr<Platform> makeSystemPlatform() { return std::make_unique<LinuxPlatform>(); }

}  // namespace qv::host
#endif
