// The Groups screen's tree: top-level groups each followed by their sub-groups, siblings in
// name order, filtered by name, nature and the P&L flag (a group stays when it or a group
// below it passes), each with its direct ledger count and its balance by nature.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/accounting/records.h"

namespace qv::accounting {

// The all-time figures of one ledger (its debit and credit totals, openings included, and
// their difference), keyed by ledger id.
struct LedgerFigures {
  double debit = 0;
  double credit = 0;
  double net = 0;
};
using FiguresByLedger = std::unordered_map<std::string, LedgerFigures>;

// Name order as people expect it: letter case and accents of ASCII letters aside, blanks and
// punctuation before digits before letters; equal apart from case, lower case first.
bool localeLess(std::string_view a, std::string_view b);

// Debit minus credit for asset and expense, credit minus debit otherwise.
double figureByNature(std::string_view nature, double debit, double credit);

struct GroupFilters {
  std::string search;  // the name contains it (trimmed, ignoring case)
  std::string nature;  // empty: every nature
  std::string scope;   // "pl": is_pl only, "bs": not is_pl, anything else: both
  bool any() const;
};

struct GroupTreeRow {
  Group group;
  int depth = 0;
  size_t ledgers = 0;   // ledgers directly in the group
  double balance = 0;   // their figures by the group's nature, summed and rounded (signed)
};

// The rows as the tree shows them. Groups whose parent does not exist are left out, and so is
// everything below them.
std::vector<GroupTreeRow> groupTree(const std::vector<Group>& groups,
                                    const std::vector<Ledger>& ledgers,
                                    const FiguresByLedger& figures, const GroupFilters& filters);

// Names from the top-level ancestor down to the group, joined by " / ".
std::string groupPath(const Group& group, const std::vector<Group>& groups);

}  // namespace qv::accounting
