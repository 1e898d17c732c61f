// The one path by which records are read and written: each value encrypted under the device
// passphrase in local storage, legacy plain values upgraded, space reclaimed when the storage
// is full, and the mirror told after every change.
//
//   storage::RecordStore store(services);
//   auto products = store.readJson("qv_pos_products");       // nullptr when absent/unreadable
//   if (!store.writeJson("qv_pos_products", std::move(list))) { /* not stored; say so */ }
//
// Several writes of one operation can be collected and written once per key at the end:
//
//   storage::WriteBatch batch(store);     // reads inside see the pending values
//   ... store.writeJson(...) / removeRecord(...) ...
//   auto result = batch.commit();         // destroyed uncommitted: nothing is written
#pragma once

#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/platform/services.h"
#include "core/storage/key_catalogue.h"
#include "core/storage/value_cipher.h"

namespace qv::storage {

// A failed write of a key in the strict profile; what() is the storage's own error text.
class StorageWriteError : public std::runtime_error {
 public:
  StorageWriteError(platform::SetStatus status, const std::string& error)
      : std::runtime_error(error), status_(status) {}
  platform::SetStatus status() const { return status_; }

 private:
  platform::SetStatus status_;
};

struct BatchResult {
  bool ok = true;
  std::string failedKey;  // the key whose write failed; every key of the batch is as before
};

class RecordStore {
 public:
  explicit RecordStore(platform::Services& services);
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Record text under `key`, or nothing when absent, empty or unreadable (not decryptable).
  // A read the storage itself cannot answer throws platform::StorageReadError: the operation
  // fails as a whole and its write batch is discarded.
  std::optional<std::string> readRecord(std::string_view key);
  // The same without copying: the text is shared with the store's cache.
  std::shared_ptr<const std::string> readShared(std::string_view key);
  // A record's text together with its parse (one read; the parse is kept as readJson's), or
  // nothing when it is absent, unreadable or not JSON. For copying a record into a larger
  // document as its text, without serialising megabytes again.
  struct JsonRecord {
    std::shared_ptr<const std::string> text;
    std::shared_ptr<const boost::json::value> parsed;
  };
  std::optional<JsonRecord> readJsonRecord(std::string_view key);
  // Writes the encrypted record and tells the mirror. Reclaiming and dropping keys answer
  // false on failure (after logging); strict keys throw StorageWriteError.
  [[nodiscard]] bool writeRecord(std::string_view key, std::string recordText);
  void removeRecord(std::string_view key);
  // Whether anything is stored under `key` (a value or a list's rows), without reading it.
  bool hasStored(std::string_view key);
  // Encrypts and writes with the reclaiming rules but without telling the mirror.
  [[nodiscard]] bool storeEncrypted(std::string_view key, std::string_view recordText);

  std::string encryptValue(std::string_view recordText);
  std::optional<std::string> decryptValue(std::string_view storedText);
  std::string currentPassphrase() const;

  // The record parsed as JSON; nullptr when absent, unreadable or not JSON. The value is
  // shared with the store's cache: copy it before changing it.
  std::shared_ptr<const boost::json::value> readJson(std::string_view key);
  [[nodiscard]] bool writeJson(std::string_view key, boost::json::value value);
  // The record parsed as JSON, to be changed and written back: the store's own parse is
  // handed over when no reader shares it (no copy of a large list), otherwise copied.
  // Nothing when absent, unreadable or not JSON.
  std::optional<boost::json::value> takeJson(std::string_view key);
  // Puts `items` (in order) in front of the list stored under `key`; a stored value that is
  // no readable list counts as an empty list. Stored text known to parse is extended as it
  // stands rather than the whole list written out again (it is still encrypted whole).
  // A list kept as rows that has not been read (or has changed since) is not read for this:
  // the items become rows in front of the stored ones.
  [[nodiscard]] bool prependJson(std::string_view key, std::vector<boost::json::value> items);
  // How many elements the list under `key` holds (0 when absent, unreadable or no list). A
  // list kept as rows and not read yet is counted by the storage without reading it.
  size_t countElements(std::string_view key);
  // The list under `key` is in the storage's rows alone (no value under the key, nothing
  // pending): a writer reading the storage itself finds it whole there.
  bool heldInRows(std::string_view key);

  // The list's elements from the `offset`th, at most `limit` of them, as readJson gives them:
  // a list kept as rows and not at hand is read only that far. Nothing when the record is
  // absent, unreadable or no list.
  std::optional<boost::json::array> readPage(std::string_view key, size_t offset, size_t limit);
  // Hands the list's elements to `each` in order, at most `pageSize` at a time, keeping none of
  // them: a list kept as rows and not at hand is read a page of rows at a time, so a pass over
  // a year of sales never holds them all at once; a list at hand is handed out from its parse.
  // Answers false when the record is unreadable or no list (possibly after some pages: the
  // caller drops what it made of them); an absent record is an empty list.
  bool forEachPage(std::string_view key, size_t pageSize,
                   const std::function<void(std::span<const boost::json::value> page)>& each);
  // A number that changes whenever the value or rows under `key` may have changed, by any
  // writer, so a figure made from them can be kept until then. Nothing when the storage cannot
  // promise that, or while this operation holds changes of the key not yet written.
  std::optional<uint64_t> changeStamp(std::string_view key);
  // How many elements this store put in front of the list under `key` since its change stamp
  // was `stamp`, when every change of the key since then was such an addition by this store (a
  // sale's); nothing when any was not (another write, a removal, a write by another writer, a
  // restore, a write dropped with its batch) or when it was longer ago than is remembered. A
  // figure made from the list at `stamp` is then carried forward by the first elements alone.
  std::optional<size_t> frontAdditionsSince(std::string_view key, uint64_t stamp);
  // Something made from what is stored under `key` (an index of a list, say), named `what`,
  // kept with the store until the key changes. Only where the storage keeps change stamps:
  // elsewhere, or while a change of the key is pending, `make` runs at every call.
  std::shared_ptr<const void> keptFor(std::string_view key, std::string_view what,
                                      const std::function<std::shared_ptr<const void>()>& make);

  // Figures over every element of a list (the sums a screen shows), kept beside a list held
  // in rows by storages that keep summaries and carried forward as elements are put in front
  // of it, so that a screen showing them need not read the list.
  struct ListSummarizer {
    // The summary of a whole list.
    std::function<boost::json::value(const boost::json::array& list)> of;
    // Makes `summary` that of its list with `front` (in order) put in front of it.
    std::function<void(boost::json::value& summary, const boost::json::array& front)> addFront;
  };
  void summarizeList(std::string key, ListSummarizer summarizer);
  // The summary of the list under `key` (of an empty list when absent or no list): the one
  // kept beside its rows when that describes them as they are, else made from the list and
  // kept. Nothing when the list is unreadable or no summarizer is registered for `key`.
  std::optional<boost::json::value> readSummary(std::string_view key);
  // The summary kept beside the list's rows when it describes them as they are; nothing
  // otherwise (it is not made here: that reads the whole list).
  std::optional<boost::json::value> keptSummary(std::string_view key);
  // Changes the summary kept beside the list's rows by `amend` while the list is as it was at
  // `stamp`; nothing where none is kept or the list has changed since.
  void amendKeptSummary(std::string_view key, uint64_t stamp, const std::function<void(boost::json::value&)>& amend);

  // Empty text with memory to spare, for building a record text that is then written.
  std::string takeTextBuffer();

  // Decrypted values are remembered by their exact stored text (or the storage's change stamp
  // for it) and passphrase candidates, so a changed value or passphrase is simply a miss. On
  // by default.
  void setCacheEnabled(bool enabled);

  platform::Services& services() { return services_; }

  // For the entry point of an outermost operation: a batch still open there belongs to an
  // operation that was cut short without unwinding (an error thrown through WebAssembly
  // frames runs no destructors). Its pending writes are discarded and logged, and the cache,
  // which may describe them, is dropped; answers whether there was one. Without this every
  // later write would join the dead batch and never be stored.
  bool discardAbandonedBatch();

 private:
  friend class WriteBatch;
  struct Decrypted {
    // Null only beside a parse: a list kept as rows is written out when a reader asks.
    std::shared_ptr<const std::string> text;
    std::shared_ptr<const boost::json::value> parsed;  // filled on first readJson
  };
  // A stored row of a list kept as rows, and a hash of its element's text, which tells an
  // element a write leaves as it was from one it changes.
  struct RowRef {
    int64_t id;
    uint64_t hash;
  };
  struct CacheEntry {
    std::string stored;
    std::string candidates;
    Decrypted value;
    uint64_t checkedInBatch = 0;  // the batch in which `stored` was last compared with storage
    // The storage's change stamp for `stored`, when it keeps them: an equal stamp later means
    // the same stored text, without reading and comparing it.
    std::optional<uint64_t> stamp;
    // For a list kept as rows (`stored` is then empty): its rows, in the list's order.
    bool asRows = false;
    std::vector<RowRef> rows;
  };
  // Texts are made non-const (readers see them const) so that one no longer shared can
  // lend its memory to the next text written.
  using SharedText = std::shared_ptr<const std::string>;
  struct Pending {
    std::string key;
    SharedText text;  // null for a list kept as rows, until a reader asks for it
    std::shared_ptr<const boost::json::value> parsed;
    // How many leading elements of `text` were put in front of the list as it is stored;
    // nothing when the change is not only that.
    std::optional<size_t> prepended;
    bool removal = false;
    // A list kept as rows, not read: `parsed` holds only the elements that go in front of
    // its stored rows.
    bool frontOnly = false;
  };

  // Parses `value` (read under `key`) unless its parse is at hand, and keeps the parse with
  // the store; false when the text is not JSON.
  bool parseAndKeep(std::string_view key, Decrypted& value);
  // The value's text, written out from its parse (and kept) when it has none yet.
  std::shared_ptr<const std::string> textOf(std::string_view key, Decrypted& value);
  // Reads and decrypts, upgrading legacy plain values; nothing when unreadable. A pending
  // change wins over what is stored.
  std::optional<Decrypted> load(std::string_view key);
  std::optional<Decrypted> loadStored(std::string_view key);
  // Whether the list under `key` is kept as rows, unread: nothing pending for it, no parse
  // of it at hand, and no value under the key (which would be moved to rows on reading).
  bool unreadRows(std::string_view key);
  // A pending addition in front of unread rows becomes the whole list with the additions.
  void readFrontIn(std::string_view key, Pending& pending);
  // Writes `items` as rows in front of the list's stored rows, unread.
  bool writeFront(std::string_view key, const boost::json::array& items);
  // What a failed attempt to store `key` leads to by its profile: space recovered and tried
  // again (reclaiming), logged (dropping), or StorageWriteError (strict). Answers whether it
  // was stored in the end.
  bool afterFailedStore(std::string_view key, AccessProfile profile, bool quiet,
                        const platform::SetResult& result,
                        const std::function<platform::SetResult()>& attempt);
  bool write(std::string_view key, SharedText recordText,
             std::shared_ptr<const boost::json::value> parsed,
             std::optional<size_t> prepended = std::nullopt);
  bool writeNow(std::string_view key, SharedText recordText,
                std::shared_ptr<const boost::json::value> parsed, std::optional<size_t> prepended);
  // Encrypts and stores with the key's profile rules; answers whether it was stored.
  // `quiet`: no space recovery and no logging (the dropping profile's legacy upgrade).
  bool encryptAndStore(std::string_view key, SharedText recordText, AccessProfile profile,
                       std::shared_ptr<const boost::json::value> parsed, bool quiet,
                       std::optional<size_t> prepended = std::nullopt);
  // Tries `attempt` again after each internal snapshot removed, oldest first.
  bool recoverSpace(std::string_view key, const std::function<platform::SetResult()>& attempt);
  // The list's rows, when the storage keeps `key` as rows.
  platform::ListRows* rowsFor(std::string_view key);
  // Reads a list kept as rows; nothing when it has none or a row cannot be decrypted.
  std::optional<Decrypted> loadRows(platform::ListRows& rows, std::string_view key,
                                    const std::vector<std::string>& candidates,
                                    std::string signature, std::optional<uint64_t> stamp);
  // Stores the list `text` as rows, writing only the rows that change when the rows last
  // read or written here are still the stored ones; `refs` gets the list's rows. A text that
  // is no list is stored whole under the key instead (`refs` then stays empty).
  platform::SetResult storeAsRows(platform::ListRows& rows, std::string_view key,
                                  const std::shared_ptr<const std::string>& listText,
                                  const std::shared_ptr<const boost::json::value>& parsed,
                                  std::string_view passphrase,
                                  std::optional<size_t> prepended, std::vector<RowRef>& refs,
                                  bool& asRows);
  // `parsed`, read under `key`, for the caller to change: the store's references are
  // dropped, and it is moved out when no one else holds it, copied otherwise.
  boost::json::value handOver(std::string_view key,
                              std::shared_ptr<const boost::json::value> parsed);
  // Keeps `value` for the stored text now in `stored_` (taken over; `stored_` gets spare memory).
  void remember(std::string_view key, std::string candidates, Decrypted value,
                std::optional<uint64_t> stamp, std::optional<std::vector<RowRef>> rows = std::nullopt);
  static std::string joinCandidates(const std::vector<std::string>& candidates);
  Pending* pendingFor(std::string_view key);
  // Writes the batch's keys in order; when one fails, the keys written before it get back
  // what they held, so the batch is stored whole or not at all.
  BatchResult writeAllOrNothing(std::vector<Pending>& pending);

  const ListSummarizer* summarizerFor(std::string_view key) const;
  // The summary the storage keeps beside the list's rows, when it has one for them as they
  // are; nothing too when it cannot be read (a summary is only ever a shortcut).
  std::optional<boost::json::value> keptSummary(platform::ListRows& rows, std::string_view key);
  void keepSummary(platform::ListRows& rows, std::string_view key, const boost::json::value& summary);
  // After `front` went in front of the list's rows: the summary read before, carried forward.
  void carrySummary(platform::ListRows& rows, std::string_view key, std::optional<boost::json::value> before,
                    const boost::json::array& front);

  // The key's change stamp now, or nothing when the storage keeps none or cannot answer.
  std::optional<uint64_t> stampNow(std::string_view key);
  // `count` elements were put in front of the list under `key`, which stood at `before`.
  void noteFrontAddition(std::string_view key, std::optional<uint64_t> before, size_t count);

  platform::Services& services_;
  ValueCipher cipher_;
  std::unordered_map<std::string, ListSummarizer> summarizers_;
  std::string stored_;     // reused buffer for stored texts
  std::string spareText_;  // the memory of a record text no longer needed

  bool cacheEnabled_ = true;
  std::unordered_map<std::string, CacheEntry> cache_;
  struct Kept {
    uint64_t stamp = 0;
    std::shared_ptr<const void> value;
  };
  std::unordered_map<std::string, Kept> kept_;  // by what, a newline, then the key
  // This store's additions in front of each list, oldest first and each from the stamp the
  // one before it left: a change between two of them starts the chain afresh.
  struct FrontAddition {
    uint64_t from, to;
    size_t count;
  };
  static constexpr size_t kFrontAdditionsKept = 1024;
  std::unordered_map<std::string, std::vector<FrontAddition>> frontAdditions_;

  int batchDepth_ = 0;
  uint64_t batchSerial_ = 0;  // counts outermost batches; 0 is never one
  bool batchAbandoned_ = false;
  std::vector<Pending> pending_;
};

// Collects the writes of one operation and writes each key once, in first-write order, at
// commit, all or nothing: when a key cannot be written, those written before it are put back.
// Nested batches join the outermost one; a batch destroyed without commit (a refusal or an
// exception) discards every pending write of the whole batch.
class WriteBatch {
 public:
  explicit WriteBatch(RecordStore& store);
  ~WriteBatch();
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;

  // Writes the pending keys in order; at the first failure the keys already written are
  // restored and the failing key is named.
  [[nodiscard]] BatchResult commit();
  // The same: every commit is all or nothing (kept for the callers that say so).
  [[nodiscard]] BatchResult commitAllOrNothing();

 private:
  RecordStore& store_;
  bool done_ = false;
};

}  // namespace qv::storage
