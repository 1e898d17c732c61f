// Facade operations of the backups: internal snapshots for the Settings panel, and the
// automatic backup check for the shell's runner. The backup file's text crosses as bytes in
// a buffer the page reads (autoBackupFileView), not as a JSON string.
#include <emscripten/bind.h>

#include <algorithm>
#include <optional>

#include "core/storage/auto_backup.h"
#include "core/storage/snapshots.h"
#include "core/wasm/arguments.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace json = boost::json;

namespace qv::wasm {
namespace {

storage::InternalSnapshots& snapshots() {
  static storage::InternalSnapshots snapshots(recordStore());
  return snapshots;
}

storage::AutoBackups& autoBackups() {
  static storage::AutoBackups backups(recordStore());
  return backups;
}

// The backup file's text as of now, readable by the page until the next call.
emscripten::val autoBackupFileView() {
  static std::string buffer;  // reused: the file reaches megabytes
  autoBackups().writeBackupFile(buffer);
  return emscripten::val(emscripten::typed_memory_view(buffer.size(),
                                                       reinterpret_cast<uint8_t*>(buffer.data())));
}

}  // namespace

namespace {
// A writer that never answers holds nothing back for longer than this.
constexpr int64_t kBackupWritingAtMostMs = 60'000;
constexpr int64_t kQuietAfterBackupMs = 3'000;
std::optional<int64_t> backupPlannedAt;
int64_t quietUntil = 0;
}  // namespace

void noteBackupPlanned() { backupPlannedAt = services().clock.nowMillis(); }

void noteBackupOutcome() {
  backupPlannedAt.reset();
  quietUntil = services().clock.nowMillis() + kQuietAfterBackupMs;
}

int64_t backupQuietWaitMs() {
  const int64_t now = services().clock.nowMillis();
  if (backupPlannedAt && now - *backupPlannedAt < kBackupWritingAtMostMs) return 1'000;
  return std::max<int64_t>(quietUntil - now, 0);
}

}  // namespace qv::wasm

QV_OPERATION(createSnapshot) {
  if (qv::wasm::snapshots().createSnapshot()) return json::object{{"ok", true}};
  return json::object{{"ok", false}, {"reason", "The backup could not be stored: storage is full."}};
}

QV_OPERATION(listSnapshots) {
  json::array list;
  for (const auto& entry : qv::wasm::snapshots().listSnapshots()) {
    list.push_back(json::object{{"key", entry.key}, {"timestamp", entry.timestamp}, {"label", entry.label}});
  }
  return list;
}

// {key} -> true when every record was restored; false changes nothing.
QV_OPERATION(restoreSnapshot) {
  return qv::wasm::snapshots().restoreSnapshot(qv::wasm::textArg(args, "key"));
}

QV_OPERATION(deleteSnapshot) {
  qv::wasm::snapshots().deleteSnapshot(qv::wasm::textArg(args, "key"));
  return nullptr;
}

// {desktopHost, mobileRuntime} -> {due: true, target} or {due: false, skipped}.
QV_OPERATION(planAutoBackup) {
  const auto plan = qv::wasm::autoBackups().planAutoBackup(
      {.desktopHost = qv::wasm::boolArg(args, "desktopHost"),
       .mobileRuntime = qv::wasm::boolArg(args, "mobileRuntime")});
  if (plan.due) {
    qv::wasm::noteBackupPlanned();
    return json::object{{"due", true}, {"target", plan.target}};
  }
  return json::object{{"due", false}, {"skipped", plan.skipped}};
}

// -> the backup file as of now in pieces: texts as they stand, and {rows, header, optional}
// for a list the desktop engine's writer reads from its rows (see storage::BackupFilePiece).
QV_OPERATION(autoBackupFilePieces) {
  json::array pieces;
  for (auto& piece : qv::wasm::autoBackups().backupFilePieces()) {
    if (piece.rowsOf.empty()) {
      pieces.emplace_back(json::string(piece.text));
    } else {
      pieces.emplace_back(json::object{{"rows", piece.rowsOf}, {"header", piece.text}, {"optional", piece.optional}});
    }
  }
  return pieces;
}

// The file-write result of the bridge: {ok: true, resolvedPath} or {ok: false, reason}.
QV_OPERATION(recordAutoBackupOutcome) {
  qv::wasm::noteBackupOutcome();
  if (qv::wasm::boolArg(args, "ok")) {
    qv::wasm::autoBackups().recordWritten(qv::wasm::textArg(args, "resolvedPath"));
  } else {
    qv::wasm::autoBackups().recordFailed(qv::wasm::textArg(args, "reason"));
  }
  return nullptr;
}

QV_OPERATION(getAutoBackupStatus) { return qv::wasm::autoBackups().autoBackupStatus(); }

EMSCRIPTEN_BINDINGS(quovane_backups) {
  emscripten::function("autoBackupFileView", &qv::wasm::autoBackupFileView);
}
