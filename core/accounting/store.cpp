/*
 * Turns typed accounting calls into JSON reads and writes on a record store. Groups and ledgers
 * are converted to records, changed in memory and saved as a complete list, and deleting one first
 * consults the kind that can depend on it: ledgers for a group, vouchers for a ledger. Adding,
 * patching and deleting vouchers works on the raw JSON instead, through rewriteVouchers or the
 * list handed out by vouchersForChange. Voucher numbers draw on per-type serials kept in the
 * settings, so adding a voucher writes two keys: the list, then the settings.
 */
#include "core/accounting/store.h"

#include <algorithm>
#include <cstdio>

#include "core/platform/calendar.h"
#include "core/platform/uuid.h"
#include "core/storage/record_store.h"

namespace qv::accounting {
namespace json = boost::json;
namespace {

// A record with `patch` laid over it, member by member.
template <class Record>
Record merged(const Record& record, const json::object& patch,
              Record (*read)(const json::value&)) {
  // Going through JSON lets a patch name just the members it changes. The overlay is one level
  // deep, so a nested object in the patch replaces the stored one whole. `read` then rebuilds the
  // record by the same rules as stored data.
  json::object fields = toJson(record);
  for (const auto& [key, value] : patch) fields[key] = value;
  return read(fields);
}

// Blank or empty input gives an empty string, which replaceVouchersBySource takes as "no number
// given". For "  A-1 " the first kept index is 2 and the last is 4, so 4 - 2 + 1 = 3 characters
// remain.
std::string trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

bool findById(const json::array& list, std::string_view id) {
  return std::any_of(list.begin(), list.end(), [&](const json::value& record) {
    return record.is_object() && textOf(record.get_object(), "id") == id;
  });
}

// A type that findVoucherType does not know gets the prefix VCH: serial 7 on 5 March 2025 gives
// VCH-20250305-0007. Four digits is a minimum width, so serial 12345 is printed in full.
std::string voucherNumber(std::string_view type, const platform::LocalDateTime& today,
                          int64_t serial) {
  const auto* known = findVoucherType(type);
  const std::string_view prefix = known ? known->prefix : std::string_view("VCH");
  // Room for a four-digit year and the longest 64-bit serial: 10 characters of date and dashes, up
  // to 20 for the serial, and the terminator make 31.
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%04lld", today.year, today.month, today.day,
                static_cast<long long>(serial));
  return std::string(prefix) + stamp;
}

}  // namespace

// The returned pointer is never null: a missing value becomes one shared JSON null. Callers can
// therefore dereference it at once and need to test only the kind of value.
std::shared_ptr<const json::value> AccountingStore::read(std::string_view key) const {
  static const auto absent = std::make_shared<const json::value>();
  auto stored = records_.readJson(key);
  return stored ? stored : absent;
}

// The array is moved out of the taken value, so the caller owns it and must write it back. A
// missing value, or one that is not an array, starts as an empty list.
json::array AccountingStore::vouchersForChange() {
  auto stored = records_.takeJson(ACC_VOUCHERS_KEY);
  return stored && stored->is_array() ? std::move(stored->get_array()) : json::array();
}

bool AccountingStore::write(std::string_view key, json::value value) {
  return records_.writeJson(key, std::move(value));
}

std::string AccountingStore::nowIso() const {
  return platform::isoTimestamp(records_.services().clock.nowMillis());
}

std::string AccountingStore::newId() { return platform::randomUuid(records_.services().random); }

// Uses the clock's local time, so the date can differ from the date part of a UTC timestamp near
// midnight.
std::string AccountingStore::todayLocalDate() const {
  const auto& clock = records_.services().clock;
  return platform::isoDate(clock.toLocal(clock.nowMillis()));
}

// `fields` is changed in place, so the caller sees the new id and timestamp even when the write
// fails. An id, default flag or creation time supplied by the caller is overwritten.
template <class Record>
bool AccountingStore::appendNew(std::string_view key, Record& fields,
                                Record (*fromJson)(const json::value&)) {
  fields.id = newId();
  fields.is_default = false;
  fields.created_at = nowIso();
  auto list = listFromJson(*read(key), fromJson);
  list.push_back(fields);
  return write(key, toJsonArray(list));
}

// ---- groups ----

std::vector<Group> AccountingStore::getGroups() const {
  return listFromJson(*read(ACC_GROUPS_KEY), &groupFromJson);
}

bool AccountingStore::saveGroups(const std::vector<Group>& groups) {
  return write(ACC_GROUPS_KEY, toJsonArray(groups));
}

Group AccountingStore::addGroup(Group fields) {
  (void)appendNew(ACC_GROUPS_KEY, fields, &groupFromJson);
  return fields;
}

// `created` is optional and is assigned only after the write succeeded; on refusal it keeps its
// earlier value.
Result AccountingStore::createGroup(Group fields, Group* created) {
  if (!appendNew(ACC_GROUPS_KEY, fields, &groupFromJson)) return Result::refused(std::string(kNotStored));
  if (created) *created = std::move(fields);
  return Result::success();
}

Result AccountingStore::updateGroup(std::string_view id, const json::object& patch) {
  auto groups = getGroups();
  const auto group =
      std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.id == id; });
  if (group == groups.end()) return Result::refused("Group not found.");
  Group changed = merged(*group, patch, &groupFromJson);
  // The check runs only when the parent really changes, so renaming a group never triggers it. It
  // must come before the assignment below, since it judges the new parent against the list as it
  // still stands.
  if (changed.parent_id != group->parent_id &&
      wouldCreateCycle(changed.id, changed.parent_id, groups)) {
    return Result::refused("A group cannot be placed under itself or one of its sub-groups.");
  }
  *group = std::move(changed);
  if (!saveGroups(groups)) return Result::refused(std::string(kNotStored));
  return Result::success();
}

Result AccountingStore::deleteGroup(std::string_view id) {
  auto groups = getGroups();
  // The rules see the groups and the ledgers as they are before the removal. A refusal is passed
  // on with its own reason, and nothing is written.
  const Result allowed = checkGroupDeletion(id, groups, getLedgers());
  if (!allowed.ok) return allowed;
  std::erase_if(groups, [&](const Group& g) { return g.id == id; });
  if (!saveGroups(groups)) return Result::refused(std::string(kNotDeleted));
  return allowed;
}

// ---- ledgers ----

std::vector<Ledger> AccountingStore::getLedgers() const {
  return listFromJson(*read(ACC_LEDGERS_KEY), &ledgerFromJson);
}

bool AccountingStore::saveLedgers(const std::vector<Ledger>& ledgers) {
  return write(ACC_LEDGERS_KEY, toJsonArray(ledgers));
}

Ledger AccountingStore::addLedger(Ledger fields) {
  (void)appendNew(ACC_LEDGERS_KEY, fields, &ledgerFromJson);
  return fields;
}

Result AccountingStore::createLedger(Ledger fields, Ledger* created) {
  if (!appendNew(ACC_LEDGERS_KEY, fields, &ledgerFromJson)) return Result::refused(std::string(kNotStored));
  if (created) *created = std::move(fields);
  return Result::success();
}

void AccountingStore::updateLedger(std::string_view id, const json::object& patch) {
  (void)changeLedger(id, patch);
}

Result AccountingStore::changeLedger(std::string_view id, const json::object& patch) {
  auto ledgers = getLedgers();
  // Only the first ledger with this id is changed, and the save inside the loop ends the search.
  for (auto& ledger : ledgers) {
    if (ledger.id == id) {
      ledger = merged(ledger, patch, &ledgerFromJson);
      if (!saveLedgers(ledgers)) return Result::refused(std::string(kNotStored));
      return Result::success();
    }
  }
  return Result::refused("Ledger not found.");
}

Result AccountingStore::deleteLedger(std::string_view id) {
  auto ledgers = getLedgers();
  // Passing the vouchers means reading and converting the whole voucher list for each ledger
  // deletion.
  const Result allowed = checkLedgerDeletion(id, ledgers, getVouchers());
  if (!allowed.ok) return allowed;
  std::erase_if(ledgers, [&](const Ledger& l) { return l.id == id; });
  if (!saveLedgers(ledgers)) return Result::refused(std::string(kNotDeleted));
  return allowed;
}

// ---- vouchers ----

std::vector<Voucher> AccountingStore::getVouchers() const {
  return listFromJson(*read(ACC_VOUCHERS_KEY), &voucherFromJson);
}

// Compares ids on the raw JSON and converts only the match, which spares building a record for
// every voucher. The local pointer keeps the list alive during the loop.
std::optional<Voucher> AccountingStore::findVoucher(std::string_view id) const {
  const auto stored = read(ACC_VOUCHERS_KEY);
  if (!stored->is_array()) return std::nullopt;
  for (const auto& voucher : stored->get_array()) {
    if (voucher.is_object() && textOf(voucher.get_object(), "id") == id) return voucherFromJson(voucher);
  }
  return std::nullopt;
}

bool AccountingStore::saveVouchers(const std::vector<Voucher>& vouchers) {
  return write(ACC_VOUCHERS_KEY, toJsonArray(vouchers));
}

Voucher AccountingStore::addVoucher(Voucher fields) {
  // One voucher goes in and one comes back, so front() is valid. With no refs nothing is dropped,
  // and the call becomes a plain insertion at the front.
  return replaceVouchersBySource({}, {}, {std::move(fields)}).front();
}

std::vector<Voucher> AccountingStore::replaceVouchersBySource(std::string_view source,
                                                              const std::vector<std::string>& refs,
                                                              std::vector<Voucher> added) {
  // The settings are loaded once and their counters advanced in memory, so several vouchers of one
  // type in the same call get different serials: after a last serial of 7, two of them take 8 and
  // 9.
  AccountingSettings settings = getAccountingSettings();
  const auto& clock = records_.services().clock;
  const auto today = clock.toLocal(clock.nowMillis());
  const std::string createdAt = nowIso();
  for (auto& voucher : added) {
    // The type's serial advances even when the caller brings its own number.
    const int64_t serial = settings.last_serials.get(voucher.type) + 1;
    settings.last_serials.set(voucher.type, serial);
    const std::string wanted = trimmed(voucher.number);
    voucher.number = wanted.empty() ? voucherNumber(voucher.type, today, serial) : wanted;
    voucher.id = newId();
    voucher.created_at = createdAt;
  }
  // Stays empty when there are no refs, which tells rewriteVouchers that it need not read the
  // stored list. The lambda holds references to the arguments and must not outlive this call.
  std::function<bool(const json::object&)> drop;
  if (!refs.empty()) {
    drop = [&](const json::object& voucher) {
      return textOf(voucher, "source") == source &&
             std::find(refs.begin(), refs.end(), textOf(voucher, "source_ref")) != refs.end();
    };
  }
  (void)rewriteVouchers(added, drop);
  (void)storeSettings(settings);
  return added;
}

void AccountingStore::updateVoucher(std::string_view id, const json::object& patch) {
  // An unknown id returns before the list is taken, so nothing is written. `stored` lives only as
  // long as this if statement, which releases the shared value before vouchersForChange asks for
  // the list.
  if (const auto stored = read(ACC_VOUCHERS_KEY);
      !stored->is_array() || !findById(stored->get_array(), id)) {
    return;
  }
  json::array list = vouchersForChange();
  for (auto& voucher : list) {
    if (auto* fields = voucher.if_object(); fields && textOf(*fields, "id") == id) {
      // The patch goes straight onto the stored object without passing through a Voucher, so
      // members it does not name stay exactly as stored.
      for (const auto& [key, value] : patch) (*fields)[key] = value;
      break;
    }
  }
  (void)write(ACC_VOUCHERS_KEY, std::move(list));
}

void AccountingStore::deleteVoucher(std::string_view id) {
  const auto stored = read(ACC_VOUCHERS_KEY);
  if (!stored->is_array() || !findById(stored->get_array(), id)) return;
  (void)rewriteVouchers({}, [&](const json::object& voucher) {
    return textOf(voucher, "id") == id;
  });
}

// True also when nothing matches or no list is stored: there is nothing to remove, so no write is
// attempted. False means that the rewrite was not stored.
bool AccountingStore::deleteVouchersBySource(std::string_view source, std::string_view sourceRef) {
  const auto matches = [&](const json::object& voucher) {
    return textOf(voucher, "source") == source && textOf(voucher, "source_ref") == sourceRef;
  };
  const auto stored = read(ACC_VOUCHERS_KEY);
  if (!stored->is_array()) return true;
  const auto& list = stored->get_array();
  const bool any = std::any_of(list.begin(), list.end(), [&](const json::value& voucher) {
    return voucher.is_object() && matches(voucher.get_object());
  });
  return !any || rewriteVouchers({}, matches);
}

bool AccountingStore::rewriteVouchers(const std::vector<Voucher>& added,
                                      const std::function<bool(const json::object&)>& drop) {
  // Works on the stored list itself: converting, or even copying, every voucher would cost
  // more than the write for a book of many thousand vouchers.
  const bool dropsAny = drop && [&] {
    const auto stored = read(ACC_VOUCHERS_KEY);  // released before the list is handed over
    const json::array* earlier = stored->if_array();
    return earlier && std::any_of(earlier->begin(), earlier->end(), [&](const json::value& v) {
      return v.is_object() && drop(v.get_object());
    });
  }();
  if (!dropsAny) {
    // Only additions (a new sale's posting): the stored text is extended, not written out.
    std::vector<json::value> front;
    // Walks backwards because `front` is already in stored order: adding A then B yields B, A,
    // followed by the older vouchers.
    for (auto voucher = added.rbegin(); voucher != added.rend(); ++voucher) {
      front.push_back(toJson(*voucher));  // the last added goes to the very front
    }
    return records_.prependJson(ACC_VOUCHERS_KEY, std::move(front));
  }
  json::array list = vouchersForChange();
  // `drop` can be called without a test here, because dropsAny is true only when it is set and
  // selects something. Entries that are not objects are kept.
  const auto dropped = std::remove_if(list.begin(), list.end(), [&](const json::value& voucher) {
    return voucher.is_object() && drop(voucher.get_object());
  });
  list.erase(dropped, list.end());
  // Opens all the places at once with null fillers, so the older vouchers shift a single time
  // rather than once per added voucher. The loop below overwrites every filler.
  list.insert(list.begin(), added.size(), nullptr);
  for (size_t i = 0; i < added.size(); ++i) {
    list[i] = toJson(added[added.size() - 1 - i]);  // the last added goes to the very front
  }
  return write(ACC_VOUCHERS_KEY, std::move(list));
}

// ---- settings and numbering ----

AccountingSettings AccountingStore::getAccountingSettings() const {
  return settingsFromJson(*read(ACC_SETTINGS_KEY));
}

bool AccountingStore::storeSettings(const AccountingSettings& settings) {
  return write(ACC_SETTINGS_KEY, toJson(settings));
}

AccountingSettings AccountingStore::saveAccountingSettings(const json::object& patch) {
  json::object fields = toJson(getAccountingSettings());
  for (const auto& [key, value] : patch) fields[key] = value;
  // Reading the overlaid members back gives the caller the settings as a later load would
  // interpret them, not the raw patch.
  AccountingSettings settings = settingsFromJson(fields);
  (void)storeSettings(settings);
  return settings;
}

// The serial is counted per type and does not restart with the date: if the last number of one day
// ended in 0007, the next day's first ends in 0008.
std::string AccountingStore::generateVoucherNumber(std::string_view type) {
  AccountingSettings settings = getAccountingSettings();
  const int64_t serial = settings.last_serials.get(type) + 1;
  settings.last_serials.set(type, serial);
  (void)storeSettings(settings);
  const auto& clock = records_.services().clock;
  return voucherNumber(type, clock.toLocal(clock.nowMillis()), serial);
}

// Must build the number just as generateVoucherNumber does, or the preview would differ from what
// is issued. The answer holds only until another serial of the type is consumed or the local date
// changes.
std::string AccountingStore::peekNextVoucherNumber(std::string_view type) const {
  const auto& clock = records_.services().clock;
  return voucherNumber(type, clock.toLocal(clock.nowMillis()),
                       getAccountingSettings().last_serials.get(type) + 1);
}

// ---- chart ----

bool AccountingStore::seedDefaultsIfNeeded() {
  const std::string createdAt = nowIso();
  bool stored = true;
  if (getGroups().empty()) stored = saveGroups(defaultGroups(createdAt));

  auto ledgers = getLedgers();
  // The save stands before `stored` in the condition so that the ledgers are written even if
  // saving the groups failed; the result still reports that failure.
  if (ledgers.empty()) return saveLedgers(defaultLedgers(createdAt)) && stored;

  // Default groups missing among other groups are left alone; default ledgers are not.
  bool appended = false;
  for (auto& ledger : defaultLedgers(createdAt)) {
    // Presence is judged by id alone, so a default ledger that was renamed or otherwise edited
    // counts as present and keeps its changes.
    const bool present = std::any_of(ledgers.begin(), ledgers.end(),
                                      [&](const Ledger& l) { return l.id == ledger.id; });
    if (!present) {
      ledgers.push_back(std::move(ledger));
      appended = true;
    }
  }
  // Nothing is written when no default was missing, so repeated calls on a complete chart cause no
  // ledger write.
  if (appended) stored = saveLedgers(ledgers) && stored;
  return stored;
}

bool AccountingStore::resetChartOfAccounts() {
  const std::string createdAt = nowIso();
  // Both outcomes are held in variables so that a failed write of the groups does not skip the
  // ledgers; joining the two calls with && would.
  const bool groupsStored = saveGroups(defaultGroups(createdAt));
  const bool ledgersStored = saveLedgers(defaultLedgers(createdAt));
  return groupsStored && ledgersStored;
}

}  // namespace qv::accounting
