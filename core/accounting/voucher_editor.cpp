/*
 * Turns the voucher editor's form, whose amounts are plain text, into stored vouchers and back
 * into JSON for the view. voucherTemplate starts a form, autoBalance and editorTotals work on its
 * rows while it is edited, and saveVoucherForm cleans the rows, validates them and writes the
 * voucher in one batch. Amount text is read through editorAmount throughout, so balancing, totals
 * and saving agree on what a text is worth.
 */
#include "core/accounting/voucher_editor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/accounting/chart.h"
#include "core/accounting/posting.h"
#include "core/pos/rounding.h"
#include "core/platform/json_text.h"
#include "core/storage/record_store.h"

namespace qv::accounting {
namespace {

using pos::twoDecimals;

namespace json = boost::json;
using pos::roundMoney;
constexpr auto& L = DEFAULT_LEDGER_IDS;


std::string trimmed(std::string_view text) {
  // The character functions are undefined for negative values other than EOF, and a plain char may
  // be negative for bytes of UTF-8 text, hence unsigned char here and in lower.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct TemplateRow {
  std::string_view type;
  std::string_view ledger_id;
};
struct Template {
  std::string_view type;
  std::string_view narration;
  std::vector<TemplateRow> rows;
};

// Sales must stay first, because voucherTemplate falls back to the front entry. The journal rows
// start without a ledger, and cleanRows drops such rows until one is picked.
const std::vector<Template>& templates() {
  static const std::vector<Template> all{
      {"sales", "", {{DEBIT, L.cash}, {CREDIT, L.sales}}},
      {"purchase", "", {{DEBIT, L.purchase}, {CREDIT, L.cash}}},
      {"receipt", "", {{DEBIT, L.cash}, {CREDIT, L.debtors}}},
      {"payment", "", {{DEBIT, L.creditors}, {CREDIT, L.cash}}},
      {"sales_return", "Goods returned by customer", {{DEBIT, L.sales_return}, {CREDIT, L.debtors}}},
      {"customer_return", "Refund issued to customer", {{DEBIT, L.sales_return}, {CREDIT, L.cash}}},
      {"journal", "", {{DEBIT, ""}, {DEBIT, ""}}},
      {"contra", "Cash withdrawal/deposit", {{DEBIT, L.upi_bank}, {CREDIT, L.cash}}},
  };
  return all;
}

// Numbers become text so that an amount sent as 12.5 reaches editorAmount like a typed one. A
// missing key, null, a boolean or a nested value gives an empty string.
std::string textMember(const json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  if (!value) return {};
  if (value->is_string()) return std::string(value->get_string());
  if (value->is_number()) return platform::toJsonText(*value);
  return {};
}

}  // namespace

double editorAmount(std::string_view text) {
  const std::string value = trimmed(text);
  if (value.empty()) return 0;
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  // The whole text has to be consumed, so "12abc" and "1,200" count as 0 and not as 12 and 1. The
  // finite check turns "inf", "nan" and overflowing input into 0 as well. Negative numbers pass;
  // cleanRows deals with them.
  if (end != value.c_str() + value.size() || !std::isfinite(number)) return 0;
  return number;
}

EditorForm voucherTemplate(const AccountingStore& store, std::string_view type) {
  const auto& all = templates();
  const auto found = std::find_if(all.begin(), all.end(), [&](const Template& t) { return t.type == type; });
  const Template& chosen = found == all.end() ? all.front() : *found;
  EditorForm form;
  form.type = std::string(chosen.type);
  // Uses the type of the chosen template, not the one asked for, so after a fallback the number
  // prefix and the form's type still agree.
  form.number = store.peekNextVoucherNumber(chosen.type);
  form.date = store.todayLocalDate();
  form.narration = std::string(chosen.narration);
  for (const auto& row : chosen.rows) {
    form.rows.push_back({std::string(row.type), std::string(row.ledger_id), "0"});
  }
  return form;
}

size_t autoBalance(std::vector<EditorRow>& rows) {
  double debit = 0;
  double otherCredit = 0;
  for (const auto& row : rows) {
    if (row.type == DEBIT) debit += editorAmount(row.amount);
    // Credit rows on cash are left out because one of them is about to be set. With debits of 100
    // and a credit of 30 on another ledger, the target is 70.
    if (row.type == CREDIT && row.ledger_id != L.cash) otherCredit += editorAmount(row.amount);
  }
  const double target = std::max(0.0, roundMoney(debit - otherCredit));
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].type == CREDIT && rows[i].ledger_id == L.cash) {
      // Text that already stands for the target is left alone, so a typed "70" is not turned into
      // "70.00".
      if (std::fabs(editorAmount(rows[i].amount) - target) >= 0.005) rows[i].amount = twoDecimals(target);
      return i;
    }
  }
  // Appending may move the vector's storage, so references to rows taken before the call must not
  // be used after it; the returned index stays good.
  rows.push_back({std::string(CREDIT), std::string(L.cash), twoDecimals(target)});
  return rows.size() - 1;
}

EditorTotals editorTotals(const std::vector<EditorRow>& rows) {
  EditorTotals totals;
  for (const auto& row : rows) {
    if (row.type == DEBIT) totals.debit += editorAmount(row.amount);
    if (row.type == CREDIT) totals.credit += editorAmount(row.amount);
  }
  const double diff = totals.debit - totals.credit;
  // The tolerance of half a cent absorbs the noise of summing doubles. A form without rows has a
  // difference of 0 and so counts as balanced.
  totals.balanced = std::fabs(diff) < 0.005;
  // Only the plus sign is added by hand, since a negative number brings its own minus: 100 against
  // 70 gives "Diff +30.00", 70 against 100 gives "Diff -30.00".
  totals.status = totals.balanced ? "✓ Balanced" : "Diff " + std::string(diff > 0 ? "+" : "") + twoDecimals(diff);
  return totals;
}

std::vector<VoucherEntry> cleanRows(const std::vector<EditorRow>& rows) {
  std::vector<VoucherEntry> entries;
  for (const auto& row : rows) {
    // An amount of -5 is raised to 0 and then dropped by the next check. The row type is passed on
    // unchecked, and amounts are not rounded here.
    const double amount = std::max(0.0, editorAmount(row.amount));
    if (amount == 0 || row.ledger_id.empty()) continue;
    entries.push_back({row.ledger_id, amount, row.type, {}});
  }
  return entries;
}

std::vector<Ledger> ledgerChoices(const std::vector<Group>& groups, const std::vector<Ledger>& ledgers,
                                  std::string_view type) {
  if (type != "contra") return ledgers;
  std::vector<Ledger> out;
  for (const auto& ledger : ledgers) {
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const Group& g) { return g.id == ledger.group_id; });
    // Only direct children of Current Assets qualify. A group without a parent fails the
    // comparison too, because an empty optional never equals a value, and a ledger whose group is
    // not found is skipped. The words are then sought in the group's name, not the ledger's.
    if (group == groups.end() || group->parent_id != std::string(DEFAULT_GROUP_IDS.current_assets)) continue;
    const std::string name = lower(group->name);
    if (name.find("cash") != std::string::npos || name.find("bank") != std::string::npos) {
      out.push_back(ledger);
    }
  }
  return out;
}

EditorSave saveVoucherForm(AccountingStore& store, const EditorForm& form,
                           const std::optional<std::string>& editingId) {
  const std::vector<VoucherEntry> entries = cleanRows(form.rows);
  // Validation runs on the cleaned entries and before the batch is opened, so a refused form
  // reaches no write at all.
  if (const Result check = validateEntries(entries); !check.ok) {
    return {false, check.reason.empty() ? "Invalid voucher." : check.reason, std::nullopt};
  }
  const std::string number = trimmed(form.number);
  EditorSave outcome;
  // The batch is opened before the store is changed, so that the voucher list and the numbering
  // record are committed together below. The early return for a missing voucher leaves before any
  // change is made.
  storage::WriteBatch batch(store.records());
  if (editingId) {
    const auto vouchers = store.getVouchers();
    const auto old = std::find_if(vouchers.begin(), vouchers.end(),
                                  [&](const Voucher& v) { return v.id == *editingId; });
    if (old == vouchers.end()) return {false, "This voucher no longer exists.", std::nullopt};
    // The copy carries over the fields that the form does not hold, such as source and id. It is
    // also what the caller gets back, without a second read, so a field added to the patch below
    // must be set on this copy too.
    Voucher updated = *old;
    updated.type = form.type;
    updated.number = number.empty() ? old->number : number;
    updated.date = form.date;
    updated.narration = trimmed(form.narration);
    updated.entries = entries;
    json::array stored;
    for (const auto& entry : entries) stored.push_back(toJson(entry));
    store.updateVoucher(*editingId, json::object{{"type", updated.type},
                                                 {"number", updated.number},
                                                 {"date", updated.date},
                                                 {"narration", updated.narration},
                                                 {"entries", std::move(stored)}});
    outcome.voucher = std::move(updated);
  } else {
    Voucher fields;
    fields.type = form.type;
    fields.number = number;
    fields.date = form.date;
    fields.narration = trimmed(form.narration);
    fields.entries = entries;
    fields.source = std::string(SOURCE_MANUAL);
    // An empty number makes the store issue one, and the returned voucher carries it. That return
    // does not show whether the write succeeded; only the commit does.
    outcome.voucher = store.addVoucher(std::move(fields));
  }
  // The voucher list is written first; a failure of the numbering record after it still
  // leaves the voucher stored.
  const storage::BatchResult written = batch.commit();
  // Returning a fresh result leaves out the voucher prepared above, so the caller is not handed
  // one that was never stored.
  if (!written.ok && written.failedKey == ACC_VOUCHERS_KEY) {
    return {false, std::string(VOUCHER_NOT_STORED), std::nullopt};
  }
  outcome.ok = true;
  return outcome;
}

EditorForm editorFormFromJson(const json::value& value) {
  EditorForm form;
  const auto* object = value.if_object();
  // Nothing is validated here: a value that is not an object gives an empty form, and entries that
  // are not objects are skipped. Wrong or missing text is left for saveVoucherForm to refuse.
  if (!object) return form;
  form.type = textMember(*object, "type");
  form.number = textMember(*object, "number");
  form.date = textMember(*object, "date");
  form.narration = textMember(*object, "narration");
  if (const auto* rows = object->if_contains("entries"); rows && rows->is_array()) {
    for (const auto& row : rows->get_array()) {
      if (const auto* fields = row.if_object()) {
        form.rows.push_back({textMember(*fields, "type"), textMember(*fields, "ledger_id"),
                             textMember(*fields, "amount")});
      }
    }
  }
  return form;
}

json::object toJson(const EditorForm& form) {
  json::array rows;
  for (const auto& row : form.rows) {
    // Amounts go out as the text that was entered, so half-typed input survives a round trip
    // through editorFormFromJson unchanged.
    rows.push_back(json::object{{"type", row.type}, {"ledger_id", row.ledger_id}, {"amount", row.amount}});
  }
  return json::object{{"type", form.type},
                      {"number", form.number},
                      {"date", form.date},
                      {"narration", form.narration},
                      {"entries", std::move(rows)}};
}

}  // namespace qv::accounting
