/*
 * Builds both backup texts from the record store. Settings and credentials pass through
 * ownersValue; every other key counts as a list and is read from the records directly. The
 * snapshot is appended to one string by appendCompact, which copies stored list text where it can.
 * The backup file goes through backupFile, which indents parsed values from currentValue and, when
 * asked, leaves lists held in rows as separate pieces for a writer to fill.
 */
#include "core/storage/backup_documents.h"

#include <boost/json.hpp>

#include "build_config.h"
#include "core/accounting/records.h"
#include "core/accounting/store.h"
#include "core/platform/calendar.h"
#include "core/platform/json_text.h"
#include "core/pos/store.h"

namespace qv::storage {
namespace json = boost::json;

namespace {

// Gives a freshly built value the same shared pointer type as the records' own reads, so callers
// handle both alike.
std::shared_ptr<const json::value> owned(json::value value) {
  return std::make_shared<const json::value>(std::move(value));
}

// "name": written as JSON text, with `separator` after the colon.
void appendName(std::string& out, std::string_view name, std::string_view separator) {
  platform::appendJsonText(out, json::string(name));
  out += ':';
  out += separator;
}

}  // namespace

// The result is never null, so callers dereference it unchecked: a list that is absent or stored
// as something other than an array becomes an empty array.
std::shared_ptr<const json::value> BackupDocuments::currentValue(std::string_view key) {
  if (auto value = ownersValue(key)) return value;
  auto stored = records_.readJson(key);
  if (stored && stored->is_array()) return stored;
  return owned(json::array());
}

// Null is the signal to both callers that the key is a list, so a new record with defaults needs a
// branch here or it would be written as [].
std::shared_ptr<const json::value> BackupDocuments::ownersValue(std::string_view key) {
  pos::PosStore pos(records_);
  if (key == pos::keys::kAppSettings) return owned(pos.getAppSettingsJson());
  if (key == pos::keys::kReceiptConfig) return owned(pos.getReceiptConfigJson());
  if (key == pos::keys::kTaxSettings) return owned(pos.getTaxSettingsJson());
  if (key == pos::keys::kInvoiceConfig) return owned(pos.getInvoiceConfigJson());
  if (key == accounting::ACC_SETTINGS_KEY) {
    return owned(accounting::toJson(accounting::AccountingStore(records_).getAccountingSettings()));
  }
  if (key == keys::kAdminCredentials) {
    auto stored = records_.readJson(key);
    // A stored value that is not an object counts as absent and falls through to the pair below.
    if (stored && stored->is_object()) return stored;
    // Nothing stored: the sign-in runs on the default credentials, and so does a restore.
    return owned(json::object{{"username", "admin"},
                              {"password", std::string(build_config::default_admin_password)}});
  }
  return nullptr;
}

// The order of the three sources matters: an owner's value is written whole even with `skipEmpty`,
// then a rows reference is tried, and only then is the stored text read.
bool BackupDocuments::appendCompact(std::string& out, std::string_view key, bool skipEmpty,
                                    std::optional<int64_t> rowsVersion) {
  if (const auto value = ownersValue(key)) {
    platform::appendJsonText(out, *value);
    return true;
  }
  if (rowsVersion && records_.heldInRows(key)) {
    // Emptiness is asked of the rows themselves, since the reference below would look the same for
    // an empty list. With version 7 it reads {"rows_version":7}.
    if (skipEmpty && records_.countElements(key) == 0) return false;
    out += "{\"" + std::string(kRowsVersionMember) + "\":" + std::to_string(*rowsVersion) + "}";
    return true;
  }
  // A stored list goes in as the compact JSON text it is stored as: serialising megabytes of
  // sales again would give the same text back, at a cost the window's close waits for.
  const auto stored = records_.readJsonRecord(key);
  // The parsed form only proves that the record is an array; the text is what gets copied.
  // Anything else is skipped or written as [].
  const bool list = stored && stored->parsed->is_array();
  if (skipEmpty && (!list || stored->parsed->get_array().empty())) return false;
  if (list) out += *stored->text;
  else out += "[]";
  return true;
}

void BackupDocuments::writeSnapshotDocument(std::string& out, int64_t nowMillis,
                                            std::optional<int64_t> rowsVersion) {
  out.clear();
  out += "{\"timestamp\":";
  platform::appendJsonText(out, json::string(platform::isoTimestamp(nowMillis)));
  for (const auto& member : kSnapshotMembers) {
    out += ',';
    appendName(out, member.name, "");
    appendCompact(out, member.key, /*skipEmpty=*/false, rowsVersion);
  }
  for (const auto& member : kListedOnlyMembers) {
    // The comma and name go in before it is known whether the list has records, so the length is
    // kept and a skipped member is cut off again, leaving no dangling `,"pos_day_closes":`.
    const size_t before = out.size();
    out += ',';
    appendName(out, member.name, "");
    if (!appendCompact(out, member.key, /*skipEmpty=*/true, rowsVersion)) out.resize(before);
  }
  out += '}';
}

void BackupDocuments::writeBackupFile(std::string& out, int64_t nowMillis) {
  // Without lists left to a writer no second piece is ever added, so the front piece holds the
  // whole text.
  auto pieces = backupFile(nowMillis, /*rowsToWriter=*/false);
  out = std::move(pieces.front().text);
}

std::vector<BackupFilePiece> BackupDocuments::backupFilePieces(int64_t nowMillis) {
  return backupFile(nowMillis, /*rowsToWriter=*/true);
}

// The last piece is always literal text: a list left to the writer adds its own piece and then a
// fresh empty one. With customers in rows, the text so far is followed by the customers piece and
// an empty piece that collects what comes next, so two such lists in a row leave an empty piece
// between them.
std::vector<BackupFilePiece> BackupDocuments::backupFile(int64_t nowMillis, bool rowsToWriter) {
  std::vector<BackupFilePiece> pieces(1);
  const auto member = [&](const BackupMember& member, bool optional) {
    if (rowsToWriter && records_.heldInRows(member.key)) {  // only lists are held in rows
      BackupFilePiece list{",\n  ", std::string(member.key), optional};
      appendName(list.text, member.name, " ");
      pieces.push_back(std::move(list));
      pieces.emplace_back();
      return;
    }
    const auto value = currentValue(member.key);
    // as_array holds here because currentValue answers an array for any key without an owner.
    if (optional && value->as_array().empty()) return;
    std::string& out = pieces.back().text;
    out += ",\n  ";
    appendName(out, member.name, " ");
    platform::appendIndentedJsonText(out, *value, 2, 1);
  };
  // Valid only until the first member is added: growing `pieces` may move its elements, which is
  // why the closing brace below asks for the last piece again.
  std::string& head = pieces.back().text;
  head += "{\n  ";
  appendName(head, "timestamp", " ");
  platform::appendJsonText(head, json::string(platform::isoTimestamp(nowMillis)));
  head += ",\n  ";
  appendName(head, "schema", " ");
  platform::appendJsonText(head, json::string(kBackupSchema));
  for (const auto& each : kBackupFileMembers) member(each, /*optional=*/false);
  for (const auto& each : kListedOnlyMembers) member(each, /*optional=*/true);
  pieces.back().text += "\n}";
  return pieces;
}

}  // namespace qv::storage
