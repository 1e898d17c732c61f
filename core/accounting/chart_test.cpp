/*
 * Tests the default chart and the rules that guard it. The chart test builds the seeded records
 * and checks that their ids and parents fit together. The other tests use small hand-made groups
 * and ledgers whose names tell their role, and run tables of cases through the deletion and cycle
 * checks. Where a record breaks two rules at once, the expected reason pins down which rule is
 * checked first.
 */
#include "core/accounting/chart.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::accounting {
namespace {

TEST(DefaultChart, GroupsAndLedgersFormOneConsistentTree) {
  const auto groups = defaultGroups("2026-01-15T05:00:00.000Z");
  const auto ledgers = defaultLedgers("2026-01-15T05:00:00.000Z");
  ASSERT_EQ(groups.size(), 18u);
  ASSERT_EQ(ledgers.size(), 12u);

  // Filled completely before parents are looked up, so the parent test does not depend on the
  // order of the groups. Its final size of 18 also proves that no two groups share an id.
  std::set<std::string> groupIds;
  int profitAndLoss = 0;
  for (const auto& group : groups) {
    groupIds.insert(group.id);
    EXPECT_TRUE(group.is_default);
    EXPECT_EQ(group.created_at, "2026-01-15T05:00:00.000Z");
    // Comparing the two booleans tests both directions: income and expense groups must carry the
    // flag, and the others must not.
    EXPECT_EQ(group.is_pl, group.nature == nature::income || group.nature == nature::expense)
        << group.id;
    profitAndLoss += group.is_pl;
  }
  // Three income groups and three expense groups, each adding 1 to the count.
  EXPECT_EQ(profitAndLoss, 6);
  EXPECT_EQ(groupIds.size(), 18u);
  for (const auto& group : groups) {
    if (group.parent_id) EXPECT_TRUE(groupIds.count(*group.parent_id)) << group.id;
  }
  for (const auto& ledger : ledgers) {
    EXPECT_TRUE(groupIds.count(ledger.group_id)) << ledger.id;
    EXPECT_TRUE(ledger.is_default);
    EXPECT_EQ(ledger.opening_balance, 0);
    EXPECT_EQ(ledger.opening_type, DEBIT);
  }
  // Seed order is table order; the first and last of each are fixed points.
  EXPECT_EQ(groups.front().id, "grp-capital");
  EXPECT_EQ(groups.back().id, "grp-indirect-exp");
  EXPECT_EQ(groups[3].name, "Duties & Taxes");
  EXPECT_EQ(groups[3].parent_id, "grp-current-liab");
  EXPECT_EQ(ledgers.front().id, "led-cash");
  EXPECT_EQ(ledgers[7].name, "Owner's Capital A/c");
  EXPECT_EQ(ledgers.back().group_id, "grp-direct-exp");
}

// Builds a bare group with its id as its name. Without a parent argument it is a top-level group.
Group group(std::string id, std::optional<std::string> parent = std::nullopt,
            bool isDefault = false) {
  Group g;
  g.id = std::move(id);
  g.name = g.id;
  g.parent_id = std::move(parent);
  g.is_default = isDefault;
  return g;
}

Ledger ledger(std::string id, std::string groupId, bool isDefault = false) {
  Ledger l;
  l.id = std::move(id);
  l.name = l.id;
  l.group_id = std::move(groupId);
  l.is_default = isDefault;
  return l;
}

TEST(DeletionRules, GroupChecksRunInOrder) {
  const std::vector<Group> groups{group("grp-cash", std::nullopt, true), group("parent"),
                                  group("child", "parent"), group("with-ledger"),
                                  group("empty"), group("both")};
  std::vector<Group> withBoth = groups;
  // Now "both" has a child here and a ledger in the list below, so its expected reason shows that
  // children are checked before ledgers.
  withBoth.push_back(group("both-child", "both"));
  const std::vector<Ledger> ledgers{ledger("l1", "with-ledger"), ledger("l2", "both")};

  struct Case {
    const char* id;
    bool ok;
    const char* reason;
  } cases[] = {
      {"nope", false, "Group not found."},
      {"grp-cash", false, "Cannot delete a default group."},
      {"parent", false, "Group has child groups — delete those first."},
      {"both", false, "Group has child groups — delete those first."},
      {"with-ledger", false, "Group has ledgers — reassign or delete them first."},
      {"empty", true, ""},
  };
  for (const auto& c : cases) {
    const Result result = checkGroupDeletion(c.id, withBoth, ledgers);
    EXPECT_EQ(result.ok, c.ok) << c.id;
    EXPECT_EQ(result.reason, c.reason) << c.id;
  }
}

TEST(DeletionRules, LedgerChecksRunInOrder) {
  const std::vector<Ledger> ledgers{ledger("led-cash", "grp-cash", true), ledger("used", "g"),
                                    ledger("free", "g")};
  Voucher voucher;
  // The default ledger also has an entry, so the "led-cash" case proves that the default rule
  // answers before the voucher rule.
  voucher.entries = {{"led-cash", 10, "debit", {}}, {"used", 10, "credit", {}}};
  const std::vector<Voucher> vouchers{voucher};

  struct Case {
    const char* id;
    bool ok;
    const char* reason;
  } cases[] = {
      {"nope", false, "Ledger not found."},
      {"led-cash", false, "Cannot delete a default ledger."},
      {"used", false, "Ledger has voucher entries — delete those vouchers first."},
      {"free", true, ""},
  };
  for (const auto& c : cases) {
    const Result result = checkLedgerDeletion(c.id, ledgers, vouchers);
    EXPECT_EQ(result.ok, c.ok) << c.id;
    EXPECT_EQ(result.reason, c.reason) << c.id;
  }
  // The same ledger passes once there are no vouchers, so its refusal above came from the entry
  // alone.
  EXPECT_TRUE(checkLedgerDeletion("used", ledgers, {}).ok);
}

TEST(GroupTree, AParentChoiceThatLoopsBackIsDetected) {
  // a ← b ← c (c's parent is b, b's parent is a)
  const std::vector<Group> groups{group("a"), group("b", "a"), group("c", "b")};
  // The looping cases reach "a" at different depths: at once when it is its own parent, after one
  // step from b and after two from c. The others end at a top-level group, at no parent or at an
  // unknown id.
  struct Case {
    const char* id;
    std::optional<std::string> parent;
    bool loops;
  } cases[] = {
      {"a", "a", true},  {"a", "c", true},  {"a", "b", true},
      {"c", "a", false}, {"b", std::nullopt, false}, {"a", "missing", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wouldCreateCycle(c.id, c.parent, groups), c.loops)
        << c.id << " under " << c.parent.value_or("(top)");
  }
}

}  // namespace
}  // namespace qv::accounting
