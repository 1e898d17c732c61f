// The Reports view's figures: revenue, tax and payment split of a period with its bar chart,
// the product-and-service analysis, and the all-time customer ledger.
//
// The view works on a snapshot of the stored sales taken when it opens (or is refreshed):
// each sale is read once into a compact form with its instant and local calendar time, so
// every later view or period switch is one pass over plain structs with no clock calls. The
// snapshot is kept for the next opening while the stored sales are unchanged (SnapshotCache).
//
//   auto snapshot = reports::SalesSnapshot::from(storedTransactions, settingsSymbol, clock);
//   auto view = reports::overviewView(snapshot, Period::Week, "ravi", clock);
#pragma once

#include <boost/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/local_times.h"
#include "core/platform/services.h"

namespace qv::admin::reports {

enum class Period { Today, Week, Month, Year };
enum class ProductSort { Revenue, Qty, Name };

std::optional<Period> periodFromKey(std::string_view key);
std::optional<ProductSort> productSortFromKey(std::string_view key);
std::string_view periodKey(Period period);
// The key with a capital first letter: "Today", "Week", "Month", "Year".
std::string periodLabel(Period period);

// Texts are views into the stored list the snapshot keeps alive.
struct ReportLine {
  std::string_view name, sku, icon;
  double price = 0, quantity = 0;
  double amount() const { return price * quantity; }
};

struct ReportSale {
  std::string_view invoice_number;
  std::string_view created_at;           // as stored
  std::optional<int64_t> at;             // the instant; none when created_at does not parse
  platform::LocalDateTime local;         // local calendar time of `at`
  int64_t localDay = 0;                  // days since 1970-01-01 of the local date
  double total = 0, subtotal = 0, tax_amount = 0, tax_rate = 0, total_qty = 0, received = 0;
  std::optional<double> balance;         // a missing balance counts as 0 where it is summed
  bool tax_enabled = false;
  std::string_view payment_mode;
  std::string_view name, phone, address;  // the customer, "" when absent
  std::span<const ReportLine> items;
  std::string_view haystack;              // lower-cased searchable texts, for the search
};

// Built once per opening: the sales hold views into the stored list (kept alive here) and
// into two shared buffers, so 10,000 sales cost a handful of allocations, not a quarter million.
// Movable (the buffers move with it), never copied.
struct SalesSnapshot {
  std::vector<ReportSale> sales;  // stored order: newest first
  std::string symbol;             // the settings' symbol, or "₹" when empty

  // `stored` is the parsed sales list (anything but a list reads as no sales).
  static SalesSnapshot from(std::shared_ptr<const boost::json::value> stored, std::string_view settingsSymbol,
                            const platform::Clock& clock);

  SalesSnapshot() = default;
  SalesSnapshot(SalesSnapshot&&) = default;
  SalesSnapshot& operator=(SalesSnapshot&&) = default;
  SalesSnapshot(const SalesSnapshot&) = delete;
  SalesSnapshot& operator=(const SalesSnapshot&) = delete;

 private:
  friend class SnapshotCache;
  std::shared_ptr<const boost::json::value> source_;
  std::vector<ReportLine> lines_;
  std::string haystacks_;
};

// The snapshot kept from one opening of the Reports view to the next while it still describes
// the stored sales: built again only when the record store answers another parse of the sales
// list (it answers the same one while the stored list is unchanged), when the symbol differs,
// or when the clock (another one, or its zone) no longer gives the local times it holds.
//
//   auto [snapshot, built] = cache.open(store.readJson(kTransactions), symbol, clock);
//   ... views of `snapshot` ...
//   cache.close();
class SnapshotCache {
 public:
  struct Opened {
    const SalesSnapshot& snapshot;
    bool built;  // for this opening, else kept from the last
  };
  Opened open(std::shared_ptr<const boost::json::value> stored, std::string_view settingsSymbol,
              const platform::Clock& clock);
  // The snapshot between open and close, else null.
  const SalesSnapshot* opened() const { return open_ ? &snapshot_ : nullptr; }
  // Keeps the snapshot but lets go of the list it was built from. Held here, the list would be
  // copied whole by the next sale (the record store changes a list in place only when no one
  // else holds it) and kept alive beside its successor; let go, it is freed when it changes.
  // The snapshot's texts are views into it, so it serves again only when the record store
  // answers that same list, still alive.
  void close();

 private:
  SalesSnapshot snapshot_;
  std::weak_ptr<const boost::json::value> closedOn_;
  // The local times the snapshot holds were learned from `clock_` by `local_`, which tells
  // whether the clock still gives them.
  std::unique_ptr<platform::LocalTimes> local_;
  const platform::Clock* clock_ = nullptr;
  bool open_ = false;
};

// ISO-8601 instant as the page's Date parses it (UTC when no offset is written); none when
// it does not read.
std::optional<int64_t> parseInstant(std::string_view text);

// Start (inclusive) and end (exclusive) of a period, in epoch milliseconds.
struct PeriodBounds {
  int64_t start = 0, end = 0;
  bool contains(const ReportSale& sale) const { return sale.at && start <= *sale.at && *sale.at < end; }
};
PeriodBounds periodBounds(Period period, const platform::Clock& clock);

struct PeriodFigures {
  size_t invoices = 0;
  double revenue = 0, cash = 0, upi = 0, tax = 0, items = 0;
};

struct Bar {
  std::string label;
  double value = 0;
};
// round(value ÷ max(largest, 1) × 80) px, at least 4 px above 0, none at 0.
int barHeight(double value, double largest);

struct Overview {
  std::vector<size_t> invoices;  // indices into the snapshot, stored order
  PeriodFigures figures;
  std::vector<Bar> bars;
};
Overview overview(const SalesSnapshot& snapshot, Period period, const platform::Clock& clock);

struct ProductRow {
  std::string key, name, sku, icon;
  double qty = 0, revenue = 0;  // revenue rounded after each addition
  int txCount = 0;
};

struct ProductAnalysis {
  std::vector<size_t> invoices;
  PeriodFigures figures;
  std::vector<ProductRow> rows;  // in the order they were met
  double units = 0;              // G
  std::optional<size_t> topSeller, topRevenue;
  double share(const ProductRow& row) const { return figures.revenue == 0 ? 0 : row.revenue / figures.revenue * 100; }
};
ProductAnalysis productAnalysis(const SalesSnapshot& snapshot, Period period, const platform::Clock& clock);
// Row positions in the chosen order (stable).
std::vector<size_t> sortedRows(const ProductAnalysis& analysis, ProductSort sort);

struct CustomerGroup {
  std::string key;  // the trimmed name, or "__walkin__"
  std::string name, phone, address;
  std::vector<size_t> invoices;  // stored order
  double spent = 0, due = 0;
  bool walkIn() const { return key == kWalkInKey; }
  static constexpr std::string_view kWalkInKey = "__walkin__";
};
// Every customer of all sales, by total spent descending (stable).
std::vector<CustomerGroup> customerGroups(const SalesSnapshot& snapshot);

// ---- search ----
// The search text trimmed and lower-cased; empty filters nothing.
std::string searchTerm(std::string_view text);
bool invoiceMatches(const ReportSale& sale, std::string_view term);
bool productMatches(const ProductRow& row, std::string_view term);
bool groupMatches(const CustomerGroup& group, const SalesSnapshot& snapshot, std::string_view term);

// ---- texts ----
// Fixed decimals the way the page writes them (exact ties away from zero).
std::string fixed(double value, int decimals);
// Unformatted when whole, else with `decimals`.
std::string quantityText(double value, int decimals);
// "₹12.50"
std::string money(double value, std::string_view symbol);
// Local DD/MM/YYYY HH:MM of a sale; empty when its created_at does not parse.
std::string dateTimeText(const ReportSale& sale);
// "1 invoice", "3 invoices"
std::string counted(double count, std::string_view word);

// ---- what the page draws ----
boost::json::object overviewView(const SalesSnapshot& snapshot, Period period, std::string_view search,
                                 const platform::Clock& clock);
boost::json::object productsView(const SalesSnapshot& snapshot, Period period, ProductSort sort,
                                 std::string_view search, const platform::Clock& clock);
boost::json::object ledgerView(const SalesSnapshot& snapshot, std::string_view search);
// An Overview row's detail: customer line, item table and total.
boost::json::object invoiceDetail(const SalesSnapshot& snapshot, size_t index);
// A ledger row's detail: phone, address and every invoice of the group.
boost::json::object customerDetail(const SalesSnapshot& snapshot, std::string_view key);

}  // namespace qv::admin::reports
