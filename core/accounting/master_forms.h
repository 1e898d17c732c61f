// The group and ledger editors' Save: the form checked ("Name is required.", "Pick a group."),
// normalised (names trimmed, an opening balance stored as its absolute value) and stored. A
// save that storage refused is reported, never shown as done.
#pragma once

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "core/accounting/records.h"

namespace qv::accounting {

class AccountingStore;

struct GroupForm {
  std::string name;
  std::optional<std::string> parent_id;  // empty or absent: top level
  std::string nature{nature::asset};
  bool is_pl = false;
  std::string notes;
};

struct LedgerForm {
  std::string name;
  std::string group_id;
  boost::json::value opening_balance;  // as entered: a number or its text
  std::string opening_type{DEBIT};
  std::string party_phone;
  std::string party_address;
  std::string notes;
};

GroupForm groupFormFromJson(const boost::json::value& value);
LedgerForm ledgerFormFromJson(const boost::json::value& value);

// The absolute value of what was entered; 0 when it is not a number.
double openingAmount(const boost::json::value& entered);

// `id` empty: a new record. The result carries the editor's message when not ok.
Result saveGroupForm(AccountingStore& store, std::string_view id, const GroupForm& form);
Result saveLedgerForm(AccountingStore& store, std::string_view id, const LedgerForm& form);

}  // namespace qv::accounting
