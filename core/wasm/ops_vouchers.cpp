// The voucher editor, the Vouchers screen and the voucher prints as the views reach them.
#include "core/accounting/voucher_editor.h"
#include "core/accounting/voucher_list.h"
#include "core/accounting/voucher_print.h"
#include "core/storage/record_store.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

#include <optional>

namespace qv::wasm {
namespace {

namespace json = boost::json;
using namespace qv::accounting;

AccountingStore book() { return AccountingStore(recordStore()); }

std::string text(const json::value& args, std::string_view name) {
  const auto* object = args.if_object();
  const auto* found = object ? object->if_contains(name) : nullptr;
  return found && found->is_string() ? std::string(found->get_string()) : std::string();
}

const json::value& member(const json::value& args, std::string_view name) {
  static const json::value missing;
  const auto* object = args.if_object();
  const auto* found = object ? object->if_contains(name) : nullptr;
  return found ? *found : missing;
}

VoucherFilter filter(const json::value& args) { return {text(args, "search"), text(args, "type")}; }

// The form after a change: auto-balanced when asked, with its totals and balancing row.
json::object editorState(EditorForm form, bool balance) {
  json::value balancing = nullptr;
  if (balance) balancing = static_cast<int64_t>(autoBalance(form.rows));
  const EditorTotals totals = editorTotals(form.rows);
  return {{"form", toJson(form)},
          {"balancing", balancing},
          {"totals", json::object{{"debit", totals.debit},
                                  {"credit", totals.credit},
                                  {"balanced", totals.balanced},
                                  {"status", totals.status}}}};
}

}  // namespace

// {type, auto_balance} → {form, balancing, totals}
QV_OPERATION(voucherTemplate) {
  return editorState(voucherTemplate(book(), text(args, "type")), member(args, "auto_balance").is_bool() &&
                                                                     member(args, "auto_balance").get_bool());
}

// {form, auto_balance} → {form, balancing, totals}
QV_OPERATION(voucherEditorState) {
  return editorState(editorFormFromJson(member(args, "form")),
                     member(args, "auto_balance").is_bool() && member(args, "auto_balance").get_bool());
}

// {type} → the ledgers a row may pick
QV_OPERATION(voucherLedgerChoices) {
  AccountingStore store = book();
  return toJsonArray(ledgerChoices(store.getGroups(), store.getLedgers(), text(args, "type")));
}

// {form, id?} → {ok, reason?, voucher?}
QV_OPERATION(saveVoucherForm) {
  const std::string id = text(args, "id");
  AccountingStore store = book();
  const EditorSave saved = saveVoucherForm(store, editorFormFromJson(member(args, "form")),
                                           id.empty() ? std::nullopt : std::optional<std::string>(id));
  json::object out{{"ok", saved.ok}};
  if (!saved.ok) out["reason"] = saved.reason;
  if (saved.voucher) out["voucher"] = toJson(*saved.voucher);
  return out;
}

// {id} → the stored voucher, or null when there is none (the statement screens list summaries
// and fetch the voucher itself to edit, print or delete it).
QV_OPERATION(storedVoucher) {
  const auto voucher = book().findVoucher(text(args, "id"));
  return voucher ? json::value(toJson(*voucher)) : json::value(nullptr);
}

// {id} → {ok, reason?}: the deletion the screens make, told when storage did not take it.
QV_OPERATION(deleteVoucherChecked) {
  AccountingStore store = book();
  storage::WriteBatch batch(store.records());
  store.deleteVoucher(text(args, "id"));
  if (batch.commit().ok) return json::object{{"ok", true}};
  return json::object{{"ok", false}, {"reason", "The voucher could not be deleted: storage is full or unavailable."}};
}

// The Vouchers screen's snapshot of the book: taken by voucherListOpen (again after each
// save or delete the screen makes), released by voucherListClose.
std::optional<VoucherSnapshot>& snapshotSlot() {
  static std::optional<VoucherSnapshot> snapshot;
  return snapshot;
}

const VoucherSnapshot& openedSnapshot() {
  auto& slot = snapshotSlot();
  if (!slot) {
    AccountingStore store = book();
    slot.emplace(store);
  }
  return *slot;
}

QV_OPERATION(voucherListOpen) {
  snapshotSlot().reset();
  return json::object{{"total", openedSnapshot().total()}};
}

QV_OPERATION(voucherListClose) {
  snapshotSlot().reset();
  return json::object{{"ok", true}};
}

// {search, type, limit} → {total, count, rows}
QV_OPERATION(voucherListView) {
  const auto& limit = member(args, "limit");
  return voucherListView(openedSnapshot(), filter(args), limit.is_number() ? limit.to_number<size_t>() : 100);
}

QV_OPERATION(voucherCsvRows) { return json::object{{"rows", voucherCsvRows(openedSnapshot(), filter(args))}}; }

QV_OPERATION(voucherWorkbook) {
  return json::object{{"sheets", voucherWorkbookSheets(openedSnapshot(), filter(args))}};
}

// {search, type, symbol} → the "Vouchers Register" draw-list
QV_OPERATION(voucherRegisterPdf) {
  const auto& clock = services().clock;
  return voucherRegisterPdf(openedSnapshot(), filter(args), text(args, "symbol"),
                            generatedStamp(clock.toLocal(clock.nowMillis())));
}

// {voucher, symbol} → the single-voucher draw-list
QV_OPERATION(singleVoucherPdf) {
  return singleVoucherPdf(voucherFromJson(member(args, "voucher")), book().getLedgers(), text(args, "symbol"));
}

}  // namespace qv::wasm
