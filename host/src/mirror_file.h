// The data file (the mirror of the store) written by the web process itself, straight from
// the database, on a thread of its own: the page only names the keys. The page used to read
// every value into its memory, write the snapshot text and send it through the command
// channel, which held the counter for a second or more once a shop had months of sales.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files.h"

namespace qv::host {

// Writes the JSON object {key: stored text} of those `keys` that hold a non-empty value, in
// the order given, read in one read transaction of a connection of its own, atomically to
// `dataFile` (its folder made when missing). A key whose list is kept as rows gets the one
// stored value the file has always held: the rows opened with `passphrases` and the list
// sealed again under the first, row by row into the temporary file as they are read. Nothing
// is written over the file when the database cannot be read or a row cannot be opened: a
// partial mirror must never replace a complete one.
Status writeMirrorFile(const std::string& databasePath, const fs::path& dataFile,
                       const std::vector<std::string>& keys,
                       const std::vector<std::string>& passphrases = {});

// Runs writeMirrorFile on a background thread, one save at a time. A request made while a
// save runs is carried out after it, with the latest keys (requests in between fold into it),
// so the file always ends with the store as it was at the last request or later.
class MirrorWriter {
 public:
  using FailureReport = std::function<void(const std::string& why)>;
  MirrorWriter(std::string databasePath, fs::path dataFile, FailureReport onFailure);
  ~MirrorWriter();  // lets a running save finish
  MirrorWriter(const MirrorWriter&) = delete;
  MirrorWriter& operator=(const MirrorWriter&) = delete;

  void request(std::vector<std::string> keys, std::vector<std::string> passphrases = {});
  // Waits until no save runs or waits to run; answers how the last one went.
  Status waitIdle();

 private:
  void run();

  const std::string databasePath_;
  const fs::path dataFile_;
  const FailureReport onFailure_;
  std::mutex mutex_;
  std::condition_variable changed_;
  struct Request {
    std::vector<std::string> keys;
    std::vector<std::string> passphrases;
  };
  std::optional<Request> pending_;
  bool saving_ = false;
  bool stopping_ = false;
  Status last_;
  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace qv::host
