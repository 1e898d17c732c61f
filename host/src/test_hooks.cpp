/*
 * Lets environment variables replace the program path a Platform reports and supply a script text.
 * withProgramPathOverride takes over the given platform and either hands it back or wraps it in
 * one that answers programPath itself and forwards the other calls.
 */
#include "test_hooks.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qv::host::test_hooks {
namespace {

class ProgramPathOverride final : public Platform {
 public:
  ProgramPathOverride(std::unique_ptr<Platform> system, fs::path path)
      : system_(std::move(system)), path_(std::move(path)) {}
  Expected<fs::path> programPath() const override { return path_; }
  Expected<fs::path> roamingAppDataDir() const override { return system_->roamingAppDataDir(); }
  Expected<fs::path> documentsDir() const override { return system_->documentsDir(); }
  Status openFolder(const fs::path& folder) override { return system_->openFolder(folder); }
  Status openUrl(const std::string& url) override { return system_->openUrl(url); }
  std::vector<IdentityQuery> identityQueries() const override { return system_->identityQueries(); }
  unsigned long processId() const override { return system_->processId(); }

 private:
  // Owned here, so the wrapped platform lives as long as the wrapper that forwards to it.
  std::unique_ptr<Platform> system_;
  fs::path path_;
};

}  // namespace

std::unique_ptr<Platform> withProgramPathOverride(std::unique_ptr<Platform> system) {
  const char* path = std::getenv("QV_PROGRAM_PATH");
  // An empty variable counts as unset, and the caller gets the same object back.
  if (!path || !*path) return system;
  return std::make_unique<ProgramPathOverride>(std::move(system), fs::path(path));
}

std::string pageScript() {
  const char* path = std::getenv("QV_TEST_SCRIPT");
  if (!path || !*path) return {};
  // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty text,
  // just like an unset variable.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace qv::host::test_hooks
