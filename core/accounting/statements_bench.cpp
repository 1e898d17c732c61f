// The six statements and the Accounts dashboard on a book of 20,000 and 200,000 vouchers (half of them point-of-sale
// sales, the other half the receipts that settle them) over 60 ledgers, cold (a fresh record
// store: decrypt and parse the stored lists, then compute) and warm (lists already parsed),
// in the ranges the screens open on: the current fiscal year, the balance sheet as of today.
// Beside them the same book written as a plain-text journal and balanced by the `ledger`
// command-line tool, against the native trial balance over the whole book read by a fresh
// record store (decrypt, parse and compute from nothing, as the tool does on every run).
// Prints how each figure grows from 20,000 to 200,000 vouchers and whether the targets hold.
// Figures are processor time: this machine is shared, and wall time would mostly measure the
// neighbours.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "core/accounting/balance_sheet.h"
#include "core/accounting/book_fixture.h"
#include "core/accounting/chart.h"
#include "core/accounting/dashboard.h"
#include "core/accounting/day_book.h"
#include "core/accounting/ledger_statement.h"
#include "core/accounting/profit_and_loss.h"
#include "core/accounting/trading_account.h"
#include "core/accounting/trial_balance.h"
#include "core/platform/calendar.h"
#include "core/pos/rounding.h"

extern char** environ;

namespace qv::accounting {
namespace {

namespace json = boost::json;
constexpr int kCustomers = 40;  // 12 default ledgers + 40 customers + 8 others = 60
const DateRange kFiscalYear{"2025-04-01", "2026-03-31"};  // the year active on the fixture's today
const std::string kToday = "2026-01-15";

struct BenchBook {
  testing::Book book;
  std::vector<std::string> ledgerNames;  // by id, for the journal
  std::filesystem::path journal;
};

std::string dateOfDay(int day) {  // days after 2024-04-01
  const auto t =
      platform::localDateTimeAt(platform::epochMillisOf(2024, 4, 1) + int64_t{day} * 86'400'000, 0);
  return platform::isoDate(t);
}

std::string money(double amount) {
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", amount);
  return out;
}

// Builds the book straight into storage (one write of the voucher list) and writes the same
// book as a journal for `ledger`.
std::unique_ptr<BenchBook> buildBook(int vouchers) {
  auto bench = std::make_unique<BenchBook>();
  auto& store = bench->book.store;
  (void)store.seedDefaultsIfNeeded();
  const auto& G = DEFAULT_GROUP_IDS;
  const auto& L = DEFAULT_LEDGER_IDS;
  std::vector<std::string> customers;
  for (int c = 0; c < kCustomers; ++c) {
    customers.push_back(
        bench->book.ledger("Customer " + std::to_string(c), std::string(G.sundry_debtors)));
  }
  for (const char* name : {"Rent", "Electricity", "Wages", "Repairs"}) {
    bench->book.ledger(name, std::string(G.indirect_expenses));
  }
  bench->book.ledger("Current Account", std::string(G.bank_accounts));
  bench->book.ledger("Savings Account", std::string(G.bank_accounts));
  bench->book.ledger("Supplier A", std::string(G.sundry_creditors));
  bench->book.ledger("Supplier B", std::string(G.sundry_creditors));
  std::map<std::string, std::string> accountOf;
  for (const auto& ledger : store.getLedgers()) accountOf[ledger.id] = ledger.name;

  const int sales = vouchers / 2;
  const int days = 655;  // 2024-04-01 to 2026-01-15
  json::array list;
  list.reserve(static_cast<size_t>(vouchers));
  std::ofstream journal;
  bench->journal = std::filesystem::temp_directory_path() /
                   ("qv-statements-" + std::to_string(vouchers) + ".journal");
  journal.open(bench->journal);
  const auto entry = [](std::string_view ledger, double amount, std::string_view side) {
    return json::object{{"ledger_id", ledger}, {"amount", amount}, {"type", side}};
  };
  for (int n = 0; n < sales; ++n) {
    const std::string date = dateOfDay(static_cast<int>(int64_t{n} * days / sales));
    const std::string invoice = "INV-" + std::to_string(n + 1);
    const std::string& customer = customers[static_cast<size_t>(n % kCustomers)];
    const double goods = 100 + (n * 37 % 5000) / 4.0;
    const double services = n % 3 ? 0 : 50;
    const double tax = pos::roundMoney((goods + services) * 0.18);
    const double total = pos::roundMoney(goods + services + tax);
    const std::string createdAt = date + "T05:00:00.000Z";
    json::array saleEntries{entry(customer, total, DEBIT), entry(L.sales, goods, CREDIT)};
    if (services > 0) saleEntries.push_back(entry(L.service_income, services, CREDIT));
    saleEntries.push_back(entry(L.gst_output, tax, CREDIT));
    list.push_back(json::object{
        {"id", "s-" + std::to_string(n)},
        {"type", "sales"},
        {"number", "POS-" + invoice},
        {"date", date},
        {"narration", "POS " + invoice + " — Customer " + std::to_string(n % kCustomers)},
        {"entries", std::move(saleEntries)},
        {"party_ledger_id", customer},
        {"source", "pos"},
        {"source_ref", "t-" + std::to_string(n)},
        {"created_at", createdAt}});
    const std::string_view money_ledger = n % 2 ? L.cash : L.upi_bank;
    list.push_back(json::object{
        {"id", "r-" + std::to_string(n)},
        {"type", "receipt"},
        {"number", "RCT-" + std::to_string(n + 1)},
        {"date", date},
        {"narration", "Receipt for " + invoice},
        {"entries", json::array{entry(money_ledger, total, DEBIT), entry(customer, total, CREDIT)}},
        {"source", "manual"},
        {"created_at", createdAt}});
    journal << date << " POS-" << invoice << "\n"
            << "    " << accountOf[customer] << "  " << money(total) << "\n"
            << "    " << accountOf[std::string(L.sales)] << "  " << money(-goods) << "\n";
    if (services > 0)
      journal << "    " << accountOf[std::string(L.service_income)] << "  " << money(-services)
              << "\n";
    journal << "    " << accountOf[std::string(L.gst_output)] << "  " << money(-tax) << "\n\n"
            << date << " RCT-" << n + 1 << "\n"
            << "    " << accountOf[std::string(money_ledger)] << "  " << money(total) << "\n"
            << "    " << accountOf[customer] << "  " << money(-total) << "\n\n";
  }
  std::reverse(list.begin(), list.end());  // the most recently added first, as stored
  if (!bench->book.records.writeJson(ACC_VOUCHERS_KEY, std::move(list))) return nullptr;
  return bench;
}

BenchBook& bookOf(int vouchers) {
  static std::map<int, std::unique_ptr<BenchBook>> books;
  auto& slot = books[vouchers];
  if (!slot) slot = buildBook(vouchers);
  return *slot;
}

// The six statements as the screens ask for them.
using Statement = void (*)(AccountingStore&);
void dayBook(AccountingStore& s) { benchmark::DoNotOptimize(dayBookText(s, kFiscalYear)); }
void ledgerStatement(AccountingStore& s) {
  benchmark::DoNotOptimize(buildLedgerStatement(s, DEFAULT_LEDGER_IDS.cash, kFiscalYear));
}
void trialBalance(AccountingStore& s) {
  benchmark::DoNotOptimize(computeTrialBalance(s, kFiscalYear));
}
void tradingAccount(AccountingStore& s) {
  benchmark::DoNotOptimize(computeTradingAccount(s, kFiscalYear));
}
void profitAndLoss(AccountingStore& s) {
  benchmark::DoNotOptimize(computeProfitAndLoss(s, kFiscalYear));
}
void balanceSheet(AccountingStore& s) { benchmark::DoNotOptimize(computeBalanceSheet(s, kToday)); }
// The Accounts dashboard: all-time result and balance sheet, the active year's result, counts
// and recent vouchers from one scan; beside it the same three statements computed one by one.
void dashboard(AccountingStore& s) { benchmark::DoNotOptimize(dashboardOf(s)); }
void dashboardStatementByStatement(AccountingStore& s) {
  benchmark::DoNotOptimize(computeProfitAndLoss(s, {}));
  benchmark::DoNotOptimize(computeBalanceSheet(s, ""));
  benchmark::DoNotOptimize(computeProfitAndLoss(s, kFiscalYear));
}
void trialBalanceAllTime(AccountingStore& s) {
  benchmark::DoNotOptimize(computeTrialBalance(s, {}));
}

void warm(benchmark::State& state, Statement statement) {
  auto& bench = bookOf(static_cast<int>(state.range(0)));
  statement(bench.book.store);  // parses once
  for (auto _ : state) statement(bench.book.store);
}

// After a change of the book: the stored lists differ from what the store last parsed, so
// they are decrypted and parsed again (in the store's own reused memory), then computed.
void cold(benchmark::State& state, Statement statement) {
  auto& bench = bookOf(static_cast<int>(state.range(0)));
  auto& local = bench.book.env.local;
  // Two encryptions of each list: switching between them is a change of every stored text.
  std::vector<std::pair<std::string_view, std::array<std::string, 2>>> variants;
  for (const auto key : {ACC_GROUPS_KEY, ACC_LEDGERS_KEY, ACC_VOUCHERS_KEY}) {
    const std::string text = *bench.book.records.readRecord(key);
    variants.push_back({key, {*local.getItem(key), bench.book.records.encryptValue(text)}});
  }
  size_t flip = 0;
  for (auto _ : state) {
    state.PauseTiming();
    flip ^= 1;
    for (const auto& [key, texts] : variants) (void)local.setItem(key, texts[flip]);
    state.ResumeTiming();
    statement(bench.book.store);
  }
}

// The first read after the program starts: a fresh record store, nothing decrypted or parsed
// and no memory of its own yet, as the `ledger` tool starts from nothing on every run.
void firstRead(benchmark::State& state, Statement statement) {
  auto& bench = bookOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    storage::RecordStore records(bench.book.env.services());
    AccountingStore store(records);
    statement(store);
  }
}

// The tool's own processor time (user + system, from the child's resource usage): on a
// machine shared with other work, wall time measures the neighbours more than the program.
void ledgerBalance(benchmark::State& state) {
  auto& bench = bookOf(static_cast<int>(state.range(0)));
  const std::string path = bench.journal.string();
  char* argv[] = {const_cast<char*>("ledger"), const_cast<char*>("-f"),
                  const_cast<char*>(path.c_str()), const_cast<char*>("balance"), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    if (posix_spawnp(&pid, "ledger", &quiet, nullptr, argv, environ) != 0 ||
        wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the ledger tool did not run (scripts/bench installs it)");
      break;
    }
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    state.SetIterationTime(seconds(usage.ru_utime) + seconds(usage.ru_stime));
  }
  posix_spawn_file_actions_destroy(&quiet);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
}

#define QV_STATEMENT(name)                            \
  BENCHMARK_CAPTURE(warm, name, &name)->Apply(sizes); \
  BENCHMARK_CAPTURE(cold, name, &name)->Apply(sizes)->MinTime(1);

QV_STATEMENT(dayBook)
QV_STATEMENT(ledgerStatement)
QV_STATEMENT(trialBalance)
QV_STATEMENT(tradingAccount)
QV_STATEMENT(profitAndLoss)
QV_STATEMENT(balanceSheet)
QV_STATEMENT(dashboard)
BENCHMARK_CAPTURE(warm, dashboardStatementByStatement, &dashboardStatementByStatement)->Apply(sizes);
BENCHMARK_CAPTURE(firstRead, trialBalanceAllTime, &trialBalanceAllTime)->Apply(sizes)->MinTime(1);
BENCHMARK(ledgerBalance)->Apply(sizes)->MinTime(1)->UseManualTime();

// Prints the table as usual, then the growth of each figure and the targets.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // e.g. cold/dayBook/20000/min_time:1.000: the name, then the size
      std::string name;
      int size = 0;
      const std::string full = run.benchmark_name();
      std::string_view rest = full;
      while (!rest.empty() && size == 0) {
        const auto part = rest.substr(0, rest.find('/'));
        rest.remove_prefix(std::min(rest.size(), part.size() + 1));
        if (!part.empty() && std::all_of(part.begin(), part.end(), ::isdigit)) {
          size = std::stoi(std::string(part));
        } else {
          name += (name.empty() ? "" : "/") + std::string(part);
        }
      }
      // Processor time throughout; the tool's comes as manual time.
      times_[name][size] =
          name == "ledgerBalance" ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nGrowth from 20,000 to 200,000 vouchers (processor ms):\n");
    for (const auto& [name, bySize] : times_) {
      if (bySize.count(20000) && bySize.count(200000)) {
        std::printf("  %-32s %9.2f -> %9.2f  x%.1f\n", name.c_str(), bySize.at(20000),
                    bySize.at(200000), bySize.at(200000) / bySize.at(20000));
      }
    }
    bool warmMet = true;
    for (const auto& [name, bySize] : times_) {
      if (name.rfind("warm/", 0) == 0 && bySize.count(20000) && bySize.at(20000) >= 10) {
        warmMet = false;
      }
    }
    std::printf("Target warm < 10 ms for every statement at 20,000: %s\n",
                warmMet ? "met" : "MISSED");
    const auto cold = times_.find("firstRead/trialBalanceAllTime");
    const auto tool = times_.find("ledgerBalance");
    if (cold != times_.end() && tool != times_.end()) {
      for (const int size : {20000, 200000}) {
        if (!cold->second.count(size) || !tool->second.count(size)) continue;
        std::printf(
            "Trial balance from a fresh start %.1f ms vs `ledger balance` %.1f ms at %d: %s\n",
            cold->second.at(size), tool->second.at(size), size,
            cold->second.at(size) < tool->second.at(size) ? "faster (met)" : "SLOWER (MISSED)");
      }
    } else {
      std::printf("`ledger balance` was not timed (is the ledger tool installed?)\n");
    }
  }

 private:
  std::map<std::string, std::map<int, double>> times_;
};

}  // namespace
}  // namespace qv::accounting

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qv::accounting::GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
