// Shared by the host's tests: a temporary folder and a platform whose folders, launcher and
// identity sources are set by the test.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"

namespace qv::host::testing {

namespace fs = std::filesystem;

// Gives a test a scratch folder on the real disk and a Platform whose answers are plain public
// fields. Paths built with `/` on a TempDir can be filled by writeText, checked by readText and
// assigned to a FakePlatform's folders. The TempDir must outlive every use of those paths, since
// its destructor deletes the tree.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("qv-host-test-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    // Restores access first, as a test may have locked the folder; subfolders keep their
    // permissions.
    fs::permissions(path_, fs::perms::all, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the semicolon, so the text is written out before returning;
  // binary mode keeps "\n" as one byte on Windows.
  std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as "", just like an empty one.
inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class FakePlatform : public Platform {
 public:
  Expected<fs::path> program = Error{"no program path"};
  Expected<fs::path> roaming = Error{"no roaming folder"};
  Expected<fs::path> documents = Error{"no documents folder"};
  // Returned after the call is recorded, so `launched` lists failed attempts too.
  Status launchFailure;
  std::vector<std::string> launched;  // what openFolder/openUrl were handed
  std::vector<IdentityQuery> queries;

  Expected<fs::path> programPath() const override { return program; }
  Expected<fs::path> roamingAppDataDir() const override { return roaming; }
  Expected<fs::path> documentsDir() const override { return documents; }
  Status openFolder(const fs::path& folder) override {
    launched.push_back(folder.string());
    return launchFailure;
  }
  Status openUrl(const std::string& url) override {
    launched.push_back(url);
    return launchFailure;
  }
  std::vector<IdentityQuery> identityQueries() const override { return queries; }
  unsigned long processId() const override { return 4242; }
};

}  // namespace qv::host::testing
