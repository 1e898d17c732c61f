// The accounting book as the views reach it: chart, vouchers, settings, numbering, seeding,
// validation and the point-of-sale postings. Arguments are named members of one object.
#include "core/accounting/posting.h"
#include "core/accounting/store.h"
#include "core/pos/records.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {

namespace json = boost::json;
using namespace qv::accounting;

// Opens a new AccountingStore over the shared record store on each call. The posting operations,
// which hand the store on to another function, keep it in a local first.
AccountingStore book() { return AccountingStore(recordStore()); }

// Falls back to a shared null when args is not an object or lacks the name, so an absent member
// and an explicit null look alike. The reference points into args or at the static, so it must not
// outlive args.
const json::value& member(const json::value& args, std::string_view name) {
  static const json::value missing;
  const auto* object = args.if_object();
  const auto* found = object ? object->if_contains(name) : nullptr;
  return found ? *found : missing;
}

// Nothing is converted: an id sent as the number 12 reads as empty text, not "12".
std::string text(const json::value& args, std::string_view name) {
  const auto& value = member(args, name);
  return value.is_string() ? std::string(value.get_string()) : std::string();
}

// Returns a copy, and an empty object for any other type, so a missing patch becomes a patch with
// no members.
json::object object(const json::value& args, std::string_view name) {
  const auto& value = member(args, name);
  return value.is_object() ? value.get_object() : json::object();
}

// The ok flag is only as telling as the bool passed in. Operations that pass a constant true
// report that the store call returned, not that a record matched the id.
json::value stored(bool ok) { return json::object{{"ok", ok}}; }

// Works for any seed table whose rows have key and id. The ids are keyed by the seed's key; if a
// key occurred twice, the later row would win.
json::object idMap(const auto& seeds) {
  json::object ids;
  for (const auto& seed : seeds) ids[seed.key] = seed.id;
  return ids;
}

}  // namespace

// Voucher types go out as an array, which keeps the order of the table, while the default ids go
// out as objects looked up by key.
QV_OPERATION(accountingConstants) {
  json::array types;
  for (const auto& type : VOUCHER_TYPES) {
    types.push_back(json::object{{"type", type.type}, {"prefix", type.prefix},
                                 {"label", type.label}});
  }
  return json::object{{"ACC_GROUPS_KEY", ACC_GROUPS_KEY},
                      {"ACC_LEDGERS_KEY", ACC_LEDGERS_KEY},
                      {"ACC_VOUCHERS_KEY", ACC_VOUCHERS_KEY},
                      {"ACC_SETTINGS_KEY", ACC_SETTINGS_KEY},
                      {"DEFAULT_GROUP_IDS", idMap(DEFAULT_GROUPS)},
                      {"DEFAULT_LEDGER_IDS", idMap(DEFAULT_LEDGERS)},
                      {"DEFAULT_ACCOUNTING_SETTINGS", toJson(defaultAccountingSettings())},
                      {"VOUCHER_TYPES", std::move(types)}};
}

// ---- groups and ledgers ----

QV_OPERATION(getGroups) { return toJsonArray(book().getGroups()); }
QV_OPERATION(saveGroups) {
  return stored(book().saveGroups(listFromJson(member(args, "groups"), &groupFromJson)));
}
QV_OPERATION(addGroup) { return toJson(book().addGroup(groupFromJson(member(args, "fields")))); }
QV_OPERATION(updateGroup) {
  // The patch stays raw JSON, unlike the fields of addGroup, which are parsed into a whole Group.
  // That way the store can still tell the members that were sent from those that were not.
  return toJson(book().updateGroup(text(args, "id"), object(args, "patch")));
}
QV_OPERATION(deleteGroup) { return toJson(book().deleteGroup(text(args, "id"))); }

QV_OPERATION(getLedgers) { return toJsonArray(book().getLedgers()); }
QV_OPERATION(saveLedgers) {
  return stored(book().saveLedgers(listFromJson(member(args, "ledgers"), &ledgerFromJson)));
}
QV_OPERATION(addLedger) {
  return toJson(book().addLedger(ledgerFromJson(member(args, "fields"))));
}
QV_OPERATION(updateLedger) {
  book().updateLedger(text(args, "id"), object(args, "patch"));
  return stored(true);
}
QV_OPERATION(deleteLedger) { return toJson(book().deleteLedger(text(args, "id"))); }

// ---- vouchers ----

QV_OPERATION(getVouchers) { return toJsonArray(book().getVouchers()); }
QV_OPERATION(saveVouchers) {
  return stored(book().saveVouchers(listFromJson(member(args, "vouchers"), &voucherFromJson)));
}
QV_OPERATION(addVoucher) {
  return toJson(book().addVoucher(voucherFromJson(member(args, "fields"))));
}
QV_OPERATION(updateVoucher) {
  book().updateVoucher(text(args, "id"), object(args, "patch"));
  return stored(true);
}
QV_OPERATION(deleteVoucher) {
  book().deleteVoucher(text(args, "id"));
  return stored(true);
}
QV_OPERATION(deleteVouchersBySource) {
  // Here the answer carries the store's own result, unlike deleteVoucher above.
  return stored(book().deleteVouchersBySource(text(args, "source"), text(args, "source_ref")));
}

// ---- settings, numbering, chart ----

QV_OPERATION(getAccountingSettings) { return toJson(book().getAccountingSettings()); }
QV_OPERATION(saveAccountingSettings) {
  // The reply is what the store returns from the save, not an echo of the patch.
  return toJson(book().saveAccountingSettings(object(args, "patch")));
}
QV_OPERATION(generateVoucherNumber) {
  return json::value(book().generateVoucherNumber(text(args, "type")));
}
QV_OPERATION(peekNextVoucherNumber) {
  return json::value(book().peekNextVoucherNumber(text(args, "type")));
}
QV_OPERATION(todayLocalDate) { return json::value(book().todayLocalDate()); }
QV_OPERATION(seedDefaultsIfNeeded) { return stored(book().seedDefaultsIfNeeded()); }
QV_OPERATION(resetChartOfAccounts) { return stored(book().resetChartOfAccounts()); }

// ---- validation and posting ----

QV_OPERATION(validateEntries) {
  // Opens no store: the check sees only the entries sent, so nothing is read from or written to
  // the book here.
  return toJson(validateEntries(listFromJson(member(args, "entries"), &entryFromJson)));
}

QV_OPERATION(postPOSTransaction) {
  // The raw JSON is kept beside the parsed transaction because the test for a missing member below
  // needs it. This local also hides the stored() helper within the body.
  const json::value& stored = member(args, "transaction");
  pos::PosTransaction transaction = pos::transactionFromJson(stored);
  // Older records may lack `received`: such a sale counts as paid in full.
  if (!stored.is_object() || !stored.get_object().contains("received")) {
    // Only absence counts. A sale of 500 with no such member is posted with received 500, while
    // one that holds 0 keeps what transactionFromJson read.
    transaction.received = transaction.total;
  }
  AccountingStore store = book();
  return toJson(postPOSTransaction(store, transaction));
}

QV_OPERATION(postOpeningStock) {
  OpeningStock stock;
  stock.product_id = text(args, "product_id");
  stock.product_name = text(args, "product_name");
  // A missing or non-numeric member counts as 0, so a quantity sent as the text "5" also gives 0.
  const auto number = [&](std::string_view name) {
    const auto& value = member(args, name);
    return value.is_number() ? value.to_number<double>() : 0.0;
  };
  stock.qty = number("qty");
  stock.cost = number("cost");
  // Assigned only when a string was sent, so that otherwise the date keeps the initial value
  // OpeningStock gives it. Using text() here would overwrite that with an empty string.
  if (const auto& date = member(args, "date"); date.is_string()) {
    stock.date = std::string(date.get_string());
  }
  AccountingStore store = book();
  return toJson(postOpeningStock(store, stock));
}

}  // namespace qv::wasm
