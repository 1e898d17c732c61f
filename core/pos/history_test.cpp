/*
 * Checks sums, views and export rows against small hand-made records, with the expected texts and
 * amounts written out. sale() and booking() build the records, and the tests then change the
 * fields they are about. IndiaClock fixes the zone, so the UTC timestamps in the records give the
 * same local texts on any machine. Stored lists are made with toJson, the views are compared as
 * JSON, and CSV rows go through exporting::csvText first, so quoting and line ends are checked
 * along with the columns.
 */
#include "core/pos/history.h"

#include <gtest/gtest.h>

#include "core/export/export.h"
#include "core/platform/calendar.h"

namespace qv::pos {
namespace {

namespace json = boost::json;

// Local time is India's (+05:30), as on the counter this was written for.
struct IndiaClock : platform::Clock {
  int64_t nowMillis() const override { return platform::epochMillisOf(2025, 1, 2, 9, 0); }
  // 330 is the offset in minutes, 5 × 60 + 30, so 04:35 UTC reads as 10:05 here.
  platform::LocalDateTime toLocal(int64_t ms) const override { return platform::localDateTimeAt(ms, 330); }
};

// A sale without item lines whose other fields follow from the mode and the total: "Pay Later"
// sets pay_later and leaves received at 0, and any other mode counts as paid in full. `time` says
// 10:00 while created_at is 10:05 local, so a test can tell which of the two a text came from.
PosTransaction sale(std::string invoice, std::string date, std::string mode, double total) {
  PosTransaction t;
  // Has to come before the next line, which moves `invoice` away.
  t.id = invoice + "-id";
  t.invoice_number = std::move(invoice);
  t.date = std::move(date);
  t.time = "10:00:00";
  t.created_at = "2025-01-02T04:35:00.000Z";
  t.payment_mode = std::move(mode);
  t.pay_later = t.payment_mode == "Pay Later";
  t.total = total;
  t.subtotal = total;
  t.received = t.pay_later ? 0 : total;
  t.total_qty = 1;
  return t;
}

TEST(HistorySummary, ModesInFirstOccurrenceOrderDaysNewestFirst) {
  // The dates are chosen so that sorting them as text would fail: "31/12/2024" is the greatest
  // text, yet 02/01/2025 is the newest day. The December days are also listed out of order, so
  // keeping the list's order would fail too.
  const std::vector<PosTransaction> list{sale("3", "02/01/2025", "UPI", 50), sale("2", "15/12/2024", "Cash", 100),
                                         sale("1", "15/12/2024", "Cash", 100), sale("0", "31/12/2024", "UPI", 10)};
  const auto modes = paymentModeTotals(list);
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0].mode, "UPI");
  EXPECT_EQ(modes[0].total, 60);
  EXPECT_EQ(modes[1].mode, "Cash");
  EXPECT_EQ(modes[1].total, 200);
  const auto days = dailyTotals(list);
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0].date, "02/01/2025");
  EXPECT_EQ(days[1].date, "31/12/2024");
  EXPECT_EQ(days[2].date, "15/12/2024");
  EXPECT_EQ(days[2].total, 200);
}

// The summary kept beside the sales, carried forward one addition at a time, gives History
// what the whole list gives: modes and days in the same order with the same sums.
TEST(HistorySummary, CarriedForwardItEqualsTheSummaryOfTheWholeList) {
  IndiaClock clock;
  // Newest first, as the stored list is; the second sale's date cannot be read, so the order of
  // unreadable days is tested from the start.
  const std::vector<PosTransaction> older{sale("1", "15/12/2024", "Cash", 100), sale("0", "not a date", "UPI", 10)};
  const std::vector<std::vector<PosTransaction>> additions{
      {sale("2", "15/12/2024", "UPI", 20.5)},                                       // a known mode moves first
      {sale("3", "31/12/2024", "Pay Later", 7), sale("4", "31/12/2024", "Cash", 1)},  // new mode, new day
      {sale("5", "garbled", "Cash", 2)},                                            // a second unreadable day
      {},
  };
  json::array whole;
  for (const auto& t : older) whole.push_back(toJson(t));
  json::value summary = salesSummary(whole);
  for (const auto& batch : additions) {
    json::array front;
    for (const auto& t : batch) front.push_back(toJson(t));
    // The summary is updated from the batch alone, then the same batch goes in front of `whole`.
    // Both must receive it in the same order, or the first occurrences, and with them the order of
    // the keys, would differ.
    addSalesInFront(summary, front);
    whole.insert(whole.begin(), front.begin(), front.end());
    EXPECT_EQ(summary, salesSummary(whole));
    // Taking two is within bounds on each pass, because `whole` starts with two sales and only
    // grows.
    json::array firstPage(whole.begin(), whole.begin() + 2);
    EXPECT_EQ(historyView(whole.size(), firstPage, summary, clock), historyView(whole, 2, clock));
  }
  const auto view = historyView(whole, 2, clock);
  // Cash comes first because the newest sale, "5", is Cash: 2 + 1 + 100 = 103. UPI is 20.5 + 10 =
  // 30.5 and now stands last, although it led after the first addition.
  EXPECT_EQ(view.at("modes"), json::parse(R"([{"mode":"Cash","total":"₹103.00"},{"mode":"Pay Later","total":"₹7.00"},)"
                                          R"({"mode":"UPI","total":"₹30.50"}])"));
  // Readable days come first, newest on top: 7 + 1 = 8 and 20.5 + 100 = 120.5. The two unreadable
  // ones follow in list order, "garbled" before "not a date".
  EXPECT_EQ(view.at("days"), json::parse(R"([{"date":"31/12/2024","total":"₹8.00"},{"date":"15/12/2024","total":"₹120.50"},)"
                                         R"({"date":"garbled","total":"₹2.00"},{"date":"not a date","total":"₹10.00"}])"));
  // What is not a summary is not carried forward.
  json::value damaged = json::parse(R"({"modes":[["Cash"]],"days":[]})");
  addSalesInFront(damaged, json::array{toJson(sale("6", "01/01/2025", "Cash", 1))});
  EXPECT_TRUE(damaged.is_null());
}

TEST(HistoryView, CardsCarryLocalTimeCustomerDeliveryAndCounts) {
  IndiaClock clock;
  PosTransaction t = sale("INV-1", "02/01/2025", "Pay Later", 450);
  t.customer.name = "Ravi";
  t.delivery_date = "2025-01-15";
  t.edited_at = "2025-01-03T00:00:00.000Z";
  t.total_qty = 3;
  PosTransaction one = sale("INV-2", "02/01/2025", "Cash", 10);
  const json::array stored{toJson(t), toJson(one)};
  const auto view = historyView(stored, 10, clock);
  // as_uint64 throws for a number held as a signed integer, so this also pins the count as
  // unsigned.
  EXPECT_EQ(view.at("count").as_uint64(), 2u);
  EXPECT_EQ(historyView(stored, 1, clock).at("cards").as_array().size(), 1u);
  // Offset 1 with a limit of 5 runs past the end of a list of two; the page starts at the second
  // sale.
  EXPECT_EQ(historyCards(stored, 1, 5, clock).at(0).at("invoice").as_string(), "INV-2");
  EXPECT_EQ(view.at("modes"), json::parse(R"([{"mode":"Pay Later","total":"₹450.00"},{"mode":"Cash","total":"₹10.00"}])"));
  EXPECT_EQ(view.at("days"), json::parse(R"([{"date":"02/01/2025","total":"₹460.00"}])"));
  const auto& card = view.at("cards").at(0).as_object();
  // The time is created_at in local time (04:35 UTC + 5:30), not the recorded 10:00:00. The
  // delivery date is stored year first and shown day first.
  EXPECT_EQ(card.at("line").as_string(), "02/01/2025 10:05 \u00B7 Ravi \u00B7 \U0001F69A 15/01/2025");
  EXPECT_EQ(card.at("tone").as_string(), "paylater");
  EXPECT_TRUE(card.at("edited").as_bool());
  EXPECT_EQ(card.at("total").as_string(), "\u20B9450.00");
  EXPECT_EQ(card.at("quantity").as_string(), "3 items");
  const auto& second = view.at("cards").at(1).as_object();
  EXPECT_EQ(second.at("quantity").as_string(), "1 item");
  // Without a customer name or a delivery date the line ends after the time, with no separator
  // left over.
  EXPECT_EQ(second.at("line").as_string(), "02/01/2025 10:05");
  EXPECT_EQ(second.at("tone").as_string(), "cash");
  EXPECT_EQ(localStamp("not a time", clock), "");
}

TEST(SaleDetail, PaymentRowsFollowReceivedAndBalance) {
  IndiaClock clock;
  const struct {
    double received;
    std::vector<std::pair<std::string, std::string>> rows;
  } cases[] = {
      {450, {}},
      {500, {{"Received", "\u20B9500.00"}, {"Change", "\u20B950.00"}}},
      {400, {{"Received", "\u20B9400.00"}, {"Due", "\u20B950.00"}}},
  };
  for (const auto& c : cases) {
    PosTransaction t = sale("INV-9", "02/01/2025", "Cash", 450);
    t.received = c.received;
    t.balance = 450 - c.received;
    const auto view = saleDetailView(t, clock);
    const auto& payment = view.at("payment").as_array();
    ASSERT_EQ(payment.size(), c.rows.size()) << c.received;
    for (size_t i = 0; i < payment.size(); ++i) {
      EXPECT_EQ(payment[i].at("label").as_string(), c.rows[i].first);
      EXPECT_EQ(payment[i].at("value").as_string(), c.rows[i].second);
    }
    EXPECT_TRUE(view.at("payLater").is_null());
  }
  // Nothing is received and 450 is owed, yet the payment rows stay empty: for a pay-later sale the
  // amount stands in `payLater` instead of a "Due" row.
  PosTransaction later = sale("INV-8", "02/01/2025", "Pay Later", 450);
  later.balance = 450;
  later.tax_enabled = true;
  later.tax_rate = 18;
  const auto view = saleDetailView(later, clock);
  EXPECT_EQ(view.at("payLater").at("amount").as_string(), "\u20B9450.00");
  EXPECT_TRUE(view.at("payment").as_array().empty());
  EXPECT_EQ(view.at("totals").at(1).at("label").as_string(), "Tax (18%)");
  EXPECT_TRUE(view.at("customer").is_null());
}

// A booking with fractional amounts, a discount, a name that needs CSV quoting, and a creation
// time that falls on the next day locally: 18:30 UTC on 1 January is 00:00 on 2 January.
Booking booking() {
  Booking b;
  b.id = "b-1";
  b.booking_number = "BKG-20250102-001";
  b.name = "Table 4";
  SaleLine tea;
  tea.name = "Tea";
  tea.price = 80;
  tea.quantity = 2;
  SaleLine bun;
  bun.name = "Bun";
  bun.price = 12.345;
  bun.quantity = 1.5;
  b.items = {tea, bun};
  b.discount_amount = 19.6;  // a saved percentage discount: the list still shows the gross
  b.customer.name = "Shah, \"Ravi\"";
  b.created_at = "2025-01-01T18:30:00.000Z";
  b.updated_at = "2025-01-02T04:35:00.000Z";
  b.payment_mode = "UPI";
  b.received = 100;
  return b;
}

TEST(Bookings, GrossBeforeDiscountInListAndCsv) {
  IndiaClock clock;
  const BookingFigures f = bookingFigures(booking());
  // Counts lines, not units: two lines, while the quantity is 2 + 1.5 = 3.5.
  EXPECT_EQ(f.itemCount, 2u);
  EXPECT_EQ(f.quantity, 3.5);
  EXPECT_EQ(f.gross, 178.52);  // 160 + 18.5175
  const auto view = bookingsView({booking()}, "\u20B9", clock);
  EXPECT_EQ(view.at("rows").at(0).at("gross").as_string(), "\u20B9178.52");
  EXPECT_EQ(view.at("rows").at(0).at("quantity").as_string(), "3.5 items");

  const auto rows = bookingsCsvRows({booking()}, clock);
  // The leading bytes are the UTF-8 byte order mark. They need a literal of their own, since the B
  // of "Booking" would otherwise be read as another digit of the last hex escape. The Items column
  // holds the quantity 3.5, not the two lines, and the quotes inside the name are doubled.
  EXPECT_EQ(exporting::csvText(rows),
            "\xEF\xBB\xBF"
            "Booking #,Name,Created,Updated,Customer Name,Phone,Address,Items,Total,Payment Mode,Received,Notes\r\n"
            "BKG-20250102-001,Table 4,02/01/2025 00:00,02/01/2025 10:05,\"Shah, \"\"Ravi\"\"\",,,3.5,178.52,UPI,100,");
}

TEST(TransactionExports, CsvColumnsAndWorkbookSheets) {
  PosTransaction t = sale("INV-1", "02/01/2025", "Cash", 176.4);
  // The comma in the name and the line break in the address both force quotes around their cells.
  t.customer = {"A, B", "98765", "Line 1\nLine 2", {}};
  t.discount_amount = 19.6;
  t.discount_reason = "loyal";
  t.subtotal = 176.4;
  t.received = 200;
  t.balance = -23.6;
  t.total_qty = 5;
  t.delivery_date = "2025-01-15";
  SaleLine mug;
  mug.name = "Mug";
  mug.price = 0.335;
  mug.quantity = 3;
  mug.sku = "M1";
  t.items = {mug};
  const std::string csv = exporting::csvText(transactionsCsvRows({t}));
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBFInvoice #,Date,Time,Customer Name,", 0), 0u) << csv;
  // Amounts are plain numbers without a currency sign, and change given stays a negative balance:
  // 176.4 - 200 = -23.6.
  EXPECT_NE(csv.find("\r\nINV-1,02/01/2025,10:00:00,\"A, B\",98765,\"Line 1\nLine 2\",5,176.4,19.6,loyal,0,"
                     "176.4,200,-23.6,Cash,No,15/01/2025,No,"),
            std::string::npos)
      << csv;

  const auto book = transactionsWorkbook({t});
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(book[0].at("name").as_string(), "Transactions");
  EXPECT_EQ(book[1].at("name").as_string(), "Line Items");
  EXPECT_EQ(book[0].at("rows").at(0).at(0).as_string(), "Invoice #");
  // Row 0 holds the headings. Comparing with json::value(5) needs an integer in the cell, as a
  // double 5.0 would not be equal.
  EXPECT_EQ(book[0].at("rows").at(1).at(5), json::value(5));
  const auto& lineRow = book[1].at("rows").at(1).as_array();
  // The mug sets no kind of its own, so this is what a plain line exports.
  EXPECT_EQ(lineRow.at(3).as_string(), "product");
  EXPECT_EQ(lineRow.at(7).to_number<double>(), 1.01);  // 1.005 (binary just above) rounded
}

}  // namespace
}  // namespace qv::pos
