// The effects the core may cause, behind one small interface. The core itself is
// synchronous and deterministic; natively these are OpenSSL and in-memory fakes, in the
// browser build they are the page's storage, clock and the audited npm crypto.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

// Outcome of a storage write, as the web view's storage reports it.
enum class SetStatus {
  Ok,
  QuotaExceeded,  // "QuotaExceededError", "NS_ERROR_DOM_QUOTA_REACHED", code 22 or 1014
  Failed,         // any other error; `error` on the storage carries its text
};

struct SetResult {
  SetStatus status = SetStatus::Ok;
  std::string error;  // the storage's own error text when status != Ok
  bool ok() const { return status == SetStatus::Ok; }
};

// The storage itself failed to answer a read (busy, I/O error, a damaged database, out of
// memory). Never "no record": an operation that meets it fails as a whole and writes nothing,
// so nothing is ever written back on the strength of a read that did not happen.
class StorageReadError : public std::runtime_error {
 public:
  explicit StorageReadError(const std::string& error)
      : std::runtime_error("The stored records could not be read (" + error +
                           "). Nothing was changed; try again, and restart the program if "
                           "this keeps happening.") {}
};

// The elements of a list kept as rows of their own, beside a storage's keys (the desktop
// engine): a list of many thousand records then changes by the rows that change, not by
// storing the whole list again. Each row holds one element's stored text. A list's rows
// share their key's change stamp, go with the key's removal, and are written inside the
// storage's transactions.
class ListRows {
 public:
  virtual ~ListRows() = default;
  struct Row {
    int64_t id = 0;
    std::string value;
    bool opened = false;  // `value` is the element's text, opened by the storage
  };
  // Row ids are never 0: `insertRows` before kFront puts rows in front of every row.
  static constexpr int64_t kFront = 0;
  // The list's rows in order, none when it has no rows; throws StorageReadError.
  virtual std::vector<Row> readRows(std::string_view list) const = 0;
  // The same, with the rows the storage can open with one of `passphrases` opened: a storage
  // beside native crypto opens thousands of rows far faster than the page can, one by one.
  // Rows it cannot open stay sealed.
  virtual std::vector<Row> readOpenedRows(std::string_view list,
                                          const std::vector<std::string>& passphrases) const {
    (void)passphrases;
    return readRows(list);
  }
  // `limit` rows from the `offset`th, opened as readOpenedRows does: a screen's page of a
  // long list. Storages that read no pages read the list and answer the page of it.
  virtual std::vector<Row> readRowsPage(std::string_view list, size_t offset, size_t limit,
                                        const std::vector<std::string>& passphrases) const {
    std::vector<Row> all = readOpenedRows(list, passphrases);
    const size_t first = std::min(offset, all.size());
    const size_t end = first + std::min(limit, all.size() - first);
    return {std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(first)),
            std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(end))};
  }
  // How many rows the list has, without reading them; throws StorageReadError.
  virtual size_t countRows(std::string_view list) const = 0;
  // A small value kept beside the list (the sums a screen shows of all its elements), which
  // the storage drops at any change of the list's rows or of a value under its key, so that
  // one found always describes the list as it is. Storages that keep none answer nothing and
  // refuse to keep one. Throws StorageReadError.
  virtual std::optional<std::string> listSummary(std::string_view list) const {
    (void)list;
    return std::nullopt;
  }
  virtual SetResult setListSummary(std::string_view list, std::string_view value) {
    (void)list;
    (void)value;
    return {SetStatus::Failed, "This storage keeps no summaries"};
  }
  // Puts `values`, in order, before the row `before` (at the end when nothing, in front of
  // the first row for kFront) and answers their ids in `ids`.
  virtual SetResult insertRows(std::string_view list, std::optional<int64_t> before,
                               const std::vector<std::string>& values,
                               std::vector<int64_t>& ids) = 0;
  virtual SetResult removeRows(std::string_view list, const std::vector<int64_t>& ids) = 0;
  virtual SetResult clearRows(std::string_view list) = 0;

  // Versions, in storages that keep them: the rows of every list as they are now stay
  // readable under `version` for as long as the key `owner` (an internal snapshot) is stored;
  // its removal lets them go. Nothing is copied: a row a change removes is kept while a
  // version still shows it.
  virtual bool keepsVersions() const { return false; }
  virtual SetResult pinVersion(std::string_view owner, int64_t& version) {
    (void)owner;
    (void)version;
    return {SetStatus::Failed, "This storage keeps no versions"};
  }
  // Makes the list's rows what they were at `version`; fails, changing nothing, when that
  // version is not kept for `owner` (gone with it, or another store's number).
  virtual SetResult restoreRows(std::string_view list, int64_t version, std::string_view owner) {
    (void)list;
    (void)version;
    (void)owner;
    return {SetStatus::Failed, "This storage keeps no versions"};
  }
};

// A synchronous text key-value storage (local storage, session storage, the host's engine).
// Reads answer "absent" only for a key that is not there; a read the storage cannot answer
// throws StorageReadError.
class KeyValueStorage {
 public:
  virtual ~KeyValueStorage() = default;
  virtual std::optional<std::string> getItem(std::string_view key) const = 0;
  virtual SetResult setItem(std::string_view key, std::string_view value) = 0;
  virtual SetResult removeItem(std::string_view key) = 0;
  // Every key currently stored, in the storage's own enumeration order.
  virtual std::vector<std::string> keys() const = 0;
  // Storages that can group writes answer true and hold the sets and removes that follow
  // until endTransaction: committed they reach storage together; dropped (or cut short by a
  // crash) none of them does. Others answer false and write each one at once.
  virtual bool beginTransaction() { return false; }
  // Only after beginTransaction() answered true. A failed commit keeps none of the writes.
  virtual SetResult endTransaction(bool /*commit*/) { return {}; }
  // A number that changes whenever the key's value may have changed (a set or remove by any
  // writer, a dropped transaction), so a reader can tell an unchanged value without reading
  // megabytes. Storages that cannot promise that for every writer answer nothing; like a
  // read, a storage that cannot answer throws StorageReadError.
  virtual std::optional<uint64_t> changeStamp(std::string_view /*key*/) const {
    return std::nullopt;
  }
  // Replaces `out` with the value and answers true, or answers false when absent. Engines
  // behind a language boundary override it to reuse `out`'s memory for megabyte values.
  // Storages that keep lists as rows answer them here; they keep change stamps and
  // transactions too.
  virtual ListRows* listRows() { return nullptr; }
  virtual bool readInto(std::string_view key, std::string& out) const {
    auto value = getItem(key);
    if (!value) return false;
    out = std::move(*value);
    return true;
  }
};

// Local calendar time as the UI's time zone sees it.
struct LocalDateTime {
  int year = 1970, month = 1, day = 1;  // month 1..12
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int weekday = 4;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowMillis() const = 0;                            // since the Unix epoch
  virtual LocalDateTime toLocal(int64_t epochMillis) const = 0;     // in the local time zone
};

class Random {
 public:
  virtual ~Random() = default;
  virtual void fill(uint8_t* out, size_t length) = 0;
};

// Primitives only; framing, key derivation and Base64 live in the core. Outputs go into
// caller-owned buffers so megabyte-sized values reuse memory instead of allocating afresh.
class Crypto {
 public:
  virtual ~Crypto() = default;
  virtual void md5(const uint8_t* data, size_t length, uint8_t out[16]) = 0;
  virtual void sha256(const uint8_t* data, size_t length, uint8_t out[32]) = 0;
  // AES-256-CBC with PKCS#7 padding; the ciphertext is appended to `out`.
  virtual void aes256cbcEncrypt(const uint8_t key[32], const uint8_t iv[16], const uint8_t* data,
                                size_t length, std::vector<uint8_t>& out) = 0;
  // `out` is replaced by the plaintext; false on bad padding or a length that is no multiple
  // of the block size.
  virtual bool aes256cbcDecrypt(const uint8_t key[32], const uint8_t iv[16], const uint8_t* data,
                                size_t length, std::vector<uint8_t>& out) = 0;
  // PBKDF2-HMAC-SHA256 (RFC 8018): `outLength` bytes derived from the password and salt.
  virtual void pbkdf2HmacSha256(std::string_view password, const uint8_t* salt, size_t saltLength,
                                uint32_t iterations, uint8_t* out, size_t outLength) = 0;
};

enum class LogLevel { Info, Warn, Error };

class Log {
 public:
  virtual ~Log() = default;
  virtual void write(LogLevel level, std::string_view line) = 0;
};

// Told after every mirrored change; the platform debounces and saves the mirror.
class ChangeNotifier {
 public:
  virtual ~ChangeNotifier() = default;
  virtual void recordChanged() = 0;
};

// Everything the core needs from the outside world, injected once.
struct Services {
  KeyValueStorage& local;
  KeyValueStorage& session;
  Clock& clock;
  Random& random;
  Crypto& crypto;
  Log& log;
  ChangeNotifier& notifier;
};

}  // namespace qv::platform
