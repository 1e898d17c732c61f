// The accounting book's store: groups, ledgers, vouchers and settings, each kept whole under
// one key of the record store (dropping profile). Nothing is held between calls: every
// operation reads the stored value, changes it and writes it back.
//
// Writes that storage refuses are logged by the record store and otherwise behave as if they
// had succeeded, so callers that ignore outcomes keep working; the save, seed and reset
// operations also answer whether their writes were stored.
#pragma once

#include <boost/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting/chart.h"
#include "core/accounting/records.h"

namespace qv::storage {
class RecordStore;
}  // namespace qv::storage

namespace qv::accounting {

// Why an editor's change did not happen although the rules allowed it.
inline constexpr std::string_view kNotStored =
    "Could not save: storage is full or unavailable. Nothing was changed.";
inline constexpr std::string_view kNotDeleted =
    "Could not delete: storage is full or unavailable. Nothing was changed.";

class AccountingStore {
 public:
  // Clock and random identifiers come from the record store's services.
  explicit AccountingStore(storage::RecordStore& records) : records_(records) {}

  // Groups, in creation order. Absent or unreadable: an empty list.
  std::vector<Group> getGroups() const;
  bool saveGroups(const std::vector<Group>& groups);
  // `fields` gives name, parent_id, nature, is_pl, notes; a new id, is_default false and
  // created_at now are filled in. Appended at the end.
  Group addGroup(Group fields);
  // As addGroup, but refused with kNotStored when storage did not take the list (nothing
  // changed then); `created` receives the stored group.
  [[nodiscard]] Result createGroup(Group fields, Group* created = nullptr);
  // Shallow merge into the group with that id; "Group not found." when there is none. A new
  // parent that would make the group its own ancestor is refused and nothing changes; so is a
  // change storage did not take (kNotStored).
  Result updateGroup(std::string_view id, const boost::json::object& patch);
  // Refused by the deletion rules, or with kNotDeleted when storage did not take the list.
  [[nodiscard]] Result deleteGroup(std::string_view id);

  // Ledgers, in creation order; the same rules as groups.
  std::vector<Ledger> getLedgers() const;
  bool saveLedgers(const std::vector<Ledger>& ledgers);
  Ledger addLedger(Ledger fields);
  [[nodiscard]] Result createLedger(Ledger fields, Ledger* created = nullptr);
  void updateLedger(std::string_view id, const boost::json::object& patch);
  // As updateLedger, but answers "Ledger not found." or kNotStored.
  [[nodiscard]] Result changeLedger(std::string_view id, const boost::json::object& patch);
  [[nodiscard]] Result deleteLedger(std::string_view id);

  // Vouchers, the most recently added first.
  std::vector<Voucher> getVouchers() const;
  // The voucher with that id, or none.
  std::optional<Voucher> findVoucher(std::string_view id) const;
  bool saveVouchers(const std::vector<Voucher>& vouchers);
  // Always consumes a serial of the voucher's type. `fields.number`, trimmed, is kept when
  // not blank; otherwise the generated number is used. Inserted at the front.
  Voucher addVoucher(Voucher fields);
  // Shallow merge; id, created_at and source stay unless the patch names them.
  void updateVoucher(std::string_view id, const boost::json::object& patch);
  void deleteVoucher(std::string_view id);
  // Removes every voucher whose source and source_ref both equal the arguments.
  bool deleteVouchersBySource(std::string_view source, std::string_view sourceRef);
  // Removes the vouchers whose source is `source` and whose source_ref is one of `refs`, then
  // adds `added` in order as addVoucher would (each in front of the one before); the list is
  // written once. With no `refs` the stored vouchers are not read. Answers the vouchers as
  // added.
  std::vector<Voucher> replaceVouchersBySource(std::string_view source,
                                               const std::vector<std::string>& refs,
                                               std::vector<Voucher> added);

  // The defaults overlaid with what is stored.
  AccountingSettings getAccountingSettings() const;
  // Overlays `patch` on the current settings and stores the whole record. A patch that
  // carries last_serials replaces every counter.
  AccountingSettings saveAccountingSettings(const boost::json::object& patch);
  // PREFIX-YYYYMMDD-NNNN from today's local date; consumes a serial of `type`.
  std::string generateVoucherNumber(std::string_view type);
  // What generateVoucherNumber(type) would return now; stores nothing.
  std::string peekNextVoucherNumber(std::string_view type) const;

  // Stores the default chart where it is missing: all groups when there are none, all
  // ledgers when there are none, else the default ledgers whose ids are absent.
  bool seedDefaultsIfNeeded();
  // Replaces groups and ledgers by a fresh default chart; vouchers and settings stay.
  bool resetChartOfAccounts();

  // Today's local calendar date as YYYY-MM-DD (dates of new vouchers and opening stock).
  std::string todayLocalDate() const;

  storage::RecordStore& records() { return records_; }

 private:
  // The stored JSON (shared with the record store's cache), or null when absent or unreadable.
  std::shared_ptr<const boost::json::value> read(std::string_view key) const;
  bool write(std::string_view key, boost::json::value value);
  // The stored voucher list to be changed and written back (the store's parse, not a copy).
  boost::json::array vouchersForChange();
  bool storeSettings(const AccountingSettings& settings);
  // The stored vouchers with `added` in front (the last one first) and those `drop` selects
  // left out, written as one list. Without `drop` only the additions are written, and the
  // stored vouchers are not read.
  bool rewriteVouchers(const std::vector<Voucher>& added,
                       const std::function<bool(const boost::json::object&)>& drop);
  // A user record with a fresh id, created now, appended at the end of the list under `key`.
  template <class Record>
  bool appendNew(std::string_view key, Record& fields,
                 Record (*fromJson)(const boost::json::value&));
  std::string nowIso() const;
  std::string newId();

  storage::RecordStore& records_;
};

}  // namespace qv::accounting
