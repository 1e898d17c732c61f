/*
 * Keeps texts by key and lists of rows in memory, sized in UTF-16 units, with an optional quota
 * and failures injected on request. Sets, row insertions and restores first ask refused, then
 * store, take a stamp from one growing counter and adjust the running total used_. changeStamp
 * reports these stamps, and listSummary uses them to tell whether a summary still fits its list. A
 * transaction copies the items at its start but journals row changes one by one; a rollback puts
 * the copy back and undoes the journal.
 */
#include "core/platform/memory_storage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qv::platform {
namespace {

// One unit per lead byte; a four-byte sequence's lead counts a surrogate pair.
size_t unitsOfByte(unsigned char c) { return ((c & 0xC0) != 0x80) + (c >= 0xF0); }

}  // namespace

// Length in UTF-16 units: "é" (two bytes) counts 1, a four-byte emoji 2. Each byte's share depends
// on that byte alone, so a sequence split between two words still adds up.
size_t MemoryStorage::utf16Length(std::string_view utf8) {
  size_t units = 0, i = 0;
  for (; i + 8 <= utf8.size(); i += 8) {  // ASCII eight bytes at a time: stored texts are Base64
    uint64_t word;
    std::memcpy(&word, utf8.data() + i, 8);
    if ((word & 0x8080808080808080ull) == 0) {
      units += 8;
      continue;
    }
    for (size_t k = i; k < i + 8; ++k) units += unitsOfByte(static_cast<unsigned char>(utf8[k]));
  }
  for (; i < utf8.size(); ++i) units += unitsOfByte(static_cast<unsigned char>(utf8[i]));
  return units;
}

void MemoryStorage::checkRead() const {
  if (failReads_) throw StorageReadError("UnknownError: simulated read failure");
}

std::optional<std::string> MemoryStorage::getItem(std::string_view key) const {
  checkRead();
  const auto found = items_.find(key);
  if (found == items_.end()) return std::nullopt;
  return found->second.text;
}

// Called before anything is stored; `usedAfter` is the total the write would leave, and exactly
// the quota still passes. Every call counts, refused ones too. An injected failure comes first and
// is used up by firing, then the failing key, then the quota.
std::optional<SetResult> MemoryStorage::refused(std::string_view key, size_t usedAfter) {
  ++setCalls_;
  if (failAtCall_ == setCalls_) {
    failAtCall_ = 0;
    return injected_;
  }
  if (!failingKey_.empty() && key == failingKey_) {
    return SetResult{SetStatus::Failed, "UnknownError: simulated write failure of " + failingKey_};
  }
  if (quota_ && usedAfter > *quota_) {
    return SetResult{SetStatus::QuotaExceeded, "QuotaExceededError: Setting the value of '" +
                                                   std::string(key) + "' exceeded the quota."};
  }
  return std::nullopt;
}

SetResult MemoryStorage::setItem(std::string_view key, std::string_view value) {
  const auto found = items_.find(key);
  const size_t keyUnits = utf16Length(key);
  const size_t before = found == items_.end() ? 0 : keyUnits + found->second.units;
  const size_t valueUnits = utf16Length(value);
  // The old entry is taken out before the new one is added. With 100 used, a key of 3 units and a
  // value going from 10 units to 4, that is 100 - 13 + 3 + 4 = 94.
  const size_t after = used_ - before + keyUnits + valueUnits;
  // Nothing has changed yet, so a refused set leaves the old value, its stamp and used_ as they
  // were.
  if (auto refusal = refused(key, after)) return *refusal;
  if (found == items_.end()) {
    items_.emplace(std::string(key), Entry{std::string(value), valueUnits, ++lastStamp_});
  } else {
    found->second.text.assign(value);
    found->second.units = valueUnits;
    found->second.stamp = ++lastStamp_;
  }
  used_ = after;
  return {};
}

// Transactions don't nest: a second begin returns false and leaves the open one alone. Rows aren't
// copied here; journal records their changes from now on.
bool MemoryStorage::beginTransaction() {
  if (!(transactions_ || rowsOn_) || atBegin_) return false;
  atBegin_ = Saved{items_, used_, versions_, summaries_};
  rowsUndo_.clear();
  return true;
}

SetResult MemoryStorage::endTransaction(bool commit) {
  if (!atBegin_) return {SetStatus::Failed, "UnknownError: no transaction is open"};
  SetResult result;
  // An injected commit failure fires once and turns the commit into a rollback, so the caller gets
  // an error and the state from before the transaction.
  if (commit && failCommit_) {
    failCommit_ = false;
    commit = false;
    result = {SetStatus::Failed, "UnknownError: simulated commit failure"};
  }
  if (commit) {
    ++commits_;
  } else {
    items_ = std::move(atBegin_->items);
    used_ = atBegin_->used;
    versions_ = std::move(atBegin_->versions);
    summaries_ = std::move(atBegin_->summaries);
    // Newest first, because the positions in `taken` describe the list just before that change.
    // Within one entry they ascend, so each is right when its turn comes: with A and C taken from
    // A B C, A goes back at 0, then C at 2.
    for (auto undo = rowsUndo_.rbegin(); undo != rowsUndo_.rend(); ++undo) {
      auto& list = lists_[undo->list];
      std::erase_if(list.rows, [&](const StoredRow& row) {
        return std::find(undo->inserted.begin(), undo->inserted.end(), row.id) != undo->inserted.end();
      });
      for (auto& [at, row] : undo->taken) list.rows.insert(list.rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
      // The list gets its old stamp back, so a summary saved under it fits again. lastStamp_ is
      // not rolled back, so later changes still get new numbers.
      list.stamp = undo->stamp;
    }
  }
  atBegin_.reset();
  rowsUndo_.clear();
  return result;
}

// Removing a missing key is no error, and its rows are still cleared. The failure check stands
// first so that nothing is half removed.
SetResult MemoryStorage::removeItem(std::string_view key) {
  if (failRemovals_) return {SetStatus::Failed, "UnknownError: simulated remove failure"};
  const auto found = items_.find(key);
  if (found != items_.end()) {
    used_ -= utf16Length(key) + found->second.units;
    items_.erase(found);
  }
  // The list kept as rows under the key goes with it, and so do the versions it kept.
  std::erase_if(versions_, [&](const auto& version) { return version.second->owner == key; });
  return clearRows(key);
}

// Copies the rows of every list, not just the owner's; `owner` decides who may restore the version
// and whose removal drops it. The copies don't count towards used_.
SetResult MemoryStorage::pinVersion(std::string_view owner, int64_t& version) {
  auto kept = std::make_shared<Version>();
  kept->owner = owner;
  for (const auto& [name, list] : lists_) kept->lists.emplace(name, list.rows);
  version = ++lastVersion_;
  versions_.emplace(version, std::move(kept));
  return {};
}

// Puts a list back as the version had it, row ids included; a list the version didn't have becomes
// empty. For refused it is one write, however many rows it brings.
SetResult MemoryStorage::restoreRows(std::string_view list, int64_t version, std::string_view owner) {
  const auto kept = versions_.find(version);
  if (kept == versions_.end() || kept->second->owner != owner) {
    return {SetStatus::Failed, "UnknownError: no such version"};
  }
  const auto found = kept->second->lists.find(list);
  // A copy, so the version can be restored again.
  std::vector<StoredRow> rows = found == kept->second->lists.end() ? std::vector<StoredRow>() : found->second;
  size_t units = 0;
  std::vector<int64_t> inserted;
  for (const auto& row : rows) {
    units += row.units;
    inserted.push_back(row.id);
  }
  auto& current = lists_[std::string(list)];
  size_t currentUnits = 0;
  for (const auto& row : current.rows) currentUnits += row.units;
  if (auto refusal = refused(list, used_ - currentUnits + units)) return *refusal;
  std::vector<std::pair<size_t, StoredRow>> taken;
  // taken.size() numbers the rows 0, 1, 2 and so on, which are their old positions.
  for (auto& row : current.rows) taken.emplace_back(taken.size(), std::move(row));
  journal(list, std::move(inserted), std::move(taken));
  current.rows = std::move(rows);
  current.stamp = ++lastStamp_;
  used_ = used_ - currentUnits + units;
  return {};
}

bool MemoryStorage::readInto(std::string_view key, std::string& out) const {
  checkRead();
  const auto found = items_.find(key);
  if (found == items_.end()) return false;
  out.assign(found->second.text);
  return true;
}

// Gives 0 when neither an item nor a list exists under the key.
std::optional<uint64_t> MemoryStorage::changeStamp(std::string_view key) const {
  checkRead();
  // Stamps only grow, so the later of the two moves with every change of either.
  const auto found = items_.find(key);
  const auto list = lists_.find(key);
  return std::max(found == items_.end() ? 0 : found->second.stamp,  // every set stamps 1 or more
                  list == lists_.end() ? 0 : list->second.stamp);
}

// A summary counts only while its list has the stamp it was saved under: saved at 7, it is no
// longer returned once an insertion moves the list to 8.
std::optional<std::string> MemoryStorage::listSummary(std::string_view list) const {
  const auto found = summaries_.find(list);
  if (found == summaries_.end() || found->second.stamp != changeStamp(list).value_or(0)) return std::nullopt;
  return found->second.value;
}

SetResult MemoryStorage::setListSummary(std::string_view list, std::string_view value) {
  // Not a set: injected write failures and the counts of sets leave it out.
  summaries_.insert_or_assign(std::string(list), Summary{changeStamp(list).value_or(0), std::string(value)});
  return {};
}

std::vector<ListRows::Row> MemoryStorage::readRows(std::string_view list) const {
  checkRead();
  // Only reads of the whole list are counted; readRowsPage and countRows leave the counter alone.
  ++rowReads_[std::string(list)];
  std::vector<Row> out;
  if (const auto found = lists_.find(list); found != lists_.end()) {
    out.reserve(found->second.rows.size());
    for (const auto& row : found->second.rows) out.push_back({row.id, row.value});
  }
  return out;
}

std::vector<ListRows::Row> MemoryStorage::readRowsPage(std::string_view list, size_t offset, size_t limit,
                                                      const std::vector<std::string>&) const {
  checkRead();
  std::vector<Row> out;
  if (const auto found = lists_.find(list); found != lists_.end()) {
    const auto& rows = found->second.rows;
    // Comparing i - offset avoids overflow from offset + limit when the limit is huge. Of 5 rows,
    // offset 3 and limit 10 give the last two; an offset past the end gives none.
    for (size_t i = offset; i < rows.size() && i - offset < limit; ++i) out.push_back({rows[i].id, rows[i].value});
  }
  return out;
}

size_t MemoryStorage::countRows(std::string_view list) const {
  checkRead();
  const auto found = lists_.find(list);
  return found == lists_.end() ? 0 : found->second.rows.size();
}

// Without `before` the rows go to the end, with kFront to the start, otherwise ahead of the row
// with that id. Ids are drawn before the checks, so a refused insertion leaves a gap in the
// numbers.
SetResult MemoryStorage::insertRows(std::string_view list, std::optional<int64_t> before,
                                    const std::vector<std::string>& values,
                                    std::vector<int64_t>& ids) {
  std::vector<StoredRow> added;
  size_t units = 0;
  for (const auto& value : values) {
    added.push_back({++lastRowId_, value, utf16Length(value)});
    units += added.back().units;
  }
  if (auto refusal = refused(list, used_ + units)) return *refusal;
  auto& rows = lists_[std::string(list)];
  auto at = rows.rows.end();
  if (before == kFront) {
    at = rows.rows.begin();
  } else if (before) {
    at = std::find_if(rows.rows.begin(), rows.rows.end(),
                      [&](const StoredRow& row) { return row.id == *before; });
    if (at == rows.rows.end()) return {SetStatus::Failed, "UnknownError: no such row"};
  }
  // Replaced only once the insertion is certain; on an error the caller's ids stay as they were.
  ids.clear();
  for (const auto& row : added) ids.push_back(row.id);
  journal(list, ids, {});
  rows.rows.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  rows.stamp = ++lastStamp_;
  used_ += units;
  return {};
}

// Ids not in the list are ignored, and the remaining rows keep their order. Removals don't go
// through refused, so they aren't counted as writes.
SetResult MemoryStorage::removeRows(std::string_view list, const std::vector<int64_t>& ids) {
  if (failRemovals_) return {SetStatus::Failed, "UnknownError: simulated remove failure"};
  const auto found = lists_.find(list);
  if (found == lists_.end()) return {};
  std::vector<std::pair<size_t, StoredRow>> taken;
  std::vector<StoredRow> kept;
  auto& rows = found->second.rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (std::find(ids.begin(), ids.end(), rows[i].id) == ids.end()) {
      kept.push_back(std::move(rows[i]));
    } else {
      used_ -= rows[i].units;
      // i is the position before the removal, as the undo in endTransaction needs it.
      taken.emplace_back(i, std::move(rows[i]));
    }
  }
  journal(list, {}, std::move(taken));
  rows = std::move(kept);
  found->second.stamp = ++lastStamp_;
  return {};
}

SetResult MemoryStorage::clearRows(std::string_view list) {
  if (failRemovals_) return {SetStatus::Failed, "UnknownError: simulated remove failure"};
  const auto found = lists_.find(list);
  if (found == lists_.end()) return {};
  std::vector<std::pair<size_t, StoredRow>> taken;
  for (auto& row : found->second.rows) {
    used_ -= row.units;
    taken.emplace_back(taken.size(), std::move(row));
  }
  journal(list, {}, std::move(taken));
  found->second.rows.clear();
  found->second.stamp = ++lastStamp_;  // kept, so the stamp never goes back
  return {};
}

// Does nothing outside a transaction. Call it before the list takes its new stamp, since the stamp
// found here is the one a rollback restores.
void MemoryStorage::journal(std::string_view list, std::vector<int64_t> inserted,
                            std::vector<std::pair<size_t, StoredRow>> taken) {
  if (!atBegin_) return;
  const auto found = lists_.find(list);
  rowsUndo_.push_back({std::string(list), std::move(inserted), std::move(taken),
                       found == lists_.end() ? 0 : found->second.stamp});
}


// Keys of items only; a list held purely as rows doesn't appear.
std::vector<std::string> MemoryStorage::keys() const {
  checkRead();
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& entry : items_) out.push_back(entry.first);
  return out;
}

// Makes the n-th write from now fail, 1 being the next: after 4 calls failAtCall_ is 5, which
// refused reaches by counting before it compares. A later call replaces a pending one.
void MemoryStorage::failWrite(int n, SetStatus status, std::string error) {
  failAtCall_ = setCalls_ + n;
  injected_ = {status, std::move(error)};
}

// The counters for stamps and row ids run on, so whatever is stored afterwards gets new numbers.
void MemoryStorage::clear() {
  items_.clear();
  lists_.clear();
  used_ = 0;
}

}  // namespace qv::platform
