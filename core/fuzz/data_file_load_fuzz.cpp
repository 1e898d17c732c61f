// Loading the data file as the desktop host does (read whole, checked as UTF-8: load_db) and
// restoring it into an empty store (the start-up restore), on arbitrary file contents.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/platform/test_services.h"
#include "core/storage/mirror.h"
#include "core/storage/record_store.h"
#include "files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/qv-fuzz-data-file-" + std::to_string(getpid()) + ".enc";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const auto text = qv::host::readUtf8File(path);
  if (!text.ok()) return 0;
  qv::platform::TestServices env;
  if (!qv::storage::restoreSnapshot(env.local, text.value())) return 0;
  qv::storage::RecordStore store(env.services());
  for (const auto& key : env.local.keys()) (void)store.readRecord(key);
  return 0;
}
