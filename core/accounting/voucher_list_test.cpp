/*
 * Checks the voucher list and its exports against a small known book, then the single-voucher PDF
 * and the text wrapping. The Listed fixture stores three vouchers through the real store, and each
 * list test takes a VoucherSnapshot of it and compares the resulting JSON. PDFs are examined
 * through their list of drawing operations, from which texts() extracts the strings, so no
 * rendered file is needed. Expected orders run from newest to oldest, opposite to the order in
 * which the fixture adds the vouchers.
 */
#include "core/accounting/voucher_list.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"
#include "core/accounting/voucher_print.h"
#include "core/export/pdf.h"

namespace qv::accounting {
namespace {

using testing::Book;
using testing::credit;
using testing::debit;
namespace json = boost::json;

// A book with one purchase, one sale and one payment, added in that order and therefore listed as
// PMT-1, SAL-9, PUR-1. The Acme ledger is used by the first and the last, which lets a search by
// ledger name find two vouchers and skip the one between them.
struct Listed : Book {
  Listed() {
    store.seedDefaultsIfNeeded();
    Ledger acme;
    acme.name = "Acme Traders";
    acme.group_id = "grp-creditors";
    acmeId = store.addLedger(acme).id;
    voucher("purchase", {debit("led-purchase", 250), credit(acmeId, 250)}, "PUR-1");
    Voucher pos;
    pos.type = "sales";
    pos.number = "SAL-9";
    pos.date = "2026-01-14";
    // The quotes exercise JSON escaping in the export test, and the dash is a character the PDF
    // has to replace.
    pos.narration = "POS INV-7 — Ravi, \"VIP\"";
    pos.source = "pos";
    pos.source_ref = "0123456789abcdef";
    pos.entries = {debit("led-cash", 118), credit("led-sales", 100), credit("led-gst-output", 18)};
    store.addVoucher(pos);
    // The third entry names a ledger that does not exist, to show how an unknown one is listed.
    // Its amount of 0 keeps the voucher balanced at 100.
    voucher("payment", {debit(acmeId, 100), credit("led-cash", 100), credit("gone-ledger", 0)}, "PMT-1");
  }
  std::vector<std::string> numbers(const VoucherFilter& filter) {
    std::vector<std::string> out;
    // The limit of 100 is well above the three vouchers, so only the filter decides what comes
    // back. The temporary snapshot may go at the end of this statement because the view holds
    // copies.
    const json::object view = voucherListView(VoucherSnapshot(store), filter, 100);
    for (const auto& row : view.at("rows").as_array()) {
      out.emplace_back(row.at("number").as_string());
    }
    return out;
  }
  std::string acmeId;
};

TEST(VoucherList, SearchAndTypeFilterTogetherInStoredOrder) {
  Listed book;
  struct Case {
    VoucherFilter filter;
    std::vector<std::string> numbers;
  } cases[] = {
      {{"", ""}, {"PMT-1", "SAL-9", "PUR-1"}},
      {{"  ACME  ", ""}, {"PMT-1", "PUR-1"}},       // a ledger's name finds every voucher on it
      {{"acme", "payment"}, {"PMT-1"}},
      {{"ravi", ""}, {"SAL-9"}},                   // narration
      {{"sal-9", ""}, {"SAL-9"}},                  // number
      {{"gst output", ""}, {"SAL-9"}},
      {{"pmt-1 paid", ""}, {}},                    // the text is one haystack, not words
      {{"", "contra"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(book.numbers(c.filter), c.numbers) << c.filter.search << "/" << c.filter.type;
  }
  // With a limit of 2, total and count stay at 3 while only two rows are returned.
  const json::object view = voucherListView(VoucherSnapshot(book.store), {"", ""}, 2);
  EXPECT_EQ(view.at("total").to_number<int>(), 3);
  EXPECT_EQ(view.at("count").to_number<int>(), 3);
  const auto& first = view.at("rows").as_array().at(0).as_object();
  EXPECT_EQ(first.at("label").as_string(), "Payment");
  // as_double throws for any other kind of number, so this also fixes that the total is stored as
  // a double.
  EXPECT_EQ(first.at("debit_total").as_double(), 100);
  // Index 2 is the entry on the unknown ledger, which must still be listed, with an empty name.
  EXPECT_EQ(first.at("entries").as_array().at(2).at("ledger_name").as_string(), "");
  EXPECT_EQ(view.at("rows").as_array().size(), 2u);
}

TEST(VoucherList, ExportRowsCoverTheFilteredList) {
  Listed book;
  const json::array csv = voucherCsvRows(VoucherSnapshot(book.store), {"", "sales"});
  // The header and the three entries of the one sales voucher.
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_EQ(json::serialize(csv[0]), R"(["Voucher #","Type","Date","Source","Ledger","Side","Amount","Narration"])");
  // Boost.JSON writes doubles in exponent form, so 18 appears as 1.8E1 and, further down, 100 as
  // 1E2.
  EXPECT_EQ(json::serialize(csv[3]),
            R"(["SAL-9","sales","2026-01-14","pos","GST Output","Cr",1.8E1,"POS INV-7 — Ravi, \"VIP\""])");
  const json::array sheets = voucherWorkbookSheets(VoucherSnapshot(book.store), {"acme", ""});
  EXPECT_EQ(sheets[0].at("name").as_string(), "Vouchers");
  // The header plus PMT-1 and PUR-1, the two vouchers on the Acme ledger; row 1 is the payment
  // because it was added later.
  EXPECT_EQ(sheets[0].at("rows").as_array().size(), 3u);
  EXPECT_EQ(json::serialize(sheets[0].at("rows").as_array()[1]),
            R"(["PMT-1","payment","2026-01-15","manual","","",1E2])");
  EXPECT_EQ(sheets[1].at("name").as_string(), "Entries");
  EXPECT_EQ(sheets[1].at("rows").as_array().size(), 6u);  // 3 + 2 entries and the header
}

// Collects the text operations in drawing order, ignoring the others. Tests rely on that order
// when they index the first lines or look at the last one.
std::vector<std::string> texts(const json::object& model) {
  std::vector<std::string> out;
  for (const auto& op : model.at("ops").as_array()) {
    if (op.at("op") == "text") out.emplace_back(op.at("text").as_string());
  }
  return out;
}

TEST(VoucherList, RegisterPdfSpellsTheSymbolAndBreaksPages) {
  Listed book;
  // Enough vouchers to force a page break: each moves y by at least 9 for its heading and closing
  // gap, so 43 of them need over 387 where headings stop at 268.
  for (int i = 0; i < 40; ++i) book.voucher("receipt", {debit("led-cash", 10), credit("led-debtors-default", 10)});
  const json::object model = voucherRegisterPdf(VoucherSnapshot(book.store), {"", ""}, "₹", "15/01/2026 16:00");
  const auto lines = texts(model);
  EXPECT_EQ(lines[0], "Vouchers Register");
  EXPECT_EQ(lines[1], "43 vouchers · Generated: 15/01/2026 16:00");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Rs.118.00"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Dr    Cash A/c"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  Cr  Sales A/c"), lines.end());
  // The dash comes out as "?", whereas the rupee sign above is spelled "Rs.".
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Narration: POS INV-7 ? Ravi, \"VIP\""), lines.end());
  int pages = 0;
  // The comparison adds 0 or 1, which counts the page operations.
  for (const auto& op : model.at("ops").as_array()) pages += op.at("op") == "page";
  EXPECT_GE(pages, 2);
  // Holds for entries and narrations as well as headings, so no text may be placed below 285.
  for (const auto& op : model.at("ops").as_array()) {
    if (op.at("op") == "text") EXPECT_LE(op.at("y").as_double(), 285);
  }
}

// The type appears here as its label in capitals, and only the first eight characters of the
// source reference are printed, followed by an ellipsis. An unknown ledger is shown as a dash.
TEST(SingleVoucherPdf, TitleColumnsTotalsWrappedNarrationAndSignature) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  Voucher v;
  v.type = "customer_return";
  v.number = "CRT-1";
  v.date = "2026-01-15";
  v.source = "pos";
  v.source_ref = "abcdef0123456789";
  // Two unbroken runs of 60 letters and a tail are too wide for one line, which forces a wrap; the
  // rupee sign checks that a symbol outside the PDF's character set does not upset the measuring.
  v.narration = std::string(60, 'x') + " " + std::string(60, 'y') + " refund for the damaged ₹ item";
  v.entries = {debit("led-sales-return", 50), credit("led-cash", 50), credit("missing", 0)};
  const json::object model = singleVoucherPdf(v, book.store.getLedgers(), "₹");
  const auto lines = texts(model);
  EXPECT_EQ(lines[0], "CUSTOMER RETURN");
  EXPECT_EQ(lines[1], "Voucher No: CRT-1");
  EXPECT_EQ(lines[2], "Date: 2026-01-15");
  EXPECT_EQ(lines[3], "Source: POS abcdef01…");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Dr  Sales Return A/c"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    Cr  Cash A/c"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    Cr  —"), lines.end());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Rs.50.00"), 4);  // two entries and both totals
  const auto narration = std::find(lines.begin(), lines.end(), "Narration:");
  ASSERT_NE(narration, lines.end());
  // Counts the heading, at least two wrapped lines and the signature.
  EXPECT_GE(lines.end() - narration, 4);  // wrapped onto at least two lines, then the signature
  // Starts after the heading and stops before the signature, so just the wrapped lines are
  // measured against the width of 182.
  for (auto line = narration + 1; line != lines.end() - 1; ++line) {
    EXPECT_LE(exporting::textWidth(*line, 10), 182) << *line;
  }
  EXPECT_EQ(lines.back(), "Authorized Signature");
}

TEST(WrapText, BreaksAtSpacesCutsLongWordsKeepsLineBreaks) {
  // Empty text gives no lines at all, not one empty line.
  EXPECT_TRUE(exporting::wrapText("", 50, 10).empty());
  EXPECT_EQ(exporting::wrapText("one two", 182, 10), (std::vector<std::string>{"one two"}));
  EXPECT_EQ(exporting::wrapText("one\ntwo", 182, 10), (std::vector<std::string>{"one", "two"}));
  const auto lines = exporting::wrapText(std::string(200, 'w'), 50, 10);
  EXPECT_GT(lines.size(), 1u);
  std::string joined;
  for (const auto& line : lines) {
    EXPECT_LE(exporting::textWidth(line, 10), 50);
    joined += line;
  }
  // Joining the pieces must restore the word, so cutting adds no hyphen and loses no letter.
  EXPECT_EQ(joined, std::string(200, 'w'));
}

}  // namespace
}  // namespace qv::accounting
