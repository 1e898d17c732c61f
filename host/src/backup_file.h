// The automatic backup file written by the web process from the database, on a thread of its
// own. The page gives the document in pieces: its own text for the small records, and the
// lists the engine holds as rows, which this writer reads, opens and lays out itself. Built
// whole in the page, a year's sales held the counter for seconds and ran the page out of memory.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files.h"

namespace qv::host {

// A piece of the document: `text` as it stands, or, with `rowsOf`, the name part of a list
// member followed by the list stored under that key (a value under the key, else its rows),
// each element indented as the page's JSON.stringify(document, null, 2) lays it out. A list
// that cannot be opened or read as JSON is written as []; an `optional` member is left out,
// name and all, when its list is empty or cannot be read.
struct BackupPiece {
  std::string text;
  std::string rowsOf;
  bool optional = false;
};

// Writes the pieces to `path` under write_file's rules (the path checks, .json only, at most
// kMaxWritePayload bytes, missing folders made, the file replaced atomically), reading the
// lists in one read transaction of a connection of its own. The error text, if any; nothing
// is left behind on failure.
Status writeBackupFile(const std::string& databasePath, std::string_view path,
                       const std::vector<BackupPiece>& pieces,
                       const std::vector<std::string>& passphrases);

// Runs writeBackupFile on a background thread, one file at a time in the order asked.
class BackupWriter {
 public:
  using Done = std::function<void(Status)>;  // called on the writer's thread
  explicit BackupWriter(std::string databasePath);
  ~BackupWriter();  // lets a running write finish; drops those not started
  BackupWriter(const BackupWriter&) = delete;
  BackupWriter& operator=(const BackupWriter&) = delete;

  void write(std::string path, std::vector<BackupPiece> pieces, std::vector<std::string> passphrases,
             Done done);

 private:
  struct Job {
    std::string path;
    std::vector<BackupPiece> pieces;
    std::vector<std::string> passphrases;
    Done done;
  };
  void run();

  const std::string databasePath_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace qv::host
