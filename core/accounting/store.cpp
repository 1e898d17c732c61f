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
  json::object fields = toJson(record);
  for (const auto& [key, value] : patch) fields[key] = value;
  return read(fields);
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string voucherNumber(std::string_view type, const platform::LocalDateTime& today,
                          int64_t serial) {
  const auto* known = findVoucherType(type);
  const std::string_view prefix = known ? known->prefix : std::string_view("VCH");
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%04lld", today.year, today.month, today.day,
                static_cast<long long>(serial));
  return std::string(prefix) + stamp;
}

}  // namespace

json::value AccountingStore::read(std::string_view key) const {
  const auto stored = records_.readJson(key);
  return stored ? *stored : json::value(nullptr);
}

bool AccountingStore::write(std::string_view key, json::value value) {
  return records_.writeJson(key, std::move(value));
}

std::string AccountingStore::nowIso() const {
  return platform::isoTimestamp(records_.services().clock.nowMillis());
}

std::string AccountingStore::newId() { return platform::randomUuid(records_.services().random); }

std::string AccountingStore::todayLocalDate() const {
  const auto& clock = records_.services().clock;
  return platform::isoDate(clock.toLocal(clock.nowMillis()));
}

template <class Record>
Record AccountingStore::appendNew(std::string_view key, Record fields,
                                  Record (*fromJson)(const json::value&)) {
  fields.id = newId();
  fields.is_default = false;
  fields.created_at = nowIso();
  auto list = listFromJson(read(key), fromJson);
  list.push_back(fields);
  (void)write(key, toJsonArray(list));
  return fields;
}

// ---- groups ----

std::vector<Group> AccountingStore::getGroups() const {
  return listFromJson(read(ACC_GROUPS_KEY), &groupFromJson);
}

bool AccountingStore::saveGroups(const std::vector<Group>& groups) {
  return write(ACC_GROUPS_KEY, toJsonArray(groups));
}

Group AccountingStore::addGroup(Group fields) {
  return appendNew(ACC_GROUPS_KEY, std::move(fields), &groupFromJson);
}

Result AccountingStore::updateGroup(std::string_view id, const json::object& patch) {
  auto groups = getGroups();
  const auto group =
      std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.id == id; });
  if (group == groups.end()) return Result::refused("Group not found.");
  Group changed = merged(*group, patch, &groupFromJson);
  if (changed.parent_id != group->parent_id &&
      wouldCreateCycle(changed.id, changed.parent_id, groups)) {
    return Result::refused("A group cannot be placed under itself or one of its sub-groups.");
  }
  *group = std::move(changed);
  (void)saveGroups(groups);
  return Result::success();
}

Result AccountingStore::deleteGroup(std::string_view id) {
  auto groups = getGroups();
  const Result allowed = checkGroupDeletion(id, groups, getLedgers());
  if (!allowed.ok) return allowed;
  std::erase_if(groups, [&](const Group& g) { return g.id == id; });
  (void)saveGroups(groups);
  return allowed;
}

// ---- ledgers ----

std::vector<Ledger> AccountingStore::getLedgers() const {
  return listFromJson(read(ACC_LEDGERS_KEY), &ledgerFromJson);
}

bool AccountingStore::saveLedgers(const std::vector<Ledger>& ledgers) {
  return write(ACC_LEDGERS_KEY, toJsonArray(ledgers));
}

Ledger AccountingStore::addLedger(Ledger fields) {
  return appendNew(ACC_LEDGERS_KEY, std::move(fields), &ledgerFromJson);
}

void AccountingStore::updateLedger(std::string_view id, const json::object& patch) {
  auto ledgers = getLedgers();
  for (auto& ledger : ledgers) {
    if (ledger.id == id) {
      ledger = merged(ledger, patch, &ledgerFromJson);
      (void)saveLedgers(ledgers);
      return;
    }
  }
}

Result AccountingStore::deleteLedger(std::string_view id) {
  auto ledgers = getLedgers();
  const Result allowed = checkLedgerDeletion(id, ledgers, getVouchers());
  if (!allowed.ok) return allowed;
  std::erase_if(ledgers, [&](const Ledger& l) { return l.id == id; });
  (void)saveLedgers(ledgers);
  return allowed;
}

// ---- vouchers ----

std::vector<Voucher> AccountingStore::getVouchers() const {
  return listFromJson(read(ACC_VOUCHERS_KEY), &voucherFromJson);
}

bool AccountingStore::saveVouchers(const std::vector<Voucher>& vouchers) {
  return write(ACC_VOUCHERS_KEY, toJsonArray(vouchers));
}

Voucher AccountingStore::addVoucher(Voucher fields) {
  // The type's serial advances even when the caller brings its own number.
  const std::string generated = generateVoucherNumber(fields.type);
  const std::string wanted = trimmed(fields.number);
  fields.number = wanted.empty() ? generated : wanted;
  fields.id = newId();
  fields.created_at = nowIso();
  auto vouchers = getVouchers();
  vouchers.insert(vouchers.begin(), fields);
  (void)saveVouchers(vouchers);
  return fields;
}

void AccountingStore::updateVoucher(std::string_view id, const json::object& patch) {
  auto vouchers = getVouchers();
  for (auto& voucher : vouchers) {
    if (voucher.id == id) {
      voucher = merged(voucher, patch, &voucherFromJson);
      (void)saveVouchers(vouchers);
      return;
    }
  }
}

void AccountingStore::deleteVoucher(std::string_view id) {
  auto vouchers = getVouchers();
  if (std::erase_if(vouchers, [&](const Voucher& v) { return v.id == id; }) > 0) {
    (void)saveVouchers(vouchers);
  }
}

bool AccountingStore::deleteVouchersBySource(std::string_view source, std::string_view sourceRef) {
  auto vouchers = getVouchers();
  const auto removed = std::erase_if(vouchers, [&](const Voucher& v) {
    return v.source == source && v.source_ref && *v.source_ref == sourceRef;
  });
  return removed == 0 || saveVouchers(vouchers);
}

// ---- settings and numbering ----

AccountingSettings AccountingStore::getAccountingSettings() const {
  return settingsFromJson(read(ACC_SETTINGS_KEY));
}

bool AccountingStore::storeSettings(const AccountingSettings& settings) {
  return write(ACC_SETTINGS_KEY, toJson(settings));
}

AccountingSettings AccountingStore::saveAccountingSettings(const json::object& patch) {
  json::object fields = toJson(getAccountingSettings());
  for (const auto& [key, value] : patch) fields[key] = value;
  AccountingSettings settings = settingsFromJson(fields);
  (void)storeSettings(settings);
  return settings;
}

std::string AccountingStore::generateVoucherNumber(std::string_view type) {
  AccountingSettings settings = getAccountingSettings();
  const int64_t serial = settings.last_serials.get(type) + 1;
  settings.last_serials.set(type, serial);
  (void)storeSettings(settings);
  const auto& clock = records_.services().clock;
  return voucherNumber(type, clock.toLocal(clock.nowMillis()), serial);
}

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
  if (ledgers.empty()) return saveLedgers(defaultLedgers(createdAt)) && stored;

  // Default groups missing among other groups are left alone; default ledgers are not.
  bool appended = false;
  for (auto& ledger : defaultLedgers(createdAt)) {
    const bool present = std::any_of(ledgers.begin(), ledgers.end(),
                                      [&](const Ledger& l) { return l.id == ledger.id; });
    if (!present) {
      ledgers.push_back(std::move(ledger));
      appended = true;
    }
  }
  if (appended) stored = saveLedgers(ledgers) && stored;
  return stored;
}

bool AccountingStore::resetChartOfAccounts() {
  const std::string createdAt = nowIso();
  const bool groupsStored = saveGroups(defaultGroups(createdAt));
  const bool ledgersStored = saveLedgers(defaultLedgers(createdAt));
  return groupsStored && ledgersStored;
}

}  // namespace qv::accounting
