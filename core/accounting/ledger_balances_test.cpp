#include "core/accounting/ledger_balances.h"

#include <gtest/gtest.h>

#include <tuple>

#include "core/accounting/book_fixture.h"
#include "core/storage/record_store.h"

namespace qv::accounting {
namespace {

using namespace testing;
const std::string CASH(L.cash);
const std::string SALES(L.sales);
const std::string CAPITAL(L.capital);

const LedgerBalance& row(const std::vector<LedgerBalance>& rows, const std::string& id) {
  for (const auto& r : rows) {
    if (r.ledger_id == id) return r;
  }
  throw std::runtime_error("no row for " + id);
}

struct LedgerBalancesTest : ::testing::Test {
  Book book;
  void SetUp() override { ASSERT_TRUE(book.store.seedDefaultsIfNeeded()); }
};

TEST_F(LedgerBalancesTest, OpeningBalanceCountsInEveryRange) {
  const std::string deposit = book.ledger("Deposit", G.investments, 500, DEBIT);
  book.on("2025-05-10", {debit(CASH, 100), credit(SALES, 100)});
  const DateRange ranges[] = {{}, {"2025-06-01", ""}, {"", "2025-01-01"},
                              {"2025-05-10", "2025-05-10"}, {"2030-01-01", "2030-12-31"}};
  for (const auto& range : ranges) {
    const auto rows = computeLedgerBalances(book.store, range);
    const auto& r = row(rows, deposit);
    EXPECT_EQ(r.debit, 500) << range.from << ".." << range.to;
    EXPECT_EQ(r.credit, 0);
    EXPECT_EQ(r.net, 500);
    EXPECT_EQ(r.group_name, "Investments");
    EXPECT_EQ(r.nature, "asset");
  }
}

TEST_F(LedgerBalancesTest, RangeEndsAreInclusive) {
  for (const char* date : {"2025-04-01", "2025-04-15", "2025-04-30"}) {
    book.on(date, {debit(CASH, 10), credit(SALES, 10)});
  }
  struct Case {
    DateRange range;
    double cash;
  } cases[] = {
      {{"2025-04-01", "2025-04-30"}, 30}, {{"2025-04-02", "2025-04-30"}, 20},
      {{"2025-04-01", "2025-04-29"}, 20}, {{"2025-04-15", "2025-04-15"}, 10},
      {{"", "2025-04-01"}, 10},           {{"2025-04-30", ""}, 10},
      {{}, 30},                           {{"2025-05-01", ""}, 0},
  };
  for (const auto& c : cases) {
    const auto rows = computeLedgerBalances(book.store, c.range);
    EXPECT_EQ(row(rows, CASH).debit, c.cash) << c.range.from << ".." << c.range.to;
    EXPECT_EQ(row(rows, SALES).credit, c.cash);
    EXPECT_EQ(row(rows, SALES).net, -c.cash);
  }
}

TEST_F(LedgerBalancesTest, UnknownLedgersAndLedgersWithoutAGroupCountNowhere) {
  const std::string orphan = book.ledger("Orphan", "grp-gone");
  book.on("2025-05-01", {debit(CASH, 70), credit("led-deleted", 30), credit(SALES, 40)});
  const auto rows = computeLedgerBalances(book.store, {});
  EXPECT_EQ(rows.size(), 12u);  // the default ledgers, in ledger-list order
  EXPECT_EQ(rows.front().ledger_id, CASH);
  for (const auto& r : rows) EXPECT_NE(r.ledger_id, orphan);
  EXPECT_EQ(row(rows, CASH).debit, 70);
  EXPECT_EQ(row(rows, SALES).credit, 40);
}

TEST_F(LedgerBalancesTest, SideTotalsAreRoundedAndNetComesFromTheUnroundedTotals) {
  // 0.1 + 0.2 is not 0.3 in binary; the totals are still shown to the cent.
  book.on("2025-05-01", {debit(CASH, 0.1), credit(SALES, 0.1)});
  book.on("2025-05-02", {debit(CASH, 0.2), credit(SALES, 0.2)});
  book.on("2025-05-03", {debit(CAPITAL, 0.005), credit(CASH, 0.005)});
  const auto rows = computeLedgerBalances(book.store, {});
  EXPECT_EQ(row(rows, CASH).debit, 0.3);
  EXPECT_EQ(row(rows, CASH).credit, 0.01);  // 0.005 rounds away from zero
  // 0.30000000000000004 - 0.005 is just above 0.295: the net is 0.30, not 0.30 - 0.01.
  EXPECT_EQ(row(rows, CASH).net, 0.3);
}

// The entries are indexed once per stored list; every change of the list is a new list.
TEST_F(LedgerBalancesTest, BalancesFollowTheStoredListAsItChanges) {
  const auto cash = [&] { return row(computeLedgerBalances(book.store, {}), CASH).debit; };
  const auto first = book.on("2025-05-01", {debit(CASH, 10), credit(SALES, 10)});
  EXPECT_EQ(cash(), 10);
  book.on("2025-05-02", {debit(CASH, 5), credit(SALES, 5)});
  EXPECT_EQ(cash(), 15);
  book.store.deleteVoucher(first.id);
  EXPECT_EQ(cash(), 5);
  // Entries the walk over the stored list skips are skipped here too.
  const std::string later = book.ledger("Later", G.investments);
  ASSERT_TRUE(book.records.writeRecord(ACC_VOUCHERS_KEY, R"([
    {"date":"2025-05-04","entries":[{"ledger_id":")" + later + R"(","type":"debit","amount":7},
      "not an entry", {"ledger_id":")" + CASH + R"(","type":"sideways","amount":100},
      {"ledger_id":")" + CASH + R"(","type":"debit"}, {"ledger_id":")" + CASH + R"(","type":"credit","amount":2}]},
    {"date":"2025-05-05","entries":"none"}, "not a voucher",
    {"date":"2025-05-06","entries":[{"ledger_id":")" + CASH + R"(","type":"debit","amount":3}]}
  ])"));
  const auto rows = computeLedgerBalances(book.store, {});
  EXPECT_EQ(row(rows, later).debit, 7);
  EXPECT_EQ(row(rows, CASH).debit, 3);  // the debit without an amount counts as 0
  EXPECT_EQ(row(rows, CASH).credit, 2);
  EXPECT_EQ(row(computeLedgerBalances(book.store, {"2025-05-05", ""}), CASH).debit, 3);
}

// Balances need only the vouchers' entries: they are indexed a page of stored vouchers at a
// time (the list never held parsed) and the index is kept until the list changes.
TEST_F(LedgerBalancesTest, TheVouchersAreIndexedPageByPageAndKeptUntilTheyChange) {
  book.env.local.supportListRows(true);  // as the desktop engine keeps them
  book.on("2025-05-01", {debit(CASH, 10), credit(SALES, 10)});
  book.on("2025-05-02", {debit(CASH, 5), credit(SALES, 5), debit(CAPITAL, 1.25)}, "payment");
  ASSERT_TRUE(book.records.prependJson(ACC_VOUCHERS_KEY, {boost::json::value("not a voucher")}));
  storage::RecordStore fresh(book.env.services());
  AccountingStore store(fresh);
  const std::string vouchers(ACC_VOUCHERS_KEY);
  const int reads = book.env.local.rowReads(vouchers);
  EXPECT_EQ(row(computeLedgerBalances(store, {}), CASH).debit, 15);
  EXPECT_EQ(book.env.local.rowReads(vouchers), reads);

  // The index made from pages holds what the one over the parsed list holds.
  const EntryIndex* paged = &StoredBook(store).entryIndex();
  EXPECT_EQ(paged, &StoredBook(store).entryIndex());  // kept
  const StoredBook parsed(store);
  const EntryIndex& whole = parsed.parsedEntryIndex();
  EXPECT_GT(book.env.local.rowReads(vouchers), reads);  // this one read the whole list
  ASSERT_EQ(paged->vouchers.size(), whole.vouchers.size());
  for (size_t v = 0; v < whole.vouchers.size(); ++v) {
    const auto& a = paged->vouchers[v];
    const auto& b = whole.vouchers[v];
    EXPECT_EQ(a.stored, nullptr);
    EXPECT_EQ(std::tie(a.date, a.created_at, a.type, a.position, a.firstEntry, a.entryCount),
              std::tie(b.date, b.created_at, b.type, b.position, b.firstEntry, b.entryCount));
  }
  ASSERT_EQ(paged->entries.size(), whole.entries.size());
  for (size_t e = 0; e < whole.entries.size(); ++e) {
    EXPECT_EQ(paged->ledgerIds[paged->entries[e].ledger], whole.ledgerIds[whole.entries[e].ledger]);
    EXPECT_EQ(paged->entries[e].side, whole.entries[e].side);
    EXPECT_EQ(paged->entries[e].amount, whole.entries[e].amount);
  }

  // A voucher added by another store: the index is made again.
  book.on("2025-05-03", {debit(CASH, 2), credit(SALES, 2)});
  EXPECT_EQ(row(computeLedgerBalances(store, {}), CASH).debit, 17);
}

}  // namespace
}  // namespace qv::accounting
