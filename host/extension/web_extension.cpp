// Loaded by WebKit into the web process: gives the program's pages `window.quovaneHostStorage`, a
// synchronous key-value storage (getItem, setItem, removeItem, keys) over the durable SQLite
// engine, with the same behaviour the record store expects of local storage. setItem returns
// only after the change is committed to disk; past the quota or on a full disk it throws an
// error named "QuotaExceededError", as local storage does when it is full. For the WebAssembly
// core, whose texts are UTF-8 bytes already, itemByteLength, readItemBytes and setItemBytes
// move those bytes between its memory and the database directly: megabyte values then skip
// the text conversions and the copies in between.
//
// Beside it, `window.quovaneHostCrypto`: the core's crypto primitives (MD5, SHA-256,
// AES-256-CBC, PBKDF2-HMAC-SHA256) from OpenSSL, with the contract of web/src/platform/crypto.ts, reading and
// writing the page's typed arrays in place.
//
// And `window.quovaneHostFiles.writeJsonBytes(path, bytes)`: the host command write_file with
// its rules and messages, for bytes already in the page's memory (an automatic backup file).
//
// And `quovaneHostStorage.writeBackupFile(path, pieces, passphrases, done)`: the automatic backup
// file written on a thread of this process, its lists read from the rows (qv::host::BackupWriter).
//
// And `quovaneHostStorage.saveMirror(keys, passphrases)`: the data file written from the database
// on a thread of this process (qv::host::MirrorWriter); the page only names the keys. With it,
// readRows, insertRows and removeRows: the core keeps its long lists (sales, vouchers,
// customers) as one row per element, and the data file still holds each as one value; pages
// of them (readRowsPageBytes) and a summary kept beside a list (readListSummary,
// writeListSummary) let a screen show a long list without reading it whole.
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backup_file.h"
#include "durable_store.h"
#include "files.h"
#include "jsc_text.h"
#include "mirror_file.h"
#include "page_crypto.h"
#include "stored_value.h"

namespace {

using qv::host::DurableStore;
using qv::host::jscText;

constexpr const char* kMovedMarker = "local-storage-moved";
// The same fact kept on the other side, in local storage (no "qv" prefix: it is no record and
// travels in no mirror): once the records have moved, local storage is never read or used for
// them again, even when the database is gone or cannot be opened.
constexpr const char* kMovedLocalMarker = "quovane-records-moved";
constexpr const char* kOwnScheme = "quovane:";

std::unique_ptr<DurableStore> store;
std::string databasePath;
// Null when the host gave no data file (its data directory could not be found).
std::unique_ptr<qv::host::MirrorWriter> mirrorWriter;
// The database file was there before this start: the records live in it, whatever happens.
bool databaseExisted = false;

// Evaluates `script` and answers whether it gave true.
bool evaluatesTrue(JSCContext* context, const char* script) {
  JSCValue* result = jsc_context_evaluate(context, script, -1);
  const bool yes = jsc_value_is_boolean(result) && jsc_value_to_boolean(result);
  g_object_unref(result);
  return yes;
}

bool localMarkerSet(JSCContext* context) {
  return evaluatesTrue(context, R"JS((() => {
      try { return localStorage.getItem("quovane-records-moved") === "1"; } catch (e) { return false; }
    })())JS");
}

void setLocalMarker(JSCContext* context) {
  evaluatesTrue(context, R"JS((() => {
      try { localStorage.setItem("quovane-records-moved", "1"); return true; } catch (e) { return false; }
    })())JS");
}

// Records an earlier version kept in the web view's local storage move into the engine once,
// before the first read through it. Left for the next access if local storage cannot be read.
// If they moved before (into a database since lost), the copies left in local storage are
// stale: nothing is moved, and the page refills the empty store from the data file instead.
void moveLocalStorageOnce(JSCContext* context) {
  static bool done = false;
  if (done || !store->isOpen()) return;
  if (store->hasMarker(kMovedMarker)) {
    setLocalMarker(context);  // databases made before the marker had its twin
    done = true;
    return;
  }
  if (localMarkerSet(context)) {
    done = store->importOnce(kMovedMarker, {});
    return;
  }
  JSCValue* pairs = jsc_context_evaluate(context, R"JS((() => {
      try {
        const out = [];
        for (let i = 0; i < localStorage.length; i++) {
          const key = localStorage.key(i);
          out.push(key, localStorage.getItem(key));
        }
        return out;
      } catch (e) { return null; }
    })())JS", -1);
  if (jsc_value_is_array(pairs)) {
    JSCValue* lengthValue = jsc_value_object_get_property(pairs, "length");
    const int length = jsc_value_to_int32(lengthValue);
    g_object_unref(lengthValue);
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i + 1 < length; i += 2) {
      JSCValue* key = jsc_value_object_get_property_at_index(pairs, i);
      JSCValue* value = jsc_value_object_get_property_at_index(pairs, i + 1);
      entries.emplace_back(jscText(key), jscText(value));
      g_object_unref(key);
      g_object_unref(value);
    }
    done = store->importOnce(kMovedMarker, entries);
    if (done) setLocalMarker(context);
  }
  g_object_unref(pairs);
}

JSCContext* currentContext() {
  JSCContext* context = jsc_context_get_current();
  moveLocalStorageOnce(context);
  return context;
}

JSCValue* getItemOf(JSCContext* context, JSCValue* key) {
  auto value = store->get(jscText(key));
  if (!value) return jsc_value_new_null(context);
  GBytes* bytes = g_bytes_new_static(value->data(), value->size());  // JavaScript copies it
  JSCValue* result = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return result;
}

// A read the database could not answer throws in the page; it never reads as "absent".
template <typename Read>
JSCValue* reading(JSCContext* context, Read read) {
  try {
    return read();
  } catch (const DurableStore::ReadError& e) {
    jsc_context_throw(context, (std::string("[storage] read failed: ") + e.what()).c_str());
    return jsc_value_new_undefined(context);
  }
}

JSCValue* getItem(JSCValue* key, gpointer) {
  JSCContext* context = currentContext();
  return reading(context, [&] { return getItemOf(context, key); });
}

// How long the writes must pause before the log is copied into the database file.
constexpr guint kCheckpointQuietMs = 2000;
gint64 lastWrite = 0;
guint checkpointTimer = 0;

gboolean checkpointWhenQuiet(gpointer) {
  if (g_get_monotonic_time() - lastWrite < gint64{kCheckpointQuietMs} * 1000) return G_SOURCE_CONTINUE;
  store->checkpoint();
  checkpointTimer = 0;
  return G_SOURCE_REMOVE;
}

// After every change: the checkpoint waits for a pause; a failed write throws.
void afterWrite(JSCContext* context, const DurableStore::SetResult& result) {
  lastWrite = g_get_monotonic_time();
  if (!checkpointTimer) checkpointTimer = g_timeout_add(kCheckpointQuietMs, checkpointWhenQuiet, nullptr);
  if (result.status == DurableStore::SetStatus::QuotaExceeded)
    jsc_context_throw_with_name(context, "QuotaExceededError", result.message.c_str());
  else if (!result.ok())
    jsc_context_throw(context, result.message.c_str());
}

void setItem(JSCValue* key, JSCValue* value, gpointer) {
  JSCContext* context = currentContext();
  GBytes* bytes = jsc_value_to_string_as_bytes(value);  // UTF-8, used in place
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  afterWrite(context, store->set(jscText(key), std::string_view(data ? data : "", size)));
  g_bytes_unref(bytes);
}

// The bytes of a Uint8Array, in place (valid until JavaScript runs again); nothing otherwise.
std::optional<std::span<std::uint8_t>> bytesOf(JSCValue* value) {
  if (!jsc_value_is_typed_array(value) || jsc_value_typed_array_get_type(value) != JSC_TYPED_ARRAY_UINT8)
    return std::nullopt;
  gsize length = 0;
  auto* data = static_cast<std::uint8_t*>(jsc_value_typed_array_get_data(value, &length));
  return std::span<std::uint8_t>(data, length);
}

JSCValue* throwTypeError(JSCContext* context, const char* message) {
  jsc_context_throw_with_name(context, "TypeError", message);
  return jsc_value_new_undefined(context);
}

JSCValue* itemByteLength(JSCValue* key, gpointer) {
  JSCContext* context = currentContext();
  return reading(context, [&] {
    auto size = store->valueSize(jscText(key));
    return size ? jsc_value_new_number(context, static_cast<double>(*size)) : jsc_value_new_null(context);
  });
}

// Changes whenever the key's value may have changed (see DurableStore::changeStamp).
JSCValue* changeStamp(JSCValue* key, gpointer) {
  JSCContext* context = currentContext();
  return reading(context, [&] {
    return jsc_value_new_number(context, static_cast<double>(store->changeStamp(jscText(key))));
  });
}

// Copies the value straight from the database into the caller's array (the core's memory).
JSCValue* readItemBytes(JSCValue* key, JSCValue* out, gpointer) {
  JSCContext* context = currentContext();
  auto bytes = bytesOf(out);
  if (!bytes) return throwTypeError(context, "readItemBytes expects a Uint8Array");
  return reading(context, [&] {
    auto size = store->readInto(jscText(key), *bytes);
    return size ? jsc_value_new_number(context, static_cast<double>(*size)) : jsc_value_new_null(context);
  });
}

bool isUtf8(std::string_view bytes) {
  std::size_t i = 0;  // ASCII (Base64) is checked 32 bytes at a time
  for (std::uint64_t words[4]; i + sizeof words <= bytes.size(); i += sizeof words) {
    std::memcpy(words, bytes.data() + i, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) break;
  }
  return g_utf8_validate_len(bytes.data() + i, bytes.size() - i, nullptr);
}

// Values are texts: bytes that are not UTF-8 are stored as the text TextDecoder reads in them,
// as they were when they crossed as a decoded string. The core only writes UTF-8.
JSCValue* setItemBytes(JSCValue* key, JSCValue* value, gpointer) {
  JSCContext* context = currentContext();
  auto bytes = bytesOf(value);
  if (!bytes) return throwTypeError(context, "setItemBytes expects a Uint8Array");
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (isUtf8(text)) {
    afterWrite(context, store->set(jscText(key), text));
  } else {
    JSCValue* decode = jsc_context_evaluate(context, "(bytes) => new TextDecoder().decode(bytes)", -1);
    JSCValue* decoded = jsc_value_function_call(decode, JSC_TYPE_VALUE, value, G_TYPE_NONE);
    afterWrite(context, store->set(jscText(key), jscText(decoded)));
    g_object_unref(decoded);
    g_object_unref(decode);
  }
  return jsc_value_new_undefined(context);
}

void removeItem(JSCValue* key, gpointer) {
  JSCContext* context = currentContext();
  afterWrite(context, store->remove(jscText(key)));
}

// A transaction over the sets and removes that follow (see DurableStore::begin): the core
// groups the writes of one operation so that a crash stores all of them or none.
JSCValue* beginTransaction(gpointer) {
  JSCContext* context = currentContext();
  return jsc_value_new_boolean(context, store->begin());
}

void commitTransaction(gpointer) {
  JSCContext* context = currentContext();
  afterWrite(context, store->commit());
}

void rollbackTransaction(gpointer) {
  currentContext();
  store->rollback();
}

// The strings of a JavaScript array (other elements skipped); nothing when it is no array.
std::optional<std::vector<std::string>> stringsOf(JSCValue* array) {
  if (!jsc_value_is_array(array)) return std::nullopt;
  JSCValue* lengthValue = jsc_value_object_get_property(array, "length");
  const auto length = static_cast<guint>(jsc_value_to_int32(lengthValue));
  g_object_unref(lengthValue);
  std::vector<std::string> out;
  out.reserve(length);
  for (guint i = 0; i < length; ++i) {
    JSCValue* element = jsc_value_object_get_property_at_index(array, i);
    if (jsc_value_is_string(element)) out.push_back(jscText(element));
    g_object_unref(element);
  }
  return out;
}

// saveMirror(keys, passphrases): the data file is written in the background with the values of
// `keys` (an array of strings) as the database holds them then; a list kept as rows is opened
// with `passphrases` (the core's, current first) and sealed whole again. Answers at once. A
// failure is logged; the next change saves again.
void saveMirror(JSCValue* keys, JSCValue* passphrases, gpointer) {
  JSCContext* context = currentContext();
  auto names = stringsOf(keys);
  if (!names) {
    jsc_context_throw_with_name(context, "TypeError", "saveMirror expects an array of keys");
    return;
  }
  mirrorWriter->request(std::move(*names), stringsOf(passphrases).value_or(std::vector<std::string>()));
}

std::unique_ptr<qv::host::BackupWriter> backupWriter;

// The pieces of a backup document as the page gives them: texts, and {rows, header, optional}
// for the lists this process reads from the rows (see qv::host::BackupPiece).
std::optional<std::vector<qv::host::BackupPiece>> backupPiecesOf(JSCValue* array) {
  if (!jsc_value_is_array(array)) return std::nullopt;
  JSCValue* lengthValue = jsc_value_object_get_property(array, "length");
  const auto length = static_cast<guint>(jsc_value_to_int32(lengthValue));
  g_object_unref(lengthValue);
  std::vector<qv::host::BackupPiece> pieces;
  for (guint i = 0; i < length; ++i) {
    JSCValue* element = jsc_value_object_get_property_at_index(array, i);
    if (jsc_value_is_string(element)) {
      pieces.push_back({jscText(element), {}, false});
    } else if (jsc_value_is_object(element)) {
      JSCValue* rows = jsc_value_object_get_property(element, "rows");
      JSCValue* header = jsc_value_object_get_property(element, "header");
      JSCValue* optional = jsc_value_object_get_property(element, "optional");
      if (jsc_value_is_string(rows) && jsc_value_is_string(header))
        pieces.push_back({jscText(header), jscText(rows), jsc_value_to_boolean(optional) != FALSE});
      g_object_unref(rows);
      g_object_unref(header);
      g_object_unref(optional);
    }
    g_object_unref(element);
  }
  return pieces;
}

// writeBackupFile(path, pieces, passphrases, done): the automatic backup file written on a
// thread of this process under write_file's rules, the lists read from the rows and opened
// with `passphrases`. Answers at once; `done` is called later with null, or the error text.
void writeBackupFile(JSCValue* path, JSCValue* pieces, JSCValue* passphrases, JSCValue* done, gpointer) {
  JSCContext* context = currentContext();
  auto parts = backupPiecesOf(pieces);
  if (!jsc_value_is_string(path) || !parts || !jsc_value_is_function(done)) {
    jsc_context_throw_with_name(context, "TypeError",
                                "writeBackupFile expects a path, an array of pieces, passphrases and a function");
    return;
  }
  if (!backupWriter) backupWriter = std::make_unique<qv::host::BackupWriter>(databasePath);
  struct Answer {
    JSCValue* done;
    qv::host::Status result;
  };
  g_object_ref(done);
  backupWriter->write(jscText(path), std::move(*parts), stringsOf(passphrases).value_or(std::vector<std::string>()),
                      [done](qv::host::Status result) {
                        // JavaScript runs on this process's main thread only.
                        g_idle_add_full(
                            G_PRIORITY_DEFAULT,
                            [](gpointer data) -> gboolean {
                              std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
                              JSCContext* context = jsc_value_get_context(answer->done);
                              JSCValue* argument = answer->result
                                                       ? jsc_value_new_string(context, answer->result->c_str())
                                                       : jsc_value_new_null(context);
                              JSCValue* returned =
                                  jsc_value_function_call(answer->done, JSC_TYPE_VALUE, argument, G_TYPE_NONE);
                              jsc_context_clear_exception(context);
                              g_object_unref(returned);
                              g_object_unref(argument);
                              g_object_unref(answer->done);
                              return G_SOURCE_REMOVE;
                            },
                            new Answer{done, std::move(result)}, nullptr);
                      });
}

// ---- A list's rows (see DurableStore::rows): the core keeps its long lists this way ----

// The rows of `list` in order as one text, a line "id<TAB>value" each; a row one of
// `passphrases` opens is "id<TAB><TAB>text" instead. OpenSSL opens a year's sales here in a
// fraction of the time the page takes, row by row.
std::string rowsText(JSCValue* list, JSCValue* passphrases) {
  const std::vector<std::string> openWith = stringsOf(passphrases).value_or(std::vector<std::string>());
  std::string text;
  for (const auto& row : store->rows(jscText(list))) qv::host::appendRowLine(text, row.id, row.value, openWith);
  return text;
}

// readRowsBytes(list, passphrases?) -> the same text as UTF-8 in a Uint8Array: a year's sales
// cross to the core's memory as bytes, not as a JavaScript string (twice the size) encoded
// back to UTF-8. (An array over this process's own memory would be one copy fewer, but
// JavaScriptCore refuses memory outside its cage.)
JSCValue* readRowsBytes(JSCValue* list, JSCValue* passphrases, gpointer) {
  JSCContext* context = currentContext();
  return reading(context, [&] {
    const std::string text = rowsText(list, passphrases);
    JSCValue* out = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, text.size());
    std::memcpy(jsc_value_typed_array_get_data(out, nullptr), text.data(), text.size());
    return out;
  });
}

// readRowsPageBytes(list, passphrases, offset, limit) -> as readRowsBytes, `limit` rows from
// the `offset`th: the page a screen shows, without reading the whole list.
JSCValue* readRowsPageBytes(JSCValue* list, JSCValue* passphrases, JSCValue* offset, JSCValue* limit, gpointer) {
  JSCContext* context = currentContext();
  return reading(context, [&] {
    const std::vector<std::string> openWith = stringsOf(passphrases).value_or(std::vector<std::string>());
    const auto count = [](JSCValue* value) {
      const double number = jsc_value_is_number(value) ? jsc_value_to_double(value) : 0;
      return number > 0 ? static_cast<std::size_t>(number) : std::size_t{0};
    };
    std::string text;
    for (const auto& row : store->rows(jscText(list), count(offset), count(limit)))
      qv::host::appendRowLine(text, row.id, row.value, openWith);
    JSCValue* out = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, text.size());
    std::memcpy(jsc_value_typed_array_get_data(out, nullptr), text.data(), text.size());
    return out;
  });
}

// readListSummary(list) -> the summary kept beside the list (see DurableStore::summary), or
// null when none describes the list as it is now.
JSCValue* readListSummary(JSCValue* list, gpointer) {
  JSCContext* context = currentContext();
  return reading(context, [&] {
    const auto summary = store->summary(jscText(list));
    return summary ? jsc_value_new_string(context, summary->c_str()) : jsc_value_new_null(context);
  });
}

// writeListSummary(list, value): keeps `value` as the list's summary. Throws like setItem.
void writeListSummary(JSCValue* list, JSCValue* value, gpointer) {
  afterWrite(currentContext(), store->setSummary(jscText(list), jscText(value)));
}

// readRows(list, passphrases?) -> the same text as a string.
JSCValue* readRows(JSCValue* list, JSCValue* passphrases, gpointer) {
  JSCContext* context = currentContext();
  return reading(context, [&] {
    const std::string text = rowsText(list, passphrases);
    GBytes* bytes = g_bytes_new_static(text.data(), text.size());  // JavaScript copies it
    JSCValue* result = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    return result;
  });
}

// countRows(list) -> how many rows the list has.
JSCValue* countRows(JSCValue* list, gpointer) {
  JSCContext* context = currentContext();
  return reading(context, [&] {
    return jsc_value_new_number(context, static_cast<double>(store->countRows(jscText(list))));
  });
}

// insertRows(list, before, values) -> the new rows' ids, comma-separated: `values` one per
// line, put before the row `before` (at the end when it is no number, in front of the first
// row for 0). Throws like setItem.
// The pieces of `text` between `separator`s (none for an empty text).
std::vector<std::string> pieces(const std::string& text, char separator) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(separator, at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

JSCValue* insertRows(JSCValue* list, JSCValue* before, JSCValue* values, gpointer) {
  JSCContext* context = currentContext();
  const std::vector<std::string> lines = pieces(jscText(values), '\n');
  std::optional<std::int64_t> place;
  if (jsc_value_is_number(before)) place = static_cast<std::int64_t>(jsc_value_to_double(before));
  std::vector<std::int64_t> ids;
  const DurableStore::SetResult result = store->insertRows(jscText(list), place, lines, ids);
  afterWrite(context, result);
  std::string joined;
  for (const std::int64_t id : ids) {
    if (!joined.empty()) joined.push_back(',');
    joined += std::to_string(id);
  }
  return jsc_value_new_string(context, joined.c_str());
}

// removeRows(list, ids): the rows of the comma-separated ids; every row of the list for "".
void removeRows(JSCValue* list, JSCValue* ids, gpointer) {
  JSCContext* context = currentContext();
  const std::string text = jscText(ids);
  if (text.empty()) {
    afterWrite(context, store->clearRows(jscText(list)));
    return;
  }
  std::vector<std::int64_t> numbers;
  for (const auto& id : pieces(text, ',')) numbers.push_back(std::strtoll(id.c_str(), nullptr, 10));
  afterWrite(context, store->removeRows(jscText(list), numbers));
}

// pinRowsVersion(owner) -> a version of the rows as they are now, kept while the key `owner`
// (an internal snapshot) is stored (see DurableStore::pinVersion). Throws like setItem.
JSCValue* pinRowsVersion(JSCValue* owner, gpointer) {
  JSCContext* context = currentContext();
  std::int64_t version = 0;
  const DurableStore::SetResult result = store->pinVersion(jscText(owner), version);
  afterWrite(context, result);
  return result.ok() ? jsc_value_new_number(context, static_cast<double>(version)) : jsc_value_new_undefined(context);
}

// restoreRows(list, version, owner): the list's rows made those of the version kept for the
// key `owner`. Throws like setItem.
void restoreRows(JSCValue* list, JSCValue* version, JSCValue* owner, gpointer) {
  JSCContext* context = currentContext();
  afterWrite(context, store->restoreRows(jscText(list), static_cast<std::int64_t>(jsc_value_to_double(version)),
                                         jscText(owner)));
}

JSCValue* keys(gpointer) {
  JSCContext* context = currentContext();
  return reading(context, [&] {
    std::vector<std::string> list = store->keys();
    // A list kept as rows is stored under its key as much as a value is.
    for (auto& name : store->lists()) {
      if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
    }
    std::vector<const char*> strv;
    for (const auto& key : list) strv.push_back(key.c_str());
    strv.push_back(nullptr);
    return jsc_value_new_array_from_strv(context, strv.data());
  });
}

void defineFunction(JSCContext* context, JSCValue* object, const char* name, GCallback callback,
                    GType returns, guint parameters) {
  GType types[4] = {JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE};
  g_assert(parameters <= G_N_ELEMENTS(types));
  JSCValue* function =
      jsc_value_new_functionv(context, name, callback, nullptr, nullptr, returns, parameters, types);
  jsc_value_object_define_property_data(object, name, JSC_VALUE_PROPERTY_ENUMERABLE, function);
  g_object_unref(function);
}

// ---- Crypto primitives: the contract of web/src/platform/crypto.ts ----

template <std::size_t Size>
JSCValue* digest(JSCValue* data, void (*hash)(std::span<const std::uint8_t>, std::uint8_t*)) {
  JSCContext* context = jsc_context_get_current();
  auto bytes = bytesOf(data);
  if (!bytes) return throwTypeError(context, "expected a Uint8Array");
  JSCValue* out = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, Size);
  hash(*bytes, static_cast<std::uint8_t*>(jsc_value_typed_array_get_data(out, nullptr)));
  return out;
}

JSCValue* md5(JSCValue* data, gpointer) { return digest<16>(data, qv::host::page_crypto::md5); }
JSCValue* sha256(JSCValue* data, gpointer) { return digest<32>(data, qv::host::page_crypto::sha256); }

// Runs `cipher` on the four Uint8Array arguments and answers the written part of `out` (a view
// on the same memory), as @noble's encrypt/decrypt do; throws where they throw.
template <typename Cipher>
JSCValue* aesCbc(JSCValue* key, JSCValue* iv, JSCValue* data, JSCValue* out, Cipher cipher) {
  JSCContext* context = jsc_context_get_current();
  auto keyBytes = bytesOf(key), ivBytes = bytesOf(iv), dataBytes = bytesOf(data), outBytes = bytesOf(out);
  if (!keyBytes || !ivBytes || !dataBytes || !outBytes)
    return throwTypeError(context, "key, iv, data and out must be Uint8Arrays");
  std::optional<std::size_t> written;
  try {
    written = cipher(*keyBytes, *ivBytes, *dataBytes, *outBytes);
  } catch (const std::exception& e) {
    jsc_context_throw(context, e.what());
    return jsc_value_new_undefined(context);
  }
  if (!written) {
    jsc_context_throw(context, "invalid padding or length");
    return jsc_value_new_undefined(context);
  }
  JSCValue* buffer = jsc_value_typed_array_get_buffer(out);
  JSCValue* view = jsc_value_new_typed_array_with_buffer(
      buffer, JSC_TYPED_ARRAY_UINT8, jsc_value_typed_array_get_offset(out), static_cast<gssize>(*written));
  g_object_unref(buffer);
  return view;
}

JSCValue* aesCbcEncrypt(JSCValue* key, JSCValue* iv, JSCValue* data, JSCValue* out, gpointer) {
  return aesCbc(key, iv, data, out, [](auto... spans) -> std::optional<std::size_t> {
    return qv::host::page_crypto::aesCbcEncrypt(spans...);
  });
}

JSCValue* aesCbcDecrypt(JSCValue* key, JSCValue* iv, JSCValue* data, JSCValue* out, gpointer) {
  return aesCbc(key, iv, data, out,
                [](auto... spans) { return qv::host::page_crypto::aesCbcDecrypt(spans...); });
}

// pbkdf2Sha256(password, salt, iterations, length): a new Uint8Array of `length` derived bytes.
// The output is made first, so that the input views taken after it stay valid until the end.
JSCValue* pbkdf2Sha256(JSCValue* password, JSCValue* salt, JSCValue* iterations, JSCValue* length,
                       gpointer) {
  JSCContext* context = jsc_context_get_current();
  if (!jsc_value_is_number(iterations) || !jsc_value_is_number(length))
    return throwTypeError(context, "iterations and length must be numbers");
  const double count = jsc_value_to_double(iterations), size = jsc_value_to_double(length);
  if (!(count >= 1 && count <= 1e9) || !(size >= 1 && size <= 1024))
    return throwTypeError(context, "iterations or length out of range");
  JSCValue* out = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, static_cast<gsize>(size));
  auto passwordBytes = bytesOf(password), saltBytes = bytesOf(salt), outBytes = bytesOf(out);
  if (!passwordBytes || !saltBytes || !outBytes) {
    g_object_unref(out);
    return throwTypeError(context, "password and salt must be Uint8Arrays");
  }
  try {
    qv::host::page_crypto::pbkdf2Sha256(*passwordBytes, *saltBytes, static_cast<std::uint32_t>(count), *outBytes);
  } catch (const std::exception& e) {
    g_object_unref(out);
    jsc_context_throw(context, e.what());
    return jsc_value_new_undefined(context);
  }
  return out;
}

// ---- Files ----

// writeJsonBytes(path, utf8): write_file's rules and write (qv::host::writeJsonFile), from the
// bytes of a Uint8Array in place, so a backup of tens of megabytes goes from the core's memory
// to the disk without a copy through the command channel. Throws the command's error texts.
void writeJsonBytes(JSCValue* path, JSCValue* content, gpointer) {
  JSCContext* context = jsc_context_get_current();
  auto bytes = bytesOf(content);
  if (!jsc_value_is_string(path) || !bytes) {
    jsc_context_throw_with_name(context, "TypeError", "writeJsonBytes expects a path and a Uint8Array");
    return;
  }
  const std::string target = jscText(path);
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto failed = qv::host::writeJsonFile(target, text)) jsc_context_throw(context, failed->c_str());
}

void defineGlobal(JSCContext* context, const char* name, JSCValue* object) {
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, name, JSC_VALUE_PROPERTY_ENUMERABLE, object);
  g_object_unref(global);
  g_object_unref(object);
}

void exposeHostObjects(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  const char* uri = webkit_frame_get_uri(frame);
  if (!webkit_frame_is_main_frame(frame) || !uri || !g_str_has_prefix(uri, kOwnScheme)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  // A page that went away in the middle of a transaction never finishes it.
  if (store->inTransaction()) store->rollback();

  JSCValue* crypto = jsc_value_new_object(context, nullptr, nullptr);
  defineFunction(context, crypto, "md5", G_CALLBACK(md5), JSC_TYPE_VALUE, 1);
  defineFunction(context, crypto, "sha256", G_CALLBACK(sha256), JSC_TYPE_VALUE, 1);
  defineFunction(context, crypto, "aesCbcEncrypt", G_CALLBACK(aesCbcEncrypt), JSC_TYPE_VALUE, 4);
  defineFunction(context, crypto, "aesCbcDecrypt", G_CALLBACK(aesCbcDecrypt), JSC_TYPE_VALUE, 4);
  defineFunction(context, crypto, "pbkdf2Sha256", G_CALLBACK(pbkdf2Sha256), JSC_TYPE_VALUE, 4);
  defineGlobal(context, "quovaneHostCrypto", crypto);

  JSCValue* files = jsc_value_new_object(context, nullptr, nullptr);
  defineFunction(context, files, "writeJsonBytes", G_CALLBACK(writeJsonBytes), G_TYPE_NONE, 2);
  defineGlobal(context, "quovaneHostFiles", files);

  if (store->isOpen()) {
    JSCValue* storage = jsc_value_new_object(context, nullptr, nullptr);
    defineFunction(context, storage, "getItem", G_CALLBACK(getItem), JSC_TYPE_VALUE, 1);
    defineFunction(context, storage, "setItem", G_CALLBACK(setItem), G_TYPE_NONE, 2);
    defineFunction(context, storage, "removeItem", G_CALLBACK(removeItem), G_TYPE_NONE, 1);
    defineFunction(context, storage, "keys", G_CALLBACK(keys), JSC_TYPE_VALUE, 0);
    defineFunction(context, storage, "itemByteLength", G_CALLBACK(itemByteLength), JSC_TYPE_VALUE, 1);
    defineFunction(context, storage, "readItemBytes", G_CALLBACK(readItemBytes), JSC_TYPE_VALUE, 2);
    defineFunction(context, storage, "changeStamp", G_CALLBACK(changeStamp), JSC_TYPE_VALUE, 1);
    if (mirrorWriter) {
      defineFunction(context, storage, "saveMirror", G_CALLBACK(saveMirror), G_TYPE_NONE, 2);
      // Only where the data file is written here: it is what turns rows back into the one
      // value per key the file holds.
      defineFunction(context, storage, "readRows", G_CALLBACK(readRows), JSC_TYPE_VALUE, 2);
      defineFunction(context, storage, "readRowsBytes", G_CALLBACK(readRowsBytes), JSC_TYPE_VALUE, 2);
      defineFunction(context, storage, "countRows", G_CALLBACK(countRows), JSC_TYPE_VALUE, 1);
      defineFunction(context, storage, "readRowsPageBytes", G_CALLBACK(readRowsPageBytes), JSC_TYPE_VALUE, 4);
      defineFunction(context, storage, "readListSummary", G_CALLBACK(readListSummary), JSC_TYPE_VALUE, 1);
      defineFunction(context, storage, "writeListSummary", G_CALLBACK(writeListSummary), G_TYPE_NONE, 2);
      defineFunction(context, storage, "insertRows", G_CALLBACK(insertRows), JSC_TYPE_VALUE, 3);
      defineFunction(context, storage, "removeRows", G_CALLBACK(removeRows), G_TYPE_NONE, 2);
      defineFunction(context, storage, "writeBackupFile", G_CALLBACK(writeBackupFile), G_TYPE_NONE, 4);
      defineFunction(context, storage, "pinRowsVersion", G_CALLBACK(pinRowsVersion), JSC_TYPE_VALUE, 1);
      defineFunction(context, storage, "restoreRows", G_CALLBACK(restoreRows), G_TYPE_NONE, 3);
    }
    defineFunction(context, storage, "setItemBytes", G_CALLBACK(setItemBytes), JSC_TYPE_VALUE, 2);
    defineFunction(context, storage, "beginTransaction", G_CALLBACK(beginTransaction), JSC_TYPE_VALUE, 0);
    defineFunction(context, storage, "commitTransaction", G_CALLBACK(commitTransaction), G_TYPE_NONE, 0);
    defineFunction(context, storage, "rollbackTransaction", G_CALLBACK(rollbackTransaction), G_TYPE_NONE, 0);
    defineGlobal(context, "quovaneHostStorage", storage);
  } else if (databaseExisted || localMarkerSet(context)) {
    // The records live in the database: local storage holds at most stale copies from before
    // the move, and running on them would overwrite the data file with them. The page says
    // that the database could not be opened, and where, and changes nothing.
    JSCValue* unavailable = jsc_value_new_object(context, nullptr, nullptr);
    JSCValue* path = jsc_value_new_string(context, databasePath.c_str());
    JSCValue* error = jsc_value_new_string(context, store->error().c_str());
    jsc_value_object_define_property_data(unavailable, "path", JSC_VALUE_PROPERTY_ENUMERABLE, path);
    jsc_value_object_define_property_data(unavailable, "error", JSC_VALUE_PROPERTY_ENUMERABLE, error);
    g_object_unref(path);
    g_object_unref(error);
    defineGlobal(context, "quovaneHostStorageUnavailable", unavailable);
  }
  // Otherwise (a first start whose database cannot be made) the page keeps local storage
  // rather than lose its writes; they move into the database once it opens.
  g_object_unref(context);
}

}  // namespace

// The host passes "(sts)": the database file, the quota in bytes and the data file ("" when
// its data directory could not be found; the page then saves the mirror through the host).
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension*, const GVariant* userData) {
  const gchar* path = nullptr;
  guint64 quota = qv::host::kDefaultStoreQuota;
  const gchar* dataFile = nullptr;
  g_variant_get(const_cast<GVariant*>(userData), "(&st&s)", &path, &quota, &dataFile);
  gchar* folder = g_path_get_dirname(path);
  g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  databasePath = path;
  databaseExisted = g_file_test(path, G_FILE_TEST_EXISTS);
  store = std::make_unique<DurableStore>(path, quota);
  if (!store->isOpen()) g_warning("[storage] durable storage unavailable: %s", store->error().c_str());
  if (store->isOpen() && dataFile && *dataFile) {
    mirrorWriter = std::make_unique<qv::host::MirrorWriter>(
        path, dataFile, [](const std::string& why) { g_warning("[persist] the data file was not saved: %s", why.c_str()); });
  }
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(exposeHostObjects), nullptr);
}
