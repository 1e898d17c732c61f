#include "core/storage/record_store.h"

#include <boost/json.hpp>

#include <algorithm>

#include "core/platform/json_text.h"
#include "core/storage/passphrase.h"
#include "core/storage/json_members.h"
#include "core/storage/record_parse.h"
#include "core/storage/text_codec.h"

namespace qv::storage {

using platform::LogLevel;
using platform::SetResult;
using platform::SetStatus;

namespace {

// FNV-1a, 64 bits: tells an element a write leaves alone from one it changes.
uint64_t textHash(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// A list with elements: an empty one is stored whole, so that it still reads as a list.
bool isListText(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '[' && isJsonText(text) &&
         !arrayElements(text, 1).empty();
}

}  // namespace

RecordStore::RecordStore(platform::Services& services)
    : services_(services), cipher_(services.crypto, services.random) {}

std::string RecordStore::joinCandidates(const std::vector<std::string>& candidates) {
  std::string joined;
  for (const auto& c : candidates) {
    joined += c;
    joined.push_back('\n');
  }
  return joined;
}

RecordStore::Pending* RecordStore::pendingFor(std::string_view key) {
  for (auto& p : pending_) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

void RecordStore::remember(std::string_view key, std::string candidates, Decrypted value,
                           std::optional<uint64_t> stamp, std::optional<std::vector<RowRef>> rows) {
  // Snapshots are written once and read back rarely: keeping megabytes of each is waste.
  if (!cacheEnabled_ || isInternalSnapshotKey(key)) return;
  auto& entry = cache_[std::string(key)];
  if (rows) stored_.clear();  // a list kept as rows has no stored text to compare
  entry.stored.swap(stored_);  // no copy of a megabyte text; the old buffer is reused
  entry.candidates = std::move(candidates);
  entry.stamp = stamp;
  entry.asRows = rows.has_value();
  entry.rows = rows ? std::move(*rows) : std::vector<RowRef>();
  std::swap(entry.value, value);
  // The text replaced is kept as the next text's memory when no reader still holds it.
  if (value.text && value.text.use_count() == 1 && value.text->capacity() > spareText_.capacity()) {
    spareText_ = std::move(const_cast<std::string&>(*value.text));  // made non-const below
  }
}

std::string RecordStore::takeTextBuffer() {
  std::string buffer = std::move(spareText_);
  spareText_ = std::string();
  buffer.clear();
  return buffer;
}

void RecordStore::setCacheEnabled(bool enabled) {
  cacheEnabled_ = enabled;
  if (!enabled) cache_.clear();
}

std::optional<RecordStore::Decrypted> RecordStore::load(std::string_view key) {
  if (Pending* pending = pendingFor(key)) {
    if (pending->removal) return std::nullopt;
    if (pending->frontOnly) readFrontIn(key, *pending);
    return Decrypted{pending->text, pending->parsed};
  }
  return loadStored(key);
}

std::optional<RecordStore::Decrypted> RecordStore::loadStored(std::string_view key) {
  const auto candidates = passphraseCandidates(services_.local);
  std::string signature = joinCandidates(candidates);
  const auto hit = cacheEnabled_ ? cache_.find(std::string(key)) : cache_.end();
  // A list whose parse was handed over before its text was written out has neither.
  const bool usable = hit != cache_.end() && hit->second.candidates == signature &&
                      (hit->second.value.text || hit->second.value.parsed);
  // One batch is one synchronous operation: nothing else writes storage meanwhile, so a value
  // already checked against storage in it is not read again (megabytes for the big lists).
  if (usable && batchDepth_ > 0 && hit->second.checkedInBatch == batchSerial_) {
    return hit->second.value;
  }
  // Taken before the read: a write after it changes the stamp, so it can only cause a miss.
  const std::optional<uint64_t> stamp = services_.local.changeStamp(key);
  const auto unchanged = [&] {
    if (batchDepth_ > 0) hit->second.checkedInBatch = batchSerial_;
    return hit->second.value;
  };
  if (usable && stamp && hit->second.stamp == stamp) return unchanged();
  platform::ListRows* rows = rowsFor(key);
  // A value under the key wins over rows: moving a list to rows removes it, so one found
  // there is a list of an older version or one put there since (a restore).
  if (!services_.local.readInto(key, stored_) || stored_.empty()) {
    if (!rows) return std::nullopt;
    auto value = loadRows(*rows, key, candidates, std::move(signature), stamp);
    if (value && batchDepth_ > 0 && cacheEnabled_) cache_[std::string(key)].checkedInBatch = batchSerial_;
    return value;
  }
  if (usable && sameText(hit->second.stored, stored_)) {
    hit->second.stamp = stamp;
    return unchanged();
  }
  std::string plaintext = takeTextBuffer();  // becomes the shared text without another copy
  if (cipher_.decrypt(stored_, candidates, plaintext)) {
    Decrypted value{std::make_shared<std::string>(std::move(plaintext)), nullptr};
    // The list moves to rows once, as it is (not a change of content: the mirror is not
    // told). A value that is no list stays as it is, for the next write to replace.
    if (rows && isListText(*value.text)) {
      if (encryptAndStore(key, value.text, profileFor(key), nullptr, /*quiet=*/true)) {
        if (batchDepth_ > 0 && cacheEnabled_) cache_[std::string(key)].checkedInBatch = batchSerial_;
        return value;
      }
      services_.log.write(LogLevel::Warn, "[storage] " + std::string(key) +
                                              " could not be moved to rows; it stays as it is");
      if (!services_.local.readInto(key, stored_)) return value;
    }
    remember(key, std::move(signature), value, stamp);
    if (batchDepth_ > 0 && cacheEnabled_) cache_[std::string(key)].checkedInBatch = batchSerial_;
    return value;
  }

  const AccessProfile profile = profileFor(key);
  if (profile == AccessProfile::Strict) return std::nullopt;
  boost::system::error_code ec;
  boost::json::value legacy = parseRecord(stored_, ec);
  if (ec) return std::nullopt;  // unreadable: left in place for the next write to replace

  // A legacy plain value: answer it as is and keep it encrypted from now on. The upgrade is
  // not a change of content, so the mirror is not told.
  Decrypted value{std::make_shared<std::string>(stored_),
                  std::make_shared<boost::json::value>(std::move(legacy))};
  (void)encryptAndStore(key, value.text, profile, value.parsed,
                        /*quiet=*/profile == AccessProfile::Dropping);
  return value;
}

platform::ListRows* RecordStore::rowsFor(std::string_view key) {
  return isGrowingList(key) ? services_.local.listRows() : nullptr;
}

bool RecordStore::unreadRows(std::string_view key) {
  if (!rowsFor(key) || pendingFor(key)) return false;
  if (const auto hit = cache_.find(std::string(key)); hit != cache_.end() && hit->second.value.parsed) {
    if (const auto stamp = services_.local.changeStamp(key); stamp && stamp == hit->second.stamp) return false;
  }
  return !services_.local.readInto(key, stored_) || stored_.empty();
}

bool RecordStore::heldInRows(std::string_view key) {
  if (!rowsFor(key) || pendingFor(key)) return false;
  return !services_.local.readInto(key, stored_) || stored_.empty();
}

void RecordStore::readFrontIn(std::string_view key, Pending& pending) {
  std::optional<Decrypted> stored = loadStored(key);
  boost::json::value list;
  if (stored && stored->parsed) {
    list = handOver(key, std::move(stored->parsed));
  } else if (stored && stored->text) {
    boost::system::error_code ec;
    list = parseRecord(*stored->text, ec);
    if (ec) list = nullptr;
  }
  // Rows that cannot be read stay as they are behind the additions, which are all a reader
  // sees of the list meanwhile (as a reader after the commit would see nothing of them).
  if (!list.is_array()) return;
  boost::json::array whole(pending.parsed->as_array());
  auto& rest = list.get_array();
  whole.insert(whole.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  pending.parsed = std::make_shared<boost::json::value>(std::move(whole));
  pending.text.reset();
  pending.frontOnly = false;  // `prepended` still counts the additions
}

bool RecordStore::writeFront(std::string_view key, const boost::json::array& items) {
  platform::ListRows* rows = rowsFor(key);
  std::optional<boost::json::value> summary = summarizerFor(key) ? keptSummary(*rows, key) : std::nullopt;
  const std::string passphrase = passphraseCandidates(services_.local).front();
  std::vector<std::string> values;
  values.reserve(items.size());
  std::string text;
  for (const auto& item : items) {
    text.clear();
    platform::appendJsonText(text, item);
    values.emplace_back();
    cipher_.encrypt(passphrase, text, values.back());
  }
  std::vector<int64_t> ids;
  const std::optional<uint64_t> before = stampNow(key);
  const auto attempt = [&] { return rows->insertRows(key, platform::ListRows::kFront, values, ids); };
  const SetResult result = attempt();
  const bool stored = result.ok() || afterFailedStore(key, profileFor(key), false, result, attempt);
  cache_.erase(std::string(key));  // the list was not read: the next reader reads it whole
  if (stored) {
    carrySummary(*rows, key, std::move(summary), items);
    noteFrontAddition(key, before, items.size());
    services_.notifier.recordChanged();
  } else {
    frontAdditions_.erase(std::string(key));
  }
  return stored;
}

void RecordStore::summarizeList(std::string key, ListSummarizer summarizer) {
  summarizers_.insert_or_assign(std::move(key), std::move(summarizer));
}

const RecordStore::ListSummarizer* RecordStore::summarizerFor(std::string_view key) const {
  const auto found = summarizers_.find(std::string(key));
  return found == summarizers_.end() ? nullptr : &found->second;
}

std::optional<boost::json::value> RecordStore::keptSummary(platform::ListRows& rows, std::string_view key) {
  try {
    const std::optional<std::string> sealed = rows.listSummary(key);
    std::string text;
    if (!sealed || !cipher_.decrypt(*sealed, passphraseCandidates(services_.local), text)) return std::nullopt;
    boost::system::error_code ec;
    boost::json::value summary = parseRecord(text, ec);
    if (ec) return std::nullopt;
    return summary;
  } catch (const platform::StorageReadError&) {
    return std::nullopt;
  }
}

void RecordStore::keepSummary(platform::ListRows& rows, std::string_view key, const boost::json::value& summary) {
  std::string text, sealed;
  platform::appendJsonText(text, summary);
  cipher_.encrypt(passphraseCandidates(services_.local).front(), text, sealed);
  // Not kept, the next reader makes it again from the list.
  (void)rows.setListSummary(key, sealed);
}

void RecordStore::carrySummary(platform::ListRows& rows, std::string_view key,
                               std::optional<boost::json::value> before, const boost::json::array& front) {
  const ListSummarizer* summarizer = summarizerFor(key);
  if (!summarizer || !before) return;
  summarizer->addFront(*before, front);
  // Not a summary to carry (the summarizer said null): none is kept, the next reader makes it.
  if (!before->is_null()) keepSummary(rows, key, *before);
}

std::optional<boost::json::value> RecordStore::readSummary(std::string_view key) {
  const ListSummarizer* summarizer = summarizerFor(key);
  if (!summarizer) return std::nullopt;
  platform::ListRows* rows = rowsFor(key);
  const bool inRows = rows && heldInRows(key);
  if (inRows) {
    if (auto kept = keptSummary(*rows, key)) return kept;
  }
  const auto parsed = readJson(key);
  if (!parsed && hasStored(key)) return std::nullopt;  // unreadable
  static const boost::json::array kNone;
  boost::json::value summary = summarizer->of(parsed && parsed->is_array() ? parsed->get_array() : kNone);
  if (inRows && heldInRows(key)) keepSummary(*rows, key, summary);
  return summary;
}

std::optional<boost::json::value> RecordStore::keptSummary(std::string_view key) {
  platform::ListRows* rows = rowsFor(key);
  if (!rows || !summarizerFor(key) || !heldInRows(key)) return std::nullopt;
  return keptSummary(*rows, key);
}

void RecordStore::amendKeptSummary(std::string_view key, uint64_t stamp,
                                   const std::function<void(boost::json::value&)>& amend) {
  platform::ListRows* rows = rowsFor(key);
  if (!rows || !summarizerFor(key) || !heldInRows(key) || stampNow(key) != stamp) return;
  std::optional<boost::json::value> kept = keptSummary(*rows, key);
  if (!kept) return;
  amend(*kept);
  keepSummary(*rows, key, *kept);
}

std::optional<boost::json::array> RecordStore::readPage(std::string_view key, size_t offset, size_t limit) {
  if (unreadRows(key)) {
    const auto candidates = passphraseCandidates(services_.local);
    const auto rows = rowsFor(key)->readRowsPage(key, offset, limit, candidates);
    size_t bytes = 0;
    for (const auto& row : rows) bytes += row.value.size();
    // One pool for the page: parsed each into a pool of its own, the elements were copied
    // into the page's, a piece at a time.
    boost::json::array page(recordPool(bytes));
    page.reserve(rows.size());
    std::string element;
    bool readable = true;
    for (const auto& row : rows) {
      if (!row.opened && !cipher_.decrypt(row.value, candidates, element)) {
        readable = false;
        break;
      }
      boost::system::error_code ec;
      boost::json::value value = parseRecord(row.opened ? row.value : element, ec, page.storage());
      if (ec) {
        readable = false;
        break;
      }
      page.push_back(std::move(value));
    }
    if (readable) return page;
    // An element that cannot be read makes the list unreadable, as a whole read finds it.
  }
  const auto parsed = readJson(key);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  const auto& list = parsed->get_array();
  boost::json::array page;
  for (size_t i = offset; i < list.size() && i - offset < limit; ++i) page.push_back(list[i]);
  return page;
}

bool RecordStore::forEachPage(std::string_view key, size_t pageSize,
                              const std::function<void(std::span<const boost::json::value>)>& each) {
  pageSize = std::max<size_t>(pageSize, 1);
  if (unreadRows(key)) {
    for (size_t offset = 0;; offset += pageSize) {
      const auto page = readPage(key, offset, pageSize);
      if (!page) return false;
      if (!page->empty()) each(std::span<const boost::json::value>(page->data(), page->size()));
      if (page->size() < pageSize) return true;
    }
  }
  const auto parsed = readJson(key);
  if (!parsed) return !hasStored(key);
  if (!parsed->is_array()) return false;
  const auto& list = parsed->get_array();
  for (size_t offset = 0; offset < list.size(); offset += pageSize) {
    each(std::span<const boost::json::value>(list.data() + offset, std::min(pageSize, list.size() - offset)));
  }
  return true;
}

std::optional<uint64_t> RecordStore::changeStamp(std::string_view key) {
  if (pendingFor(key)) return std::nullopt;
  return services_.local.changeStamp(key);
}

std::optional<uint64_t> RecordStore::stampNow(std::string_view key) {
  try {
    return services_.local.changeStamp(key);
  } catch (const platform::StorageReadError&) {
    return std::nullopt;
  }
}

void RecordStore::noteFrontAddition(std::string_view key, std::optional<uint64_t> before, size_t count) {
  const std::optional<uint64_t> after = stampNow(key);
  if (!before || !after || *after == *before) {
    frontAdditions_.erase(std::string(key));
    return;
  }
  auto& chain = frontAdditions_[std::string(key)];
  if (!chain.empty() && chain.back().to != *before) chain.clear();  // changed otherwise between
  if (chain.size() == kFrontAdditionsKept) chain.erase(chain.begin());
  chain.push_back({*before, *after, count});
}

std::optional<size_t> RecordStore::frontAdditionsSince(std::string_view key, uint64_t stamp) {
  if (pendingFor(key)) return std::nullopt;
  const std::optional<uint64_t> now = stampNow(key);
  if (!now) return std::nullopt;
  if (*now == stamp) return 0;
  const auto found = frontAdditions_.find(std::string(key));
  if (found == frontAdditions_.end()) return std::nullopt;
  const auto& chain = found->second;
  auto step = std::find_if(chain.begin(), chain.end(), [&](const FrontAddition& a) { return a.from == stamp; });
  size_t count = 0;
  for (; step != chain.end(); ++step) {
    count += step->count;
    if (step->to == *now) return count;
  }
  return std::nullopt;
}

std::shared_ptr<const void> RecordStore::keptFor(std::string_view key, std::string_view what,
                                                 const std::function<std::shared_ptr<const void>()>& make) {
  const auto stamp = changeStamp(key);
  if (!stamp) return make();
  Kept& kept = kept_[std::string(what) + '\n' + std::string(key)];
  if (!kept.value || kept.stamp != *stamp) {
    kept.value.reset();  // the old one goes before the new one is made
    kept.value = make();
    // Reading may have moved a list of the one-value layout into rows: the same list, a new stamp.
    kept.stamp = changeStamp(key).value_or(*stamp);
  }
  return kept.value;
}

size_t RecordStore::countElements(std::string_view key) {
  if (const Pending* pending = pendingFor(key); pending && pending->frontOnly) {
    return pending->parsed->as_array().size() + rowsFor(key)->countRows(key);
  }
  if (unreadRows(key)) return rowsFor(key)->countRows(key);
  const auto parsed = readJson(key);
  return parsed && parsed->is_array() ? parsed->get_array().size() : 0;
}

std::optional<RecordStore::Decrypted> RecordStore::loadRows(
    platform::ListRows& rows, std::string_view key, const std::vector<std::string>& candidates,
    std::string signature, std::optional<uint64_t> stamp) {
  const std::vector<platform::ListRows::Row> found = rows.readOpenedRows(key, candidates);
  if (found.empty()) return std::nullopt;
  std::string text = takeTextBuffer();
  text.push_back('[');
  std::vector<RowRef> refs;
  refs.reserve(found.size());
  std::string element;
  for (const auto& row : found) {
    // Like a whole value that cannot be decrypted, the list reads as unreadable.
    if (row.opened) {
      element = row.value;
    } else if (!cipher_.decrypt(row.value, candidates, element)) {
      services_.log.write(LogLevel::Warn, "[storage] a row of " + std::string(key) +
                                              " could not be decrypted; the list is unreadable");
      return std::nullopt;
    }
    if (text.size() > 1) text.push_back(',');
    text.append(element);
    refs.push_back({row.id, textHash(element)});
  }
  text.push_back(']');
  Decrypted value{std::make_shared<std::string>(std::move(text)), nullptr};
  remember(key, std::move(signature), value, stamp, std::move(refs));
  return value;
}

SetResult RecordStore::storeAsRows(platform::ListRows& rows, std::string_view key,
                                   const SharedText& listText,
                                   const std::shared_ptr<const boost::json::value>& parsed,
                                   std::string_view passphrase,
                                   std::optional<size_t> prepended, std::vector<RowRef>& refs,
                                   bool& asRows) {
  // The rows last read or written here, when they are still what is stored.
  const std::vector<RowRef>* old = nullptr;
  if (const auto hit = cache_.find(std::string(key)); hit != cache_.end() && hit->second.asRows) {
    if (const auto stamp = services_.local.changeStamp(key); stamp && stamp == hit->second.stamp) {
      old = &hit->second.rows;
    }
  }
  std::vector<int64_t> removed;
  std::vector<std::string_view> added;
  std::optional<int64_t> before;  // where the added rows go; nothing = at the end
  refs.clear();
  asRows = true;
  std::vector<std::string> addedTexts;  // written out from the parse when there is no text
  std::string written;
  if (old && prepended && !listText) {
    const auto& array = parsed->as_array();
    for (size_t i = 0; i < *prepended; ++i) {
      addedTexts.emplace_back();
      platform::appendJsonText(addedTexts.back(), array[i]);
    }
    added.assign(addedTexts.begin(), addedTexts.end());
  } else if (old && prepended) {
    added = arrayElements(*listText, *prepended);
  }
  if (!listText && !(old && prepended)) platform::appendJsonText(written, *parsed);
  const std::string_view text = listText ? std::string_view(*listText) : std::string_view(written);
  if (old && prepended) {
    for (const auto element : added) refs.push_back({0, textHash(element)});
    refs.insert(refs.end(), old->begin(), old->end());
    if (!old->empty()) before = old->front().id;
  } else if (!isListText(text)) {
    asRows = false;
    cipher_.encrypt(passphrase, text, stored_);
  } else {
    const std::vector<std::string_view> elements = arrayElements(text);
    std::vector<uint64_t> hashes;
    hashes.reserve(elements.size());
    for (const auto element : elements) hashes.push_back(textHash(element));
    // Only the rows between the unchanged head and tail of the list are written.
    size_t head = 0, tail = 0;
    if (old) {
      const size_t most = std::min(old->size(), elements.size());
      while (head < most && (*old)[head].hash == hashes[head]) ++head;
      while (tail < most - head &&
             (*old)[old->size() - 1 - tail].hash == hashes[elements.size() - 1 - tail]) {
        ++tail;
      }
      for (size_t i = head; i < old->size() - tail; ++i) removed.push_back((*old)[i].id);
      if (tail > 0) before = (*old)[old->size() - tail].id;
    }
    added.assign(elements.begin() + static_cast<std::ptrdiff_t>(head),
                 elements.end() - static_cast<std::ptrdiff_t>(tail));
    if (old) {
      refs.assign(old->begin(), old->begin() + static_cast<std::ptrdiff_t>(head));
      for (size_t i = head; i < elements.size() - tail; ++i) refs.push_back({0, hashes[i]});
      refs.insert(refs.end(), old->end() - static_cast<std::ptrdiff_t>(tail), old->end());
    } else {
      for (const uint64_t hash : hashes) refs.push_back({0, hash});
    }
  }

  std::vector<std::string> values;
  values.reserve(added.size());
  for (const auto element : added) {
    values.emplace_back();
    cipher_.encrypt(passphrase, element, values.back());
  }
  // One transaction of its own unless the batch's is open: the rows change together.
  const bool own = services_.local.beginTransaction();
  const auto result = [&]() -> SetResult {
    if (!asRows) {
      if (SetResult cleared = rows.clearRows(key); !cleared.ok()) return cleared;
      return services_.local.setItem(key, stored_);
    }
    if (!old) {
      if (SetResult gone = services_.local.removeItem(key); !gone.ok()) return gone;
      if (SetResult cleared = rows.clearRows(key); !cleared.ok()) return cleared;
    } else if (!removed.empty()) {
      if (SetResult gone = rows.removeRows(key, removed); !gone.ok()) return gone;
    }
    if (values.empty()) return {};
    std::vector<int64_t> ids;
    if (SetResult inserted = rows.insertRows(key, before, values, ids); !inserted.ok()) {
      return inserted;
    }
    // The new rows' ids, in the places the refs left for them.
    size_t next = 0;
    for (auto& ref : refs) {
      if (ref.id == 0 && next < ids.size()) ref.id = ids[next++];
    }
    return {};
  }();
  if (own) {
    if (!result.ok()) {
      (void)services_.local.endTransaction(false);
      return result;
    }
    return services_.local.endTransaction(true);
  }
  return result;
}

bool RecordStore::hasStored(std::string_view key) {
  if (const Pending* pending = pendingFor(key)) return !pending->removal;
  if (const auto value = services_.local.getItem(key); value && !value->empty()) return true;
  platform::ListRows* rows = rowsFor(key);
  return rows && !rows->readRows(key).empty();
}

std::optional<std::string> RecordStore::readRecord(std::string_view key) {
  auto value = load(key);
  if (!value) return std::nullopt;
  return *textOf(key, *value);
}

std::shared_ptr<const std::string> RecordStore::readShared(std::string_view key) {
  auto value = load(key);
  return value ? textOf(key, *value) : nullptr;
}

RecordStore::SharedText RecordStore::textOf(std::string_view key, Decrypted& value) {
  if (value.text) return value.text;
  std::string text = takeTextBuffer();
  platform::appendJsonText(text, *value.parsed);
  value.text = std::make_shared<std::string>(std::move(text));
  // Kept beside the parse it was written from, for the next reader.
  if (Pending* pending = pendingFor(key)) {
    if (pending->parsed == value.parsed) pending->text = value.text;
  } else if (const auto hit = cache_.find(std::string(key));
             hit != cache_.end() && hit->second.value.parsed == value.parsed) {
    hit->second.value.text = value.text;
  }
  return value.text;
}

bool RecordStore::parseAndKeep(std::string_view key, Decrypted& value) {
  if (value.parsed) return true;
  if (!value.text) return false;
  boost::system::error_code ec;
  // Not const itself, so that takeJson may hand it over when no one else holds it.
  std::shared_ptr<const boost::json::value> parsed =
      std::make_shared<boost::json::value>(parseRecord(*value.text, ec));
  if (ec) return false;
  // Keep the parse for the next read of the same stored text.
  if (Pending* pending = pendingFor(key)) {
    pending->parsed = parsed;
  } else if (const auto hit = cache_.find(std::string(key));
             hit != cache_.end() && hit->second.value.text == value.text) {
    hit->second.value.parsed = parsed;
  }
  value.parsed = std::move(parsed);
  return true;
}

std::optional<RecordStore::JsonRecord> RecordStore::readJsonRecord(std::string_view key) {
  auto value = load(key);
  if (!value || !parseAndKeep(key, *value)) return std::nullopt;
  return JsonRecord{textOf(key, *value), value->parsed};
}

std::shared_ptr<const boost::json::value> RecordStore::readJson(std::string_view key) {
  auto value = load(key);
  if (!value || !parseAndKeep(key, *value)) return nullptr;
  return value->parsed;
}

std::optional<boost::json::value> RecordStore::takeJson(std::string_view key) {
  auto parsed = readJson(key);
  if (!parsed) return std::nullopt;
  return handOver(key, std::move(parsed));
}

boost::json::value RecordStore::handOver(std::string_view key,
                                         std::shared_ptr<const boost::json::value> parsed) {
  // Let go of the store's own references; the text stays, so a later read parses again.
  if (Pending* pending = pendingFor(key); pending && pending->parsed == parsed) {
    Decrypted value{pending->text, pending->parsed};
    pending->text = textOf(key, value);  // written out now, or the pending change is lost
    pending->parsed.reset();
  }
  if (const auto hit = cache_.find(std::string(key));
      hit != cache_.end() && hit->second.value.parsed == parsed) {
    hit->second.value.parsed.reset();
  }
  if (parsed.use_count() > 1) return boost::json::value(*parsed);
  // The only holder: every parse here is made non-const (readJson, writeJson, load).
  return std::move(const_cast<boost::json::value&>(*parsed));
}

bool RecordStore::prependJson(std::string_view key, std::vector<boost::json::value> items) {
  // A list kept as rows that is not at hand is not read for an addition (at 100,000 sales
  // that read is most of a start): the items go in front of its rows as they stand.
  if (Pending* pending = pendingFor(key); pending && pending->frontOnly) {
    boost::json::array front(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    const auto& earlier = pending->parsed->as_array();
    front.insert(front.end(), earlier.begin(), earlier.end());
    pending->prepended = front.size();
    pending->parsed = std::make_shared<boost::json::value>(std::move(front));
    return true;
  }
  if (unreadRows(key)) {
    boost::json::array front(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    if (batchDepth_ == 0) return writeFront(key, front);
    const size_t count = front.size();
    pending_.push_back({std::string(key), nullptr, std::make_shared<boost::json::value>(std::move(front)),
                        count, false, /*frontOnly=*/true});
    return true;
  }
  auto value = load(key);
  // Text is extended in place only when it is known to parse (its parse is at hand, kept in
  // step by every change, so only the first addition after a start parses): a damaged list
  // extended as text would stay damaged and swallow every record added to it. A damaged or
  // non-list value is what a read gives as nothing: the list starts afresh, as a read,
  // change and write would.
  if (value && (!parseAndKeep(key, *value) || !value->parsed->is_array())) {
    services_.log.write(LogLevel::Warn, "[storage] " + std::string(key) +
                                            " held no readable list; it starts afresh");
    value.reset();
  }
  // The change is only additions in front when the list it extends is the one stored (or
  // itself such a change still pending).
  std::optional<size_t> prepended;
  if (value) {
    if (const Pending* pending = pendingFor(key)) {
      if (pending->prepended) prepended = *pending->prepended + items.size();
    } else {
      prepended = items.size();
    }
  }
  // A list kept as rows stores only the new elements: its whole text is written out when a
  // reader asks for it, not for every sale.
  SharedText text;
  if (!rowsFor(key)) {
    std::string_view list = value ? std::string_view(*textOf(key, *value)) : std::string_view();
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (!list.empty() && blank(list.front())) list.remove_prefix(1);
    while (!list.empty() && blank(list.back())) list.remove_suffix(1);
    const bool isList = list.size() >= 2 && list.front() == '[' && list.back() == ']';
    std::string_view inner = isList ? list.substr(1, list.size() - 2) : std::string_view();
    while (!inner.empty() && blank(inner.front())) inner.remove_prefix(1);

    std::string extended = takeTextBuffer();
    extended.reserve(list.size() + 64 * items.size() + 2);
    extended.push_back('[');
    for (const auto& item : items) {
      platform::appendJsonText(extended, item);
      extended.push_back(',');
    }
    if (inner.empty()) {
      if (!items.empty()) extended.pop_back();
    } else {
      extended.append(inner);
    }
    extended.push_back(']');
    text = std::make_shared<std::string>(std::move(extended));
  }

  // Keep the parse in step (changed in place unless a reader shares it).
  std::shared_ptr<const boost::json::value> parsed;
  if (value) {
    boost::json::value updated = handOver(key, std::move(value->parsed));
    auto& array = updated.get_array();
    array.insert(array.begin(), std::make_move_iterator(items.begin()),
                 std::make_move_iterator(items.end()));
    parsed = std::make_shared<boost::json::value>(std::move(updated));
  } else if (!text) {
    parsed = std::make_shared<boost::json::value>(
        boost::json::array(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())));
  }
  value.reset();  // lets the old text's memory serve the next write
  return write(key, std::move(text), std::move(parsed), prepended);
}

bool RecordStore::writeRecord(std::string_view key, std::string recordText) {
  return write(key, std::make_shared<std::string>(std::move(recordText)), nullptr);
}

bool RecordStore::writeJson(std::string_view key, boost::json::value value) {
  // The text this key had is the best guess for the new one's length.
  size_t sizeHint = 0;
  if (const Pending* pending = pendingFor(key); pending && pending->text) {
    sizeHint = pending->text->size();
  } else if (const auto hit = cache_.find(std::string(key)); hit != cache_.end()) {
    sizeHint = hit->second.value.text ? hit->second.value.text->size() : 0;
  }
  std::string text = takeTextBuffer();
  text.reserve(sizeHint + sizeHint / 16);
  platform::appendJsonText(text, value);
  return write(key, std::make_shared<std::string>(std::move(text)),
               std::make_shared<boost::json::value>(std::move(value)));
}

bool RecordStore::write(std::string_view key, SharedText recordText,
                        std::shared_ptr<const boost::json::value> parsed,
                        std::optional<size_t> prepended) {
  if (batchDepth_ > 0) {
    if (Pending* pending = pendingFor(key)) {
      pending->text = std::move(recordText);
      pending->parsed = std::move(parsed);
      pending->prepended = prepended;
      pending->removal = false;
      pending->frontOnly = false;
    } else {
      pending_.push_back({std::string(key), std::move(recordText), std::move(parsed), prepended});
    }
    return true;
  }
  return writeNow(key, std::move(recordText), std::move(parsed), prepended);
}

bool RecordStore::writeNow(std::string_view key, SharedText recordText,
                           std::shared_ptr<const boost::json::value> parsed,
                           std::optional<size_t> prepended) {
  if (!encryptAndStore(key, std::move(recordText), profileFor(key), std::move(parsed), false,
                       prepended)) {
    return false;
  }
  services_.notifier.recordChanged();
  return true;
}

bool RecordStore::storeEncrypted(std::string_view key, std::string_view recordText) {
  return encryptAndStore(key, std::make_shared<std::string>(recordText),
                         AccessProfile::Reclaiming, nullptr, false);
}

bool RecordStore::encryptAndStore(std::string_view key, SharedText recordText,
                                  AccessProfile profile,
                                  std::shared_ptr<const boost::json::value> parsed, bool quiet,
                                  std::optional<size_t> prepended) {
  const auto candidates = passphraseCandidates(services_.local);
  platform::ListRows* rows = rowsFor(key);
  std::vector<RowRef> refs;
  bool asRows = false;
  // Elements put in front carry the list's summary forward (read before the write drops it).
  std::optional<boost::json::value> summary;
  if (rows && prepended && summarizerFor(key)) summary = keptSummary(*rows, key);
  const std::optional<uint64_t> before = prepended ? stampNow(key) : std::nullopt;
  if (!rows) {
    if (!recordText) {  // written out from its parse
      std::string text = takeTextBuffer();
      platform::appendJsonText(text, *parsed);
      recordText = std::make_shared<std::string>(std::move(text));
    }
    cipher_.encrypt(candidates.front(), *recordText, stored_);
  }
  const auto attempt = [&] {
    return rows ? storeAsRows(*rows, key, recordText, parsed, candidates.front(), prepended, refs, asRows)
                : services_.local.setItem(key, stored_);
  };
  const platform::SetResult result = attempt();
  const bool stored = result.ok() || afterFailedStore(key, profile, quiet, result, attempt);
  if (stored && asRows && summary) {
    boost::json::array front;
    if (parsed && parsed->is_array()) {
      const auto& list = parsed->get_array();
      front = boost::json::array(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(*prepended, list.size())));
    } else if (recordText) {
      for (const auto element : arrayElements(*recordText, *prepended)) {
        boost::system::error_code ec;
        front.push_back(parseRecord(element, ec));
      }
    }
    carrySummary(*rows, key, std::move(summary), front);
  }
  if (stored && prepended) {
    noteFrontAddition(key, before, *prepended);
  } else {
    frontAdditions_.erase(std::string(key));
  }
  if (stored && cacheEnabled_) {
    // The value is stored: a stamp the storage cannot answer now only costs a compare later.
    std::optional<uint64_t> stamp;
    try {
      stamp = services_.local.changeStamp(key);
    } catch (const platform::StorageReadError&) {
    }
    remember(key, joinCandidates(candidates), {std::move(recordText), std::move(parsed)}, stamp,
             asRows ? std::optional(std::move(refs)) : std::nullopt);
  } else if (!stored) {
    cache_.erase(std::string(key));  // rows it knew of may have changed
  }
  return stored;
}

bool RecordStore::afterFailedStore(std::string_view key, AccessProfile profile, bool quiet,
                                   const SetResult& result,
                                   const std::function<SetResult()>& attempt) {
  if (quiet) return false;
  const bool full = result.status == SetStatus::QuotaExceeded;
  switch (profile) {
    case AccessProfile::Reclaiming:
      if (full) return recoverSpace(key, attempt);
      services_.log.write(LogLevel::Error, "[storage] setItem failed: " + result.error);
      return false;
    case AccessProfile::Dropping:
      services_.log.write(LogLevel::Error,
                          full ? "[accounting-storage] localStorage quota exceeded writing " +
                                     std::string(key)
                               : "[accounting-storage] setItem failed: " + result.error);
      return false;
    case AccessProfile::Strict:
      throw StorageWriteError(result.status, result.error);
  }
  return false;
}

bool RecordStore::recoverSpace(std::string_view key,
                               const std::function<platform::SetResult()>& attempt) {
  std::vector<std::string> snapshots;
  for (auto& k : services_.local.keys()) {
    if (isInternalSnapshotKey(k)) snapshots.push_back(std::move(k));
  }
  std::sort(snapshots.begin(), snapshots.end());  // oldest first while times have 13 digits
  for (const auto& snapshot : snapshots) {
    (void)services_.local.removeItem(snapshot);
    cache_.erase(snapshot);
    const platform::SetResult retry = attempt();
    if (retry.ok()) return true;
    if (retry.status != SetStatus::QuotaExceeded) {
      services_.log.write(LogLevel::Error, "[storage] setItem retry failed: " + retry.error);
      return false;
    }
  }
  services_.log.write(LogLevel::Error,
                      "[storage] Quota exceeded and could not be reclaimed for key: " +
                          std::string(key));
  return false;
}

void RecordStore::removeRecord(std::string_view key) {
  if (batchDepth_ > 0) {
    if (Pending* pending = pendingFor(key)) {
      pending->text.reset();
      pending->parsed.reset();
      pending->prepended.reset();
      pending->removal = true;
      pending->frontOnly = false;
    } else {
      pending_.push_back({std::string(key), nullptr, nullptr, std::nullopt, true});
    }
    return;
  }
  (void)services_.local.removeItem(key);
  cache_.erase(std::string(key));
  frontAdditions_.erase(std::string(key));
  services_.notifier.recordChanged();
}

std::string RecordStore::encryptValue(std::string_view recordText) {
  std::string out;
  cipher_.encrypt(storage::currentPassphrase(services_.local), recordText, out);
  return out;
}

std::optional<std::string> RecordStore::decryptValue(std::string_view storedText) {
  std::string out;
  if (!cipher_.decrypt(storedText, passphraseCandidates(services_.local), out)) {
    return std::nullopt;
  }
  return out;
}

std::string RecordStore::currentPassphrase() const {
  return storage::currentPassphrase(services_.local);
}

bool RecordStore::discardAbandonedBatch() {
  if (batchDepth_ == 0) return false;
  services_.log.write(LogLevel::Error,
                      "[storage] an operation was cut short; its unwritten changes were discarded");
  batchDepth_ = 0;
  batchAbandoned_ = false;
  pending_.clear();
  cache_.clear();
  frontAdditions_.clear();
  return true;
}

WriteBatch::WriteBatch(RecordStore& store) : store_(store) {
  if (store_.batchDepth_++ == 0) {
    store_.batchAbandoned_ = false;
    ++store_.batchSerial_;
  }
}

WriteBatch::~WriteBatch() {
  if (done_) return;
  store_.batchAbandoned_ = true;
  if (--store_.batchDepth_ == 0) store_.pending_.clear();
}

BatchResult WriteBatch::commit() {
  done_ = true;
  if (--store_.batchDepth_ > 0) return {};  // the outermost batch writes
  auto pending = std::move(store_.pending_);
  store_.pending_.clear();
  if (store_.batchAbandoned_) return {false, {}};
  return store_.writeAllOrNothing(pending);
}

BatchResult WriteBatch::commitAllOrNothing() { return commit(); }

BatchResult RecordStore::writeAllOrNothing(std::vector<Pending>& pending) {
  // A storage that can group writes holds them until the commit, so even a crash between two
  // keys keeps all of them or none. Otherwise each key is written at once, and what it held
  // before is kept to put back if a later key cannot be written; the last key needs none
  // (nothing follows it), so the big list an operation writes goes last.
  const bool grouped = pending.size() > 1 && services_.local.beginTransaction();
  struct Undo {
    std::string key;
    std::optional<std::string> stored;
  };
  std::vector<Undo> undo;
  const auto storedNow = [&](const std::string& key) -> std::optional<std::string> {
    if (const auto hit = cache_.find(key);
        hit != cache_.end() && hit->second.checkedInBatch == batchSerial_) {
      return hit->second.stored;  // compared with storage in this operation already
    }
    return services_.local.getItem(key);
  };
  size_t attempted = 0;  // keys whose write was tried
  const auto rollBack = [&] {
    frontAdditions_.clear();  // what was put in front is taken back
    if (grouped) {
      (void)services_.local.endTransaction(false);
      for (size_t i = 0; i < attempted; ++i) cache_.erase(pending[i].key);
      services_.notifier.recordChanged();
      return;
    }
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
      const platform::SetResult restored = it->stored
                                               ? services_.local.setItem(it->key, *it->stored)
                                               : services_.local.removeItem(it->key);
      if (!restored.ok()) {
        services_.log.write(LogLevel::Error, "[storage] could not undo the write of " + it->key +
                                                 ": " + restored.error);
      }
      cache_.erase(it->key);
    }
    if (!undo.empty()) services_.notifier.recordChanged();
  };
  try {
    for (size_t i = 0; i < pending.size(); ++i) {
      auto& p = pending[i];
      if (!grouped && i + 1 < pending.size()) undo.push_back({p.key, storedNow(p.key)});
      attempted = i + 1;
      bool written = true;
      if (p.frontOnly) {
        written = writeFront(p.key, p.parsed->as_array());
      } else if (!p.removal) {
        written = writeNow(p.key, std::move(p.text), std::move(p.parsed), p.prepended);
      } else {
        // A removal that did not happen (a billed booking left standing) fails the batch too.
        const platform::SetResult removed = services_.local.removeItem(p.key);
        cache_.erase(p.key);
        frontAdditions_.erase(p.key);
        written = removed.ok();
        if (written) {
          services_.notifier.recordChanged();
        } else {
          services_.log.write(LogLevel::Error, "[storage] removeItem failed: " + removed.error);
        }
      }
      if (!written) {
        if (!undo.empty() && undo.back().key == p.key) undo.pop_back();  // left as it was
        rollBack();
        return {false, p.key};
      }
    }
  } catch (...) {
    rollBack();
    throw;
  }
  if (grouped) {
    if (const platform::SetResult committed = services_.local.endTransaction(true); !committed.ok()) {
      services_.log.write(LogLevel::Error, "[storage] the writes of " + pending.front().key +
                                               " and the others with it were not stored: " +
                                               committed.error);
      for (const auto& p : pending) cache_.erase(p.key);
      frontAdditions_.clear();
      services_.notifier.recordChanged();
      return {false, pending.back().key};
    }
  }
  return {};
}

}  // namespace qv::storage
