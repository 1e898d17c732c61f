// The rules of the voucher editor: the template of a new voucher of each type, the
// auto-balance against Cash A/c, the totals row, the ledgers a row may pick, and the save
// (rows cleaned, checked by validateEntries, stored, and a storage failure told). The view
// keeps only the form's text and focus; every change of a row comes back through here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting/records.h"
#include "core/accounting/store.h"

namespace qv::accounting {

// One row of the editor as entered: the amount is the field's text (the view's number field
// may hold anything while the user types).
struct EditorRow {
  std::string type;  // DEBIT or CREDIT
  std::string ledger_id;
  std::string amount;
};

struct EditorForm {
  std::string type;
  std::string number;
  std::string date;
  std::string narration;
  std::vector<EditorRow> rows;
};

// The amount a row's text stands for: the number it holds, 0 when it holds none (or a
// non-finite one).
double editorAmount(std::string_view text);

// A new voucher of `type`: the next number (nothing consumed), today's local date, the
// type's narration and rows, every amount 0. An unknown type gets the sales template.
EditorForm voucherTemplate(const AccountingStore& store, std::string_view type);

// Auto-balance with Cash A/c: the target is the debit sum less the credit rows on other
// ledgers (rounded to 2 decimals, 0 when negative). The first Cash A/c credit row takes the
// target unless it is already within 0.005 of it; without one, such a row is appended.
// Answers the index of the balancing row.
size_t autoBalance(std::vector<EditorRow>& rows);

struct EditorTotals {
  double debit = 0;
  double credit = 0;
  bool balanced = true;
  std::string status;  // "✓ Balanced" or "Diff " + the signed difference with 2 decimals
};
EditorTotals editorTotals(const std::vector<EditorRow>& rows);

// The entries a save stores: amounts read from the text (negative counts as 0), rows with
// no ledger or a zero amount dropped.
std::vector<VoucherEntry> cleanRows(const std::vector<EditorRow>& rows);

// The ledgers a row of a voucher of `type` may pick, in ledger-list order: every ledger, or
// for contra only the cash and bank ledgers (group under Current Assets named with "cash" or
// "bank" in any letter case).
std::vector<Ledger> ledgerChoices(const std::vector<Group>& groups, const std::vector<Ledger>& ledgers,
                                  std::string_view type);

inline constexpr std::string_view VOUCHER_NOT_STORED =
    "The voucher could not be saved: storage is full or unavailable. Nothing was changed.";

struct EditorSave {
  bool ok = false;
  std::string reason;              // the error line when not ok
  std::optional<Voucher> voucher;  // as stored
};

// Saves the form: a new voucher (source "manual", the store's number when none is given) or,
// with `editingId`, the voucher with that id (its old number kept when none is given; its
// source, reference, party, id and creation time stay). Refused with validateEntries' reason,
// or when storage did not take the write, in which case nothing is changed.
EditorSave saveVoucherForm(AccountingStore& store, const EditorForm& form,
                           const std::optional<std::string>& editingId);

// JSON of the form as the view holds it ({type, number, date, narration, entries:[{type,
// ledger_id, amount}]}); amounts given as numbers are read as their text.
EditorForm editorFormFromJson(const boost::json::value& value);
boost::json::object toJson(const EditorForm& form);

}  // namespace qv::accounting
