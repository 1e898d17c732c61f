// What the history and bookings lists show and export: sums by payment mode and by day,
// booking figures, the list cards, the sale detail's rows and the CSV/XLSX rows.
#pragma once

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/services.h"
#include "core/pos/records.h"
#include "core/storage/record_store.h"

namespace qv::pos {

// The figures the summary sums, read straight from the stored records (views into them).
struct SaleKeys {
  std::string_view mode;
  std::string_view date;
  double total = 0;
};
std::vector<SaleKeys> saleKeys(const boost::json::array& storedTransactions);

struct ModeTotal {
  std::string mode;
  double total = 0;
  const std::string& key() const { return mode; }
};
// Sums of `total` per `payment_mode`, in the order the modes first occur in the list.
std::vector<ModeTotal> paymentModeTotals(const std::vector<SaleKeys>& sales);
std::vector<ModeTotal> paymentModeTotals(const std::vector<PosTransaction>& transactions);

struct DayTotal {
  std::string date;  // DD/MM/YYYY as recorded
  double total = 0;
  const std::string& key() const { return date; }
};
// Sums of `total` per recorded `date`, newest day first (unreadable dates last).
std::vector<DayTotal> dailyTotals(const std::vector<SaleKeys>& sales);
std::vector<DayTotal> dailyTotals(const std::vector<PosTransaction>& transactions);

struct BookingFigures {
  size_t itemCount = 0;
  double quantity = 0;
  double gross = 0;  // price × quantity summed, before discount and tax, rounded
};
BookingFigures bookingFigures(const Booking& booking);

// An ISO-8601 UTC timestamp as the local DD/MM/YYYY HH:MM; empty when it does not read.
std::string localStamp(std::string_view iso, const platform::Clock& clock);

// "1 item", "3 items", "1.5 items".
std::string itemCountText(double quantity);

// The sums History shows of every sale, kept beside the sales so that opening it reads only
// the cards it shows: {"modes":[[mode,total],...], "days":[[date,total],...]}, each key in the
// order it first occurs in the list (newest first), as paymentModeTotals and dailyTotals sum.
boost::json::value salesSummary(const boost::json::array& storedTransactions);
// `summary` with the sales `front` put in front of its list; null when `summary` is not one.
void addSalesInFront(boost::json::value& summary, const boost::json::array& front);
// The two as the record store keeps them for the sales list.
storage::RecordStore::ListSummarizer salesSummarizer();

// ---- views ----
// {count, cards:[the first page's], modes:[{mode,total}], days:[{date,total}]}, amounts as
// text: from how many sales there are, the first page of them and their summary.
boost::json::object historyView(size_t count, const boost::json::array& firstPage,
                                const boost::json::value& summary, const platform::Clock& clock);
// The same from the whole stored list, its first `limit` cards.
boost::json::object historyView(const boost::json::array& storedTransactions, size_t limit,
                                const platform::Clock& clock);
// The cards of the stored transactions from `offset`, at most `limit` of them.
boost::json::array historyCards(const boost::json::array& storedTransactions, size_t offset,
                                size_t limit, const platform::Clock& clock);
// The detail dialog's header, customer box, item rows, totals rows and payment band.
boost::json::object saleDetailView(const PosTransaction& transaction, const platform::Clock& clock);
// {rows:[...]} for the bookings list.
boost::json::object bookingsView(const std::vector<Booking>& bookings, std::string_view symbol,
                                 const platform::Clock& clock);

// ---- exports ----
boost::json::array transactionsCsvRows(const std::vector<PosTransaction>& transactions);
boost::json::array transactionsWorkbook(const std::vector<PosTransaction>& transactions);
boost::json::array bookingsCsvRows(const std::vector<Booking>& bookings, const platform::Clock& clock);

}  // namespace qv::pos
