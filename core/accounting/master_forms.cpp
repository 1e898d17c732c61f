/*
 * Reads an editor's JSON into a group or ledger form, then checks, normalises and hands the form
 * to the store. Reading never refuses anything: a missing or wrongly typed member becomes blank or
 * keeps the form's default, and the save step is what turns a blank name or group into a message.
 * An empty id leads to a create, any other id to a patch of the stored record. The store's own
 * Result is returned unchanged, so its refusals reach the caller word for word.
 */
#include "core/accounting/master_forms.h"

#include <cmath>
#include <cstdlib>

#include "core/accounting/search_text.h"
#include "core/accounting/store.h"

namespace qv::accounting {
namespace json = boost::json;
namespace {

std::string trimmed(std::string_view s) { return std::string(trimBlanks(s)); }

// A missing member and one of another type both read as empty, so a number under "name" counts as
// no name.
std::string text(const json::object& fields, std::string_view key) {
  const auto* value = fields.if_contains(key);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

// Anything but an object reads as an object without members. The empty one is static because a
// reference to it is returned.
const json::object& objectOf(const json::value& value) {
  static const json::object empty;
  return value.is_object() ? value.get_object() : empty;
}

}  // namespace

GroupForm groupFormFromJson(const json::value& value) {
  const auto& fields = objectOf(value);
  GroupForm form;
  form.name = text(fields, "name");
  // An empty parent or nature is not copied, which leaves the form's defaults: no parent, and the
  // asset nature.
  if (std::string parent = text(fields, "parent_id"); !parent.empty()) form.parent_id = parent;
  if (std::string chosen = text(fields, "nature"); !chosen.empty()) form.nature = chosen;
  const auto* pl = fields.if_contains("is_pl");
  // Only a JSON true sets the flag; 1 or "true" leaves it false.
  form.is_pl = pl && pl->is_bool() && pl->get_bool();
  form.notes = text(fields, "notes");
  return form;
}

LedgerForm ledgerFormFromJson(const json::value& value) {
  const auto& fields = objectOf(value);
  LedgerForm form;
  form.name = text(fields, "name");
  form.group_id = text(fields, "group_id");
  // Kept as entered, number or text; openingAmount interprets it when the ledger is saved.
  if (const auto* opening = fields.if_contains("opening_balance")) form.opening_balance = *opening;
  form.opening_type = text(fields, "opening_type") == CREDIT ? std::string(CREDIT) : std::string(DEBIT);
  form.party_phone = text(fields, "party_phone");
  form.party_address = text(fields, "party_address");
  form.notes = text(fields, "notes");
  return form;
}

double openingAmount(const json::value& entered) {
  double amount = 0;
  if (entered.is_number()) {
    amount = entered.to_number<double>();
  } else if (entered.is_string()) {
    // As a number field reads its text: blank is 0, anything but a whole number is not one.
    const std::string typed = trimmed(entered.get_string());
    if (typed.empty()) return 0;
    char* end = nullptr;
    amount = std::strtod(typed.c_str(), &end);
    // The whole text has to be consumed: "12.5" gives 12.5, while "12abc" stops at the "a" and
    // gives 0.
    if (end != typed.c_str() + typed.size()) return 0;
  }
  // Text such as "1e400" overflows to infinity and ends as 0 here. The sign is dropped because the
  // side is kept apart, in opening_type.
  return std::isfinite(amount) ? std::fabs(amount) : 0;
}

Result saveGroupForm(AccountingStore& store, std::string_view id, const GroupForm& form) {
  const std::string name = trimmed(form.name);
  if (name.empty()) return Result::refused("Name is required.");
  if (id.empty()) {
    Group fields;
    fields.name = name;
    fields.parent_id = form.parent_id;
    fields.nature = form.nature;
    fields.is_pl = form.is_pl;
    fields.notes = form.notes;
    return store.createGroup(std::move(fields));
  }
  // With no parent the patch carries an explicit null, which tells a cleared parent apart from a
  // member that was left out.
  return store.updateGroup(id, json::object{
                                   {"name", name},
                                   {"parent_id", form.parent_id ? json::value(*form.parent_id) : nullptr},
                                   {"nature", form.nature},
                                   {"is_pl", form.is_pl},
                                   {"notes", form.notes},
                               });
}

Result saveLedgerForm(AccountingStore& store, std::string_view id, const LedgerForm& form) {
  const std::string name = trimmed(form.name);
  if (name.empty()) return Result::refused("Name is required.");
  if (form.group_id.empty()) return Result::refused("Pick a group.");
  Ledger fields;
  fields.name = name;
  fields.group_id = form.group_id;
  fields.opening_balance = openingAmount(form.opening_balance);
  fields.opening_type = form.opening_type;
  fields.party_phone = form.party_phone;
  fields.party_address = form.party_address;
  fields.notes = form.notes;
  if (id.empty()) return store.createLedger(std::move(fields));
  json::object patch = toJson(fields);
  // `fields` was built from the form, so these three hold only a new Ledger's defaults. Left in
  // the patch, they would be sent as changes to the stored ledger's identity, default flag and
  // creation time.
  for (const char* kept : {"id", "is_default", "created_at"}) patch.erase(kept);
  return store.changeLedger(id, patch);
}

}  // namespace qv::accounting
