// The Reports view's figures: revenue, tax and payment split of a period with its bar chart,
// the product-and-service analysis, and the all-time customer ledger.
//
// The view works on a snapshot of the stored sales taken when it opens (or is refreshed):
// each sale is read once into a compact form with its instant and local calendar time, so
// every later view or period switch is one pass over plain structs with no clock calls. The
// snapshot owns its texts, so it is built from the list a page at a time and outlives it; it
// is kept for the next opening while the stored sales are unchanged or only have sales put in
// front of them, and can be made ahead, a slice of the list at a time (SnapshotCache).
//
//   auto snapshot = reports::SalesSnapshot::from(storedTransactions, settingsSymbol, clock);
//   auto view = reports::overviewView(snapshot, Period::Week, "ravi", clock);
#pragma once

#include <boost/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/platform/local_times.h"
#include "core/platform/services.h"
#include "core/storage/record_store.h"

namespace qv::admin::reports {

enum class Period { Today, Week, Month, Year };
enum class ProductSort { Revenue, Qty, Name };

std::optional<Period> periodFromKey(std::string_view key);
std::optional<ProductSort> productSortFromKey(std::string_view key);
std::string_view periodKey(Period period);
// The key with a capital first letter: "Today", "Week", "Month", "Year".
std::string periodLabel(Period period);

// Texts are views into the memory of the snapshot that holds the sale.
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

// Memory that never moves for the snapshot's texts and lines: blocks of a fixed size, so
// views into it stay valid as more is added and when the snapshot moves, and no more than a
// block lies unused (a buffer grown by doubling keeps up to half of itself spare).
class SnapshotMemory {
 public:
  SnapshotMemory() = default;
  // Moved from, it hands out nothing more from the blocks it gave away.
  SnapshotMemory(SnapshotMemory&& other) noexcept { *this = std::move(other); }
  SnapshotMemory& operator=(SnapshotMemory&& other) noexcept {
    blocks_ = std::move(other.blocks_);
    next_ = std::exchange(other.next_, nullptr);
    left_ = std::exchange(other.left_, 0);
    return *this;
  }
  // `bytes` aligned to `align` (a power of two, at most that of max_align_t).
  void* allocate(size_t bytes, size_t align);
  std::string_view copy(std::string_view text);

 private:
  static constexpr size_t kBlockBytes = size_t{1} << 20;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
};

// Built once per opening: 100,000 sales cost a few hundred allocations, not millions. Movable
// (its memory moves with it), never copied.
struct SalesSnapshot {
  std::vector<ReportSale> sales;  // stored order: newest first
  std::string symbol;             // the settings' symbol, or "₹" when empty

  // `stored` is the parsed sales list (null or anything but a list reads as no sales); the
  // snapshot keeps nothing of it.
  static SalesSnapshot from(std::shared_ptr<const boost::json::value> stored, std::string_view settingsSymbol,
                            const platform::Clock& clock);

  SalesSnapshot() = default;
  SalesSnapshot(SalesSnapshot&&) = default;
  SalesSnapshot& operator=(SalesSnapshot&&) = default;
  SalesSnapshot(const SalesSnapshot&) = delete;
  SalesSnapshot& operator=(const SalesSnapshot&) = delete;

 private:
  friend class SnapshotBuilder;
  SnapshotMemory memory_;
};

// Makes a snapshot of the stored list handed over in pages, in order; a page need not outlive
// `add`. Texts that recur across sales (a product's name, a customer's phone, the payment
// mode) are held once.
//
//   SnapshotBuilder builder(symbol, clock, store.countElements(key));
//   store.forEachPage(key, 2000, [&](auto page) { builder.add(page); });
//   SalesSnapshot snapshot = std::move(builder).finish();
class SnapshotBuilder {
 public:
  // `expectedSales`: how many the list holds, when known (the snapshot's table is sized once).
  SnapshotBuilder(std::string_view settingsSymbol, const platform::Clock& clock, size_t expectedSales = 0);
  // Sales after those already added.
  void add(std::span<const boost::json::value> stored);
  // Sales put in front of the list since (newest first, as stored), in front of those added.
  void addFront(std::span<const boost::json::value> stored);
  // The snapshot as far as it is built.
  const SalesSnapshot& snapshot() const { return snapshot_; }
  SalesSnapshot finish() &&;

 private:
  std::string_view kept(std::string_view text);  // a text that may recur, held once
  std::string_view copied(std::string_view text);
  // Each sale of `stored` made into the snapshot's form and handed to `put`.
  template <class Put>
  void eachSale(std::span<const boost::json::value> stored, Put put);

  SalesSnapshot snapshot_;
  // Local times from the zone's offsets learned a day at a time: asked of the clock one by one
  // they were a trip into the page's Date per sale in the browser build.
  platform::LocalTimes local_;
  std::unordered_set<std::string_view> known_;
};

// How the stored sales run in time, kept with the sums beside the sales list (member "order"
// of its summary, carried as the counter puts sales in front) so that a snapshot read from the
// front of the list can tell when it holds every sale of a period without reading the rest:
// the last `sortedTail` of the `count` sales carry instants (read without a zone) that never
// grow from front to back, the first of them at `newest`. The counter's sales come in time
// order; a clock set back, or a sale whose time does not read, ends the run there.
struct SalesOrder {
  size_t count = 0;
  size_t sortedTail = 0;
  std::optional<int64_t> newest;
  // The first position of the run.
  size_t sortedFrom() const { return count - sortedTail; }
};
SalesOrder salesOrder(const boost::json::array& stored);
// `order` with the sales `front` (newest first, as stored) put in front of its list.
void addInFront(SalesOrder& order, const boost::json::array& front);
// The order kept in a summary; nothing when it holds none.
std::optional<SalesOrder> salesOrderIn(const boost::json::value& summary);
// `summarizer`'s summary of the sales list with the order kept beside its own members.
storage::RecordStore::ListSummarizer withSalesOrder(storage::RecordStore::ListSummarizer summarizer);

// The snapshot kept from one opening of the Reports view to the next while it still describes
// the stored sales, the symbol is the same and the clock (the same one, in the same zone)
// still gives the local times it holds. Where the storage keeps change stamps, sales the
// record store has only put in front of the list since (the counter's) are added in front of
// it, and the snapshot can be made ahead of the first opening a slice at a time (`prepare`).
// Where the sales' order is kept beside them (SalesOrder), an opening reads no further and a
// view reads on only until the snapshot holds every sale of its period (`cover`).
//
//   auto [snapshot, built, added] = cache.open(store, kTransactions, symbol, clock);
//   cache.cover(store, kTransactions, periodBounds(Period::Week, clock).start);
//   ... views of the week over `snapshot` ...
//   cache.close();
class SnapshotCache {
 public:
  // Sales read a page at a time: at 100,000 sales a page parses to some 15 MB, where the
  // whole list parses to 700 MB.
  static constexpr size_t kPageSales = 2000;
  // A step of `prepare` reads pages of this many sales while less than kPrepareStepMs have
  // passed. In the desktop program's page at 100,000 sales a page of 200 took 19-24 ms (the
  // engine opening its rows, the core parsing them), and 45-60 ms when the engine was writing a
  // backup file on another thread or the core's memory grew; pages of 100 keep a step well
  // under 50 ms. A step is then one page, now and then two.
  static constexpr size_t kPrepareSales = 100;
  static constexpr int64_t kPrepareStepMs = 8;
  // The first step of a preparation reads only this many: it also pays for the page's first
  // use of the row-reading and parsing code (25-40 ms), which a page of 200 took past 50 ms.
  static constexpr size_t kPrepareFirstSales = 20;

  struct Opened {
    const SalesSnapshot& snapshot;
    bool built;    // this opening read the list (wholly or what a preparation had not), else
                   // the snapshot was ready
    size_t added;  // sales recorded since the snapshot was made, put in front of it now
  };
  // The sales stored under `key`. Where the storage gives the list's change stamp, the
  // snapshot describes them while the stamp is the one it was built at, or while the record
  // store has only put sales in front of them since (those are read and added), and is built
  // from the list a page at a time (nothing of it kept), finishing what `prepare` began; when
  // the sales' order is kept beside them it may hold only the newest sales, and `cover` reads
  // on. Otherwise as open(store.readJson(key), ...).
  Opened open(storage::RecordStore& store, std::string_view key, std::string_view settingsSymbol,
              const platform::Clock& clock, size_t pageSales = kPageSales);
  // Makes the snapshot of the sales under `key` ahead of an opening, reading a page of
  // `pageSales` more of them (kPrepareFirstSales at most while none is read), and more pages
  // until `forMs` have passed on `clock`; answers
  // whether it is ready (the next opening then reads at most the sales recorded meanwhile).
  // Sales put in front meanwhile are added as in `open`; any other change starts it again.
  // While the view is open it reads on at the end of the snapshot, and only while the sales are
  // as the view has them. Where the storage keeps no change stamps, or while the view is open
  // on sales changed since, it does nothing and answers true.
  bool prepare(storage::RecordStore& store, std::string_view key, std::string_view settingsSymbol,
               const platform::Clock& clock, size_t pageSales = kPrepareSales, int64_t forMs = 0);
  // The sales list parsed: the snapshot describes it while the record store answers this same
  // parse, still alive (it answers the same one while the stored list is unchanged).
  Opened open(std::shared_ptr<const boost::json::value> stored, std::string_view settingsSymbol,
              const platform::Clock& clock);
  // The snapshot between open and close, else null.
  const SalesSnapshot* opened() const { return open_ ? &builder_->snapshot() : nullptr; }
  // Keeps the snapshot for the next opening.
  void close() { open_ = false; }
  // Whether the snapshot holds every sale at or after `since` (all of them when nothing).
  bool covers(std::optional<int64_t> since) const;
  // While open: reads on until the snapshot holds every sale at or after `since` (epoch ms),
  // all of them when nothing is given. The snapshot only grows at its end, so the indices a
  // view handed out stay valid. Pages start at `firstPageSales` and double up to kPageSales.
  void cover(storage::RecordStore& store, std::string_view key, std::optional<int64_t> since,
             size_t firstPageSales = kPrepareSales);

 private:
  struct Progress {
    bool ready = false;  // the snapshot describes the whole list
    bool read = false;   // rows besides those put in front were read
    size_t added = 0;    // sales put in front
  };
  // Brings the snapshot up to the list at `stamp`, reading pages of `pageSales` of the rows not
  // read yet while `another()` says so. A new start sizes the snapshot's table by the engine's
  // count of the rows when `sized` (one allocation for a whole read; in a step of `prepare` the
  // count and the table's 25 MB at 100,000 sales would be a step of their own).
  Progress follow(storage::RecordStore& store, std::string_view key, uint64_t stamp,
                  std::string_view settingsSymbol, const platform::Clock& clock, size_t pageSales,
                  bool sized, const std::function<bool()>& another);
  // The first position of the list's run in time order at its change stamp now, from the
  // summary kept beside it (nothing when none is kept).
  static std::optional<size_t> sortedFrom(storage::RecordStore& store, std::string_view key);
  // Read whole at `stamp`: a summary kept beside the sales before their order was gets it.
  void keepOrder(storage::RecordStore& store, std::string_view key, uint64_t stamp);
  // Whether the snapshot may serve again for `settingsSymbol` and `clock`, whatever the list.
  bool keeps(std::string_view settingsSymbol, const platform::Clock& clock) const;
  // The old snapshot goes first (two snapshots of 100,000 sales at once are a hundred megabytes
  // more); the builder of the new one starts empty.
  void startBuilding(std::string_view settingsSymbol, const platform::Clock& clock, size_t expectedSales);

  // Holds the snapshot, built or being built (never null once opened), with the memory and
  // recurring texts that sales put in front later share.
  std::optional<SnapshotBuilder> builder_;
  // What the snapshot was built from: a parse of the list (never kept alive here: held, the
  // list would be copied whole by the next sale, the record store changes a list in place only
  // when no one else holds it), or the list's first `read_` elements as they were at a change
  // stamp (all of them when `whole_`).
  std::weak_ptr<const boost::json::value> parse_;
  std::optional<uint64_t> stamp_;
  size_t read_ = 0;
  bool whole_ = false;
  // Where the list at `stamp_` runs in time order (the order kept beside it), and the instant
  // of its element `read_ - 1` (the last one a page brought): once that element is in the run,
  // every sale after it is no newer.
  std::optional<size_t> sortedFrom_;
  std::optional<int64_t> lastAt_;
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
