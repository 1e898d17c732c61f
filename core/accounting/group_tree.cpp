/*
 * Turns the flat group list into depth-first rows for display. Groups are indexed by id, attached
 * to their parents and sorted among siblings; ledger figures are summed per group; then a walk
 * from the top-level groups emits the rows. Filtering is decided on the way back up, since a group
 * may stay only for what was kept below it. The working maps hold views and pointers into the
 * caller's lists, while the returned rows hold copies.
 */
#include "core/accounting/group_tree.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/accounting/search_text.h"
#include "core/pos/rounding.h"

namespace qv::accounting {
namespace {

// Primary weight of a byte: blanks, then punctuation, then digits, then letters (case
// folded), then everything beyond ASCII in byte order.
int weight(unsigned char c) {
  // The classes lie in bands that cannot overlap: blanks keep their own code, and the others start
  // from 0x100, 0x200, 0x300 and 0x400.
  if (c == ' ' || (c >= '\t' && c <= '\r')) return c;
  if (c >= '0' && c <= '9') return 0x200 + c;
  // Setting bit 0x20 folds the case: 'A' (0x41) and 'a' (0x61) both weigh 0x361.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 0x300 + (c | 0x20);
  if (c >= 0x80) return 0x400 + c;
  return 0x100 + c;
}

// Lower case before upper case at the first difference in case alone.
int caseOrder(unsigned char c) { return c >= 'A' && c <= 'Z' ? 1 : 0; }

// Judges the group alone, without its sub-groups. The needle must already be trimmed and in lower
// case, as only the name is folded here.
bool passes(const Group& group, const GroupFilters& filters, const std::string& needle) {
  if (!needle.empty() && lowerAscii(group.name).find(needle) == std::string::npos) return false;
  if (!filters.nature.empty() && group.nature != filters.nature) return false;
  if (filters.scope == "pl" && !group.is_pl) return false;
  if (filters.scope == "bs" && group.is_pl) return false;
  return true;
}

}  // namespace

// Compares weights first, then length, then case, so "Item 2" precedes "Item a" (0x232 against
// 0x361) and "a" precedes "A" only because nothing else differs.
bool localeLess(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int wa = weight(static_cast<unsigned char>(a[i]));
    const int wb = weight(static_cast<unsigned char>(b[i]));
    if (wa != wb) return wa < wb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < n; ++i) {
    const int ca = caseOrder(static_cast<unsigned char>(a[i]));
    const int cb = caseOrder(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  // Identical names are not less than each other, which the sorts below require of their
  // comparison.
  return false;
}

double figureByNature(std::string_view nature, double debit, double credit) {
  // A name before :: is looked up only among namespaces and types, so the parameter does not hide
  // the namespace nature. An unknown nature counts as credit minus debit.
  return nature == nature::asset || nature == nature::expense ? debit - credit : credit - debit;
}

bool GroupFilters::any() const {
  return !trimBlanks(search).empty() || !nature.empty() || scope == "pl" || scope == "bs";
}

std::vector<GroupTreeRow> groupTree(const std::vector<Group>& groups,
                                    const std::vector<Ledger>& ledgers,
                                    const FiguresByLedger& figures, const GroupFilters& filters) {
  std::unordered_map<std::string_view, std::vector<const Group*>> children;
  std::unordered_map<std::string_view, const Group*> byId;
  // The first group with a given id wins; emplace ignores later ones.
  for (const auto& group : groups) byId.emplace(group.id, &group);
  std::vector<const Group*> top;
  for (const auto& group : groups) {
    if (!group.parent_id) top.push_back(&group);
    else if (byId.contains(*group.parent_id)) children[*group.parent_id].push_back(&group);
  }
  const auto byName = [](const Group* a, const Group* b) { return localeLess(a->name, b->name); };
  // A stable sort keeps groups of equal name in the order of the list.
  std::stable_sort(top.begin(), top.end(), byName);
  for (auto& [parent, list] : children) std::stable_sort(list.begin(), list.end(), byName);

  std::unordered_map<std::string_view, std::pair<size_t, double>> direct;  // count, balance
  for (const auto& ledger : ledgers) {
    auto& [count, sum] = direct[ledger.group_id];
    ++count;
    const auto found = figures.find(ledger.id);
    const auto group = byId.find(ledger.group_id);
    // A ledger without figures is still counted but adds nothing to the balance.
    if (found != figures.end() && group != byId.end()) {
      sum += figureByNature(group->second->nature, found->second.debit, found->second.credit);
    }
  }

  const std::string needle = lowerAscii(trimBlanks(filters.search));
  std::vector<GroupTreeRow> rows;
  std::unordered_set<std::string_view> visiting;  // a restored chart may hold a cycle
  // Appends the group and what is below it; answers whether anything was kept.
  const auto walk = [&](auto&& self, const Group& group, int depth) -> bool {
    // Ids are not removed after the visit, so an id gives at most one row even if the list repeats
    // it.
    if (!visiting.insert(group.id).second) return false;
    const size_t at = rows.size();
    const auto& [count, sum] = direct[group.id];
    // Added before its children so that the parent comes first; the row is taken back below if
    // nothing justifies it.
    rows.push_back({group, depth, count, pos::roundMoney(sum)});
    bool below = false;
    if (const auto found = children.find(group.id); found != children.end()) {
      // The recursive call must stand left of ||: the other way round, the first child kept would
      // stop its later siblings from being walked.
      for (const Group* child : found->second) below = self(self, *child, depth + 1) || below;
    }
    if (!below && !passes(group, filters, needle)) {
      // With nothing kept below, this group's row is the last one, so cutting back to its position
      // removes it alone.
      rows.resize(at);
      return false;
    }
    return true;
  };
  for (const Group* group : top) walk(walk, *group, 0);
  return rows;
}

// Climbs from the group to its top-level ancestor, then joins the names in reverse.
std::string groupPath(const Group& group, const std::vector<Group>& groups) {
  std::vector<std::string_view> names{group.name};
  std::unordered_set<std::string_view> seen{group.id};
  const Group* at = &group;
  while (at->parent_id) {
    const auto parent = std::find_if(groups.begin(), groups.end(),
                                     [&](const Group& g) { return g.id == *at->parent_id; });
    // A missing parent or an id already met ends the climb, and the path starts from the last
    // group reached.
    if (parent == groups.end() || !seen.insert(parent->id).second) break;
    names.push_back(parent->name);
    at = &*parent;
  }
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += " / ";
    path += *name;
  }
  return path;
}

}  // namespace qv::accounting
