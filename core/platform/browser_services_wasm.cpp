#include "core/platform/browser_services.h"

#include <emscripten/emscripten.h>

#include <boost/json.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>


// Large values cross as bytes in WebAssembly memory, never as embind strings: converting
// megabytes character by character costs tens of ms. An engine with byte operations (the
// desktop host's) reads and writes them directly; others go through TextEncoder/TextDecoder.

// Nothing thrown in JavaScript may cross into the core: an exception passing through
// WebAssembly frames skips their destructors (an open write batch would stay open). Every
// call below answers a failure code instead, with the error text kept for qv_kv_fetch_error,
// and the core raises it as a C++ exception of its own.
constexpr int kReadFailed = -2;
constexpr int kNoPages = -4;  // the engine reads no pages of a list

// Starts a read: the value's length (bytes, or UTF-16 units of a text), -1 when absent,
// -2 when the engine failed.
EM_JS(int, qv_kv_fetch, (int area, const char* key, int keyLength), {
  return Module.qvPlatform.fetch(area, UTF8ToString(key, keyLength));
});

// Copies the fetched value as UTF-8 into [out, out + capacity); -1 when it does not fit,
// -2 when the engine failed.
EM_JS(int, qv_kv_take, (char* out, int capacity), {
  return Module.qvPlatform.take(HEAPU8.subarray(out, out + capacity));
});

// 0 stored, 1 storage full, 2 other failure (text kept for qv_kv_error).
EM_JS(int, qv_kv_set, (int area, const char* key, int keyLength, const char* value,
                       int valueLength), {
  return Module.qvPlatform.setItem(area, UTF8ToString(key, keyLength),
                                   HEAPU8.subarray(value, value + valueLength));
});

EM_JS(int, qv_kv_remove, (int area, const char* key, int keyLength), {
  return Module.qvPlatform.removeItem(area, UTF8ToString(key, keyLength));
});

// The engine's change stamp of the key: -1 when it keeps none, -2 when it failed.
EM_JS(double, qv_kv_stamp, (int area, const char* key, int keyLength), {
  return Module.qvPlatform.changeStamp(area, UTF8ToString(key, keyLength));
});

// 1 when the engine holds the writes that follow until qv_kv_end_transaction.
EM_JS(int, qv_kv_begin_transaction, (int area), {
  return Module.qvPlatform.beginTransaction(area);
});

// Commits or drops the held writes: 0 stored, 1 storage full, 2 other failure.
EM_JS(int, qv_kv_end_transaction, (int area, int commit), {
  return Module.qvPlatform.endTransaction(area, commit !== 0);
});

// The last error text and the key list are fetched like values, then taken with qv_kv_take.
EM_JS(int, qv_kv_fetch_error, (), {
  const platform = Module.qvPlatform;
  return platform.fetchText(String(platform.lastError || ""));
});

EM_JS(int, qv_kv_fetch_keys, (int area), {
  const platform = Module.qvPlatform;
  try {
    return platform.fetchText(JSON.stringify(platform.storage(area).keys()));
  } catch (e) {
    platform.lastError = String((e && e.name ? e.name + ": " : "") + (e && e.message || e));
    return -2;
  }
});

// A list's rows (an engine that keeps them, the desktop host's): 1 when the engine has them.
EM_JS(int, qv_kv_has_rows, (int area), { return Module.qvPlatform.hasRows(area); });

// Starts a read of the list's rows as one text, a line "id<TAB>value" per row in order: its
// length (bytes, or UTF-16 units of a text), or -2 when the engine failed. With passphrases
// (a JSON array, or empty for none) the engine opens the rows it can, each then a line
// "id<TAB><TAB>text".
EM_JS(int, qv_kv_fetch_rows, (int area, const char* list, int listLength, const char* passphrases,
                              int passphrasesLength), {
  return Module.qvPlatform.fetchRows(area, UTF8ToString(list, listLength),
                                     UTF8ToString(passphrases, passphrasesLength));
});

// Starts a read of `limit` rows from the `offset`th, as qv_kv_fetch_rows: the length, -2 when
// the engine failed, -4 when it reads no pages.
EM_JS(int, qv_kv_fetch_rows_page, (int area, const char* list, int listLength, const char* passphrases,
                                   int passphrasesLength, double offset, double limit), {
  return Module.qvPlatform.fetchRowsPage(area, UTF8ToString(list, listLength),
                                         UTF8ToString(passphrases, passphrasesLength), offset, limit);
});

// Starts a read of the summary kept beside the list: its length, -1 none, -2 the engine failed.
EM_JS(int, qv_kv_fetch_summary, (int area, const char* list, int listLength), {
  return Module.qvPlatform.fetchSummary(area, UTF8ToString(list, listLength));
});

// Keeps the list's summary: 0 done, 1 storage full, 2 failed, 3 the engine keeps none.
EM_JS(int, qv_kv_store_summary, (int area, const char* list, int listLength, const char* value,
                                 int valueLength), {
  return Module.qvPlatform.storeSummary(area, UTF8ToString(list, listLength), UTF8ToString(value, valueLength));
});

// How many rows the list has, or -2 when the engine failed.
EM_JS(double, qv_kv_count_rows, (int area, const char* list, int listLength), {
  return Module.qvPlatform.countRows(area, UTF8ToString(list, listLength));
});

// Inserts rows (values one per line, UTF-8) before the row `before` (at the end when < 0, in
// front of the first row for 0):
// the length of the text of their ids (comma-separated) to take, -1 storage full, -3 other
// failure.
EM_JS(int, qv_kv_insert_rows, (int area, const char* list, int listLength, double before,
                               const char* values, int valuesLength), {
  return Module.qvPlatform.insertRows(area, UTF8ToString(list, listLength), before,
                                      HEAPU8.subarray(values, values + valuesLength));
});

// 1 when the engine keeps versions of its rows, else 0.
EM_JS(int, qv_kv_keeps_versions, (int area), { return Module.qvPlatform.keepsVersions(area); });

// Keeps the rows as they are now under a new version for as long as the key `owner` is
// stored: the version (1 or more), -1 storage full, -3 other failure.
EM_JS(double, qv_kv_pin_version, (int area, const char* owner, int ownerLength), {
  return Module.qvPlatform.pinVersion(area, UTF8ToString(owner, ownerLength));
});

// Makes the list's rows those of the version kept for `owner`: 0 done, 1 storage full, 2 failed.
EM_JS(int, qv_kv_restore_rows, (int area, const char* list, int listLength, double version,
                                const char* owner, int ownerLength), {
  return Module.qvPlatform.restoreRows(area, UTF8ToString(list, listLength), version,
                                       UTF8ToString(owner, ownerLength));
});

// Removes the rows of the comma-separated ids (all of the list's when `ids` is empty): 0 done,
// 2 failed.
EM_JS(int, qv_kv_remove_rows, (int area, const char* list, int listLength, const char* ids,
                               int idsLength), {
  return Module.qvPlatform.removeRows(area, UTF8ToString(list, listLength),
                                      UTF8ToString(ids, idsLength));
});

EM_JS(double, qv_now, (), { return Date.now(); });

EM_JS(void, qv_to_local, (double millis, int* out), {
  const d = new Date(millis);
  const fields = [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(),
                  d.getSeconds(), d.getMilliseconds(), d.getDay()];
  HEAP32.set(fields, out >> 2);
});

EM_JS(void, qv_random, (uint8_t* out, int length), {
  for (let i = 0; i < length; i += 65536) {
    crypto.getRandomValues(HEAPU8.subarray(out + i, out + Math.min(length, i + 65536)));
  }
});

EM_JS(int, qv_digest, (int which, const uint8_t* data, int length, uint8_t* out), {
  try {
    const hash = which === 0 ? Module.qvPlatform.crypto.md5 : Module.qvPlatform.crypto.sha256;
    HEAPU8.set(hash(HEAPU8.subarray(data, data + length)), out);
    return 0;
  } catch (e) {
    Module.qvPlatform.lastError = String(e && e.message || e);
    return -2;
  }
});

// Encrypt writes exactly the padded length into `out`; decrypt answers the plaintext length
// or -1 on bad padding; -2 when encryption itself failed.
EM_JS(int, qv_aes_cbc, (int encrypt, const uint8_t* key, const uint8_t* iv, const uint8_t* data,
                        int length, uint8_t* out, int capacity), {
  const c = Module.qvPlatform.crypto;
  const args = [HEAPU8.slice(key, key + 32), HEAPU8.slice(iv, iv + 16),
                HEAPU8.subarray(data, data + length), HEAPU8.subarray(out, out + capacity)];
  try {
    return (encrypt ? c.aesCbcEncrypt(...args) : c.aesCbcDecrypt(...args)).length;
  } catch (e) {
    if (!encrypt) return -1;
    Module.qvPlatform.lastError = String(e && e.message || e);
    return -2;
  }
});

EM_JS(void, qv_pbkdf2_sha256, (const char* password, int passwordLength, const uint8_t* salt,
                                int saltLength, int iterations, uint8_t* out, int outLength), {
  const derived = Module.qvPlatform.crypto.pbkdf2Sha256(
      HEAPU8.slice(password, password + passwordLength), HEAPU8.slice(salt, salt + saltLength),
      iterations, outLength);
  HEAPU8.set(derived.subarray(0, outLength), out);
});

EM_JS(void, qv_log, (int level, const char* line, int length), {
  try {
    const text = UTF8ToString(line, length);
    (level === 0 ? console.info : level === 1 ? console.warn : console.error)(text);
  } catch (e) {}
});

// The change is stored already; a failure to schedule the mirror save is only logged (the
// next change schedules it again).
EM_JS(void, qv_record_changed, (), {
  try {
    Module.qvPlatform.recordChanged();
  } catch (e) {
    try { console.warn("[persist] mirror save not scheduled:", e); } catch (ignored) {}
  }
});

namespace qv::platform {
namespace {

std::string fetchedText(int units);

[[noreturn]] void throwReadError() { throw StorageReadError(fetchedText(qv_kv_fetch_error())); }

// Copies the value JavaScript just fetched (`units` long: bytes, or UTF-16 code units of a
// text) into `out`; false if it cannot be taken.
bool takeFetched(int units, std::string& out) {
  // Bytes and Base64 texts fit in `units` bytes; other text may need up to three per unit.
  out.resize(static_cast<size_t>(units));
  int written = qv_kv_take(out.data(), units);
  if (written == kReadFailed) throwReadError();
  if (written < 0) {
    out.resize(static_cast<size_t>(units) * 3);
    written = qv_kv_take(out.data(), units * 3);
    if (written == kReadFailed) throwReadError();
  }
  out.resize(static_cast<size_t>(std::max(written, 0)));
  return written >= 0;
}

std::string fetchedText(int units) {
  std::string out;
  if (units < 0) return out;
  out.resize(static_cast<size_t>(units) * 3);
  const int written = qv_kv_take(out.data(), units * 3);
  out.resize(static_cast<size_t>(std::max(written, 0)));
  return out;
}

class BrowserStorage final : public KeyValueStorage, private ListRows {
 public:
  explicit BrowserStorage(int area) : area_(area) {}

  ListRows* listRows() override {
    if (!hasRows_) hasRows_ = qv_kv_has_rows(area_) == 1;
    return *hasRows_ ? this : nullptr;
  }

  std::optional<std::string> getItem(std::string_view key) const override {
    std::string out;
    if (!readInto(key, out)) return std::nullopt;
    return out;
  }

  bool readInto(std::string_view key, std::string& out) const override {
    const int units = qv_kv_fetch(area_, key.data(), static_cast<int>(key.size()));
    if (units == kReadFailed) throwReadError();
    return units >= 0 && takeFetched(units, out);
  }

  std::optional<uint64_t> changeStamp(std::string_view key) const override {
    const double stamp = qv_kv_stamp(area_, key.data(), static_cast<int>(key.size()));
    if (stamp == kReadFailed) throwReadError();
    if (stamp < 0) return std::nullopt;
    return static_cast<uint64_t>(stamp);
  }

  SetResult setItem(std::string_view key, std::string_view value) override {
    const int status = qv_kv_set(area_, key.data(), static_cast<int>(key.size()), value.data(),
                                 static_cast<int>(value.size()));
    if (status == 0) return {};
    return {status == 1 ? SetStatus::QuotaExceeded : SetStatus::Failed, fetchedText(qv_kv_fetch_error())};
  }

  SetResult removeItem(std::string_view key) override {
    if (qv_kv_remove(area_, key.data(), static_cast<int>(key.size())) == 0) return {};
    return {SetStatus::Failed, fetchedText(qv_kv_fetch_error())};
  }

  bool beginTransaction() override { return qv_kv_begin_transaction(area_) == 1; }

  SetResult endTransaction(bool commit) override {
    const int status = qv_kv_end_transaction(area_, commit ? 1 : 0);
    if (status == 0) return {};
    return {status == 1 ? SetStatus::QuotaExceeded : SetStatus::Failed, fetchedText(qv_kv_fetch_error())};
  }

  std::vector<std::string> keys() const override {
    std::vector<std::string> out;
    const int units = qv_kv_fetch_keys(area_);
    if (units == kReadFailed) throwReadError();
    const boost::json::value list = boost::json::parse(fetchedText(units));
    for (const auto& key : list.as_array()) out.emplace_back(key.as_string());
    return out;
  }

 private:
  std::vector<Row> readRows(std::string_view list) const override { return fetchRows(list, ""); }

  std::vector<Row> readOpenedRows(std::string_view list,
                                  const std::vector<std::string>& passphrases) const override {
    boost::json::array names;
    for (const auto& passphrase : passphrases) names.emplace_back(passphrase);
    return fetchRows(list, boost::json::serialize(names));
  }

  std::vector<Row> fetchRows(std::string_view list, const std::string& passphrases) const {
    return takeRows(qv_kv_fetch_rows(area_, list.data(), static_cast<int>(list.size()), passphrases.data(),
                                     static_cast<int>(passphrases.size())));
  }

  // The rows JavaScript just fetched as text (see qv_kv_fetch_rows).
  static std::vector<Row> takeRows(int units) {
    if (units == kReadFailed) throwReadError();
    std::string text;
    if (!takeFetched(units, text)) throwReadError();
    std::vector<Row> rows;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const size_t tab = text.find('\t', at);
      if (tab == std::string::npos || tab > end) break;
      const bool opened = tab + 1 < end && text[tab + 1] == '\t';
      const size_t value = tab + (opened ? 2 : 1);
      rows.push_back({std::stoll(text.substr(at, tab - at)), text.substr(value, end - value), opened});
      at = end + 1;
    }
    return rows;
  }

  std::vector<Row> readRowsPage(std::string_view list, size_t offset, size_t limit,
                                const std::vector<std::string>& passphrases) const override {
    boost::json::array names;
    for (const auto& passphrase : passphrases) names.emplace_back(passphrase);
    const std::string joined = boost::json::serialize(names);
    const int units = qv_kv_fetch_rows_page(area_, list.data(), static_cast<int>(list.size()), joined.data(),
                                            static_cast<int>(joined.size()), static_cast<double>(offset),
                                            static_cast<double>(limit));
    if (units == kNoPages) return ListRows::readRowsPage(list, offset, limit, passphrases);
    return takeRows(units);
  }

  std::optional<std::string> listSummary(std::string_view list) const override {
    const int units = qv_kv_fetch_summary(area_, list.data(), static_cast<int>(list.size()));
    if (units == kReadFailed) throwReadError();
    std::string out;
    if (units < 0 || !takeFetched(units, out)) return std::nullopt;
    return out;
  }

  SetResult setListSummary(std::string_view list, std::string_view value) override {
    const int status = qv_kv_store_summary(area_, list.data(), static_cast<int>(list.size()), value.data(),
                                           static_cast<int>(value.size()));
    if (status == 0) return {};
    if (status == 3) return ListRows::setListSummary(list, value);
    return {status == 1 ? SetStatus::QuotaExceeded : SetStatus::Failed, fetchedText(qv_kv_fetch_error())};
  }

  size_t countRows(std::string_view list) const override {
    const double count = qv_kv_count_rows(area_, list.data(), static_cast<int>(list.size()));
    if (count < 0) throwReadError();
    return static_cast<size_t>(count);
  }

  SetResult insertRows(std::string_view list, std::optional<int64_t> before,
                       const std::vector<std::string>& values, std::vector<int64_t>& ids) override {
    std::string joined;
    for (const auto& value : values) {
      if (!joined.empty()) joined.push_back('\n');
      joined.append(value);  // stored texts are Base64: no line breaks
    }
    const int units = qv_kv_insert_rows(area_, list.data(), static_cast<int>(list.size()),
                                        before ? static_cast<double>(*before) : -1.0, joined.data(),
                                        static_cast<int>(joined.size()));
    if (units < 0) {
      return {units == -1 ? SetStatus::QuotaExceeded : SetStatus::Failed,
              fetchedText(qv_kv_fetch_error())};
    }
    ids.clear();
    const std::string text = fetchedText(units);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find(',', at);
      if (end == std::string::npos) end = text.size();
      ids.push_back(std::stoll(text.substr(at, end - at)));
      at = end + 1;
    }
    return {};
  }

  SetResult removeRows(std::string_view list, const std::vector<int64_t>& ids) override {
    if (ids.empty()) return {};
    std::string joined;
    for (const int64_t id : ids) {
      if (!joined.empty()) joined.push_back(',');
      joined += std::to_string(id);
    }
    return removing(list, joined);
  }

  SetResult clearRows(std::string_view list) override { return removing(list, ""); }

  SetResult removing(std::string_view list, const std::string& ids) {
    if (qv_kv_remove_rows(area_, list.data(), static_cast<int>(list.size()), ids.data(),
                          static_cast<int>(ids.size())) == 0) {
      return {};
    }
    return {SetStatus::Failed, fetchedText(qv_kv_fetch_error())};
  }

  bool keepsVersions() const override {
    if (!keepsVersions_) keepsVersions_ = qv_kv_keeps_versions(area_) == 1;
    return *keepsVersions_;
  }

  SetResult pinVersion(std::string_view owner, int64_t& version) override {
    const double pinned = qv_kv_pin_version(area_, owner.data(), static_cast<int>(owner.size()));
    if (pinned >= 1) {
      version = static_cast<int64_t>(pinned);
      return {};
    }
    return {pinned == -1 ? SetStatus::QuotaExceeded : SetStatus::Failed, fetchedText(qv_kv_fetch_error())};
  }

  SetResult restoreRows(std::string_view list, int64_t version, std::string_view owner) override {
    const int status = qv_kv_restore_rows(area_, list.data(), static_cast<int>(list.size()),
                                          static_cast<double>(version), owner.data(),
                                          static_cast<int>(owner.size()));
    if (status == 0) return {};
    return {status == 1 ? SetStatus::QuotaExceeded : SetStatus::Failed, fetchedText(qv_kv_fetch_error())};
  }

  int area_;
  std::optional<bool> hasRows_;
  mutable std::optional<bool> keepsVersions_;
};

class BrowserClock final : public Clock {
 public:
  int64_t nowMillis() const override { return static_cast<int64_t>(qv_now()); }
  LocalDateTime toLocal(int64_t epochMillis) const override {
    int f[8];
    qv_to_local(static_cast<double>(epochMillis), f);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
  }
};

class BrowserRandom final : public Random {
 public:
  void fill(uint8_t* out, size_t length) override { qv_random(out, static_cast<int>(length)); }
};

class BrowserCrypto final : public Crypto {
  [[noreturn]] static void throwCryptoError() {
    throw std::runtime_error("Encryption failed: " + fetchedText(qv_kv_fetch_error()));
  }

 public:
  void md5(const uint8_t* data, size_t length, uint8_t out[16]) override {
    if (qv_digest(0, data, static_cast<int>(length), out) != 0) throwCryptoError();
  }
  void sha256(const uint8_t* data, size_t length, uint8_t out[32]) override {
    if (qv_digest(1, data, static_cast<int>(length), out) != 0) throwCryptoError();
  }
  void aes256cbcEncrypt(const uint8_t key[32], const uint8_t iv[16], const uint8_t* data,
                        size_t length, std::vector<uint8_t>& out) override {
    const size_t start = out.size(), sealed = length / 16 * 16 + 16;
    out.resize(start + sealed);
    if (qv_aes_cbc(1, key, iv, data, static_cast<int>(length), out.data() + start,
                   static_cast<int>(sealed)) < 0) {
      out.resize(start);
      throwCryptoError();
    }
  }
  bool aes256cbcDecrypt(const uint8_t key[32], const uint8_t iv[16], const uint8_t* data,
                        size_t length, std::vector<uint8_t>& out) override {
    if (length == 0 || length % 16 != 0) return false;
    out.resize(length);
    const int plain = qv_aes_cbc(0, key, iv, data, static_cast<int>(length), out.data(),
                                 static_cast<int>(length));
    if (plain < 0) return false;
    out.resize(static_cast<size_t>(plain));
    return true;
  }
  void pbkdf2HmacSha256(std::string_view password, const uint8_t* salt, size_t saltLength,
                        uint32_t iterations, uint8_t* out, size_t outLength) override {
    qv_pbkdf2_sha256(password.data(), static_cast<int>(password.size()), salt,
                     static_cast<int>(saltLength), static_cast<int>(iterations), out,
                     static_cast<int>(outLength));
  }
};

class ConsoleLog final : public Log {
 public:
  void write(LogLevel level, std::string_view line) override {
    qv_log(static_cast<int>(level), line.data(), static_cast<int>(line.size()));
  }
};

class MirrorNotifier final : public ChangeNotifier {
 public:
  void recordChanged() override { qv_record_changed(); }
};

}  // namespace

Services& browserServices() {
  static BrowserStorage local(0), session(1);
  static BrowserClock clock;
  static BrowserRandom random;
  static BrowserCrypto crypto;
  static ConsoleLog log;
  static MirrorNotifier notifier;
  static Services services{local, session, clock, random, crypto, log, notifier};
  return services;
}

}  // namespace qv::platform
