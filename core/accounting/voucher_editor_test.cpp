/*
 * Pins down the rules behind the voucher editor: the form a new voucher opens with, the balancing
 * row, the live totals, the ledger choices and the save. Rows hold amounts as the text a user
 * typed, so the tests follow that text through balancing and totalling until cleanRows turns it
 * into numeric entries. saveVoucherForm comes last, run on a fresh Book for each scenario, and is
 * judged by reading the store back as well as by its result. The tables of cases double as a
 * specification, and the row order inside a case matters because positions are compared.
 */
#include "core/accounting/voucher_editor.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"

namespace qv::accounting {
namespace {

using testing::Book;

// Shorthand for one editor row. The amount stays text, so a case can hold input that is no number
// at all, such as "abc" or an empty string.
EditorRow dr(std::string ledger, std::string amount) { return {"debit", std::move(ledger), std::move(amount)}; }
EditorRow cr(std::string ledger, std::string amount) { return {"credit", std::move(ledger), std::move(amount)}; }

// Flattens rows into one string so that a single comparison covers side, ledger, amount and order.
// The amount is printed exactly as held, which keeps "250" and "250.00" apart and shows whether a
// row was rewritten. A row without a ledger prints "-", and a type other than "debit" prints as
// Cr.
std::string describe(const std::vector<EditorRow>& rows) {
  std::string out;
  for (const auto& row : rows) {
    out += (row.type == "debit" ? "Dr " : "Cr ") + (row.ledger_id.empty() ? "-" : row.ledger_id) + " " +
           row.amount + "; ";
  }
  return out;
}

TEST(VoucherTemplate, EachTypeStartsWithItsRowsNarrationTodayAndTheNextNumber) {
  Book book;
  book.at(2026, 5, 14, 20, 0);  // 01:30 on the 15th in UTC+05:30: the local date is the 15th
  book.store.seedDefaultsIfNeeded();
  struct Case {
    const char* type;
    const char* narration;
    const char* rows;
  } cases[] = {
      {"sales", "", "Dr led-cash 0; Cr led-sales 0; "},
      {"purchase", "", "Dr led-purchase 0; Cr led-cash 0; "},
      {"receipt", "", "Dr led-cash 0; Cr led-debtors-default 0; "},
      {"payment", "", "Dr led-creditors-default 0; Cr led-cash 0; "},
      {"sales_return", "Goods returned by customer", "Dr led-sales-return 0; Cr led-debtors-default 0; "},
      {"customer_return", "Refund issued to customer", "Dr led-sales-return 0; Cr led-cash 0; "},
      {"journal", "", "Dr - 0; Dr - 0; "},
      {"contra", "Cash withdrawal/deposit", "Dr led-upi-bank 0; Cr led-cash 0; "},
  };
  for (const auto& c : cases) {
    const EditorForm form = voucherTemplate(book.store, c.type);
    EXPECT_EQ(form.type, c.type);
    EXPECT_EQ(form.narration, c.narration) << c.type;
    EXPECT_EQ(describe(form.rows), c.rows) << c.type;
    EXPECT_EQ(form.date, "2026-05-15") << c.type;
    // The peek comes after the template was built, so this also proves that opening a form uses up
    // no number: had the template advanced the serial, the two would differ.
    EXPECT_EQ(form.number, book.store.peekNextVoucherNumber(c.type));
  }
  // An unknown type falls back to a sales form, and the form's own type says so.
  EXPECT_EQ(voucherTemplate(book.store, "nonsense").type, "sales");
}

// The target is the debits minus the credits on ledgers other than cash, never below zero. With
// 100 debited and 30 credited to creditors, the cash row gets 70.00; with 10 debited and 25
// credited, the result of -15 becomes 0.00. A rewritten amount has two decimals, while an
// untouched one keeps its typed form.
TEST(AutoBalance, CashCreditRowAbsorbsTheDifference) {
  struct Case {
    const char* name;
    std::vector<EditorRow> rows;
    const char* after;
    // Index of the balancing row after the call. When no cash credit row exists it is the position
    // of the appended one, so two rows going in give 2.
    size_t balancing;
  } cases[] = {
      {"purchase 250 fills the cash credit row",
       {dr("led-purchase", "250"), cr("led-cash", "0")},
       "Dr led-purchase 250; Cr led-cash 250.00; ", 1},
      {"no cash credit row: one is appended (a new sales voucher opens with it at 0)",
       {dr("led-cash", "0"), cr("led-sales", "0")},
       "Dr led-cash 0; Cr led-sales 0; Cr led-cash 0.00; ", 2},
      {"other credits count against the target",
       {dr("led-purchase", "100"), cr("led-creditors-default", "30"), cr("led-cash", "0")},
       "Dr led-purchase 100; Cr led-creditors-default 30; Cr led-cash 70.00; ", 2},
      {"target below zero becomes zero",
       {dr("led-cash", "10"), cr("led-sales", "25"), cr("led-cash", "5")},
       "Dr led-cash 10; Cr led-sales 25; Cr led-cash 0.00; ", 2},
      {"within half a cent the row is left as typed",
       {dr("led-purchase", "100"), cr("led-cash", "100.004")},
       "Dr led-purchase 100; Cr led-cash 100.004; ", 1},
      {"half a cent or more away takes the target",
       {dr("led-purchase", "100"), cr("led-cash", "100.006")},
       "Dr led-purchase 100; Cr led-cash 100.00; ", 1},
      {"only the first cash credit row balances; later ones never count",
       {dr("led-purchase", "100"), cr("led-cash", "0"), cr("led-cash", "40")},
       "Dr led-purchase 100; Cr led-cash 100.00; Cr led-cash 40; ", 1},
      {"a debit on cash is not the balancing row",
       {dr("led-cash", "20"), dr("led-purchase", "5"), cr("led-sales", "0")},
       "Dr led-cash 20; Dr led-purchase 5; Cr led-sales 0; Cr led-cash 25.00; ", 3},
      {"non-numeric amounts count as zero; target rounded to 2 decimals",
       {dr("led-purchase", "abc"), dr("led-stock", "10.126"), cr("led-cash", "")},
       "Dr led-purchase abc; Dr led-stock 10.126; Cr led-cash 10.13; ", 2},
  };
  // Taken by non-const reference because autoBalance edits the rows in place and may append to
  // them, which is why describe runs only after the call.
  for (auto& c : cases) {
    const size_t balancing = autoBalance(c.rows);
    EXPECT_EQ(describe(c.rows), c.after) << c.name;
    EXPECT_EQ(balancing, c.balancing) << c.name;
  }
}

// The difference is debit minus credit, so a positive sign means the debit side is larger: 40
// against 90.5 gives "Diff -50.50". The tolerance affects the status only; the credit total of
// 99.996 is returned unrounded beside "✓ Balanced". Rows without a readable amount total zero on
// both sides and so count as balanced, although a save still demands two entries.
TEST(EditorTotals, BalancedWithinHalfACentOtherwiseSignedDiff) {
  struct Case {
    std::vector<EditorRow> rows;
    double debit, credit;
    const char* status;
  } cases[] = {
      {{dr("a", "100"), cr("b", "100")}, 100, 100, "✓ Balanced"},
      {{dr("a", "100"), cr("b", "99.996")}, 100, 99.996, "✓ Balanced"},
      {{dr("a", "100"), cr("b", "90")}, 100, 90, "Diff +10.00"},
      {{dr("a", "40"), cr("b", "90.5")}, 40, 90.5, "Diff -50.50"},
      {{dr("a", "x"), dr("b", "")}, 0, 0, "✓ Balanced"},
  };
  for (const auto& c : cases) {
    const EditorTotals totals = editorTotals(c.rows);
    EXPECT_DOUBLE_EQ(totals.debit, c.debit);
    EXPECT_DOUBLE_EQ(totals.credit, c.credit);
    EXPECT_EQ(totals.status, c.status);
  }
}

// Seven rows go in and three come out in their original order. The zero amount, the missing
// ledger, the negative amount and the half-typed "1e" each remove their row, while " 2.5 " is read
// in spite of its spaces.
TEST(CleanRows, DropsZeroNegativeUnreadableAndLedgerlessRows) {
  const auto entries = cleanRows({dr("led-cash", "100"), cr("led-sales", "100"), cr("led-cash", "0.00"),
                                  dr("", "50"), dr("led-stock", "-5"), cr("led-stock", "1e"),
                                  cr("led-gst-output", " 2.5 ")});
  // An ASSERT rather than an EXPECT, because the lines below index up to entries[2].
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].ledger_id, "led-cash");
  EXPECT_EQ(entries[0].type, "debit");
  EXPECT_EQ(entries[1].amount, 100);
  EXPECT_EQ(entries[2].ledger_id, "led-gst-output");
  EXPECT_EQ(entries[2].amount, 2.5);
}

TEST(LedgerChoices, ContraOffersOnlyCashAndBankLedgers) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  Group petty;
  // The capitals show that the match on the group's name ignores case. The ledger added below is
  // called "Drawer", so it has to qualify through its group and not through its own name.
  petty.name = "Petty CASH boxes";
  petty.parent_id = "grp-current-assets";
  petty.nature = "asset";
  const Group added = book.store.addGroup(petty);
  Ledger box;
  box.name = "Drawer";
  // The id is taken from the record addGroup returned, since petty was never given one here.
  box.group_id = added.id;
  book.store.addLedger(box);
  const auto groups = book.store.getGroups();
  const auto ledgers = book.store.getLedgers();
  std::vector<std::string> names;
  for (const auto& ledger : ledgerChoices(groups, ledgers, "contra")) names.push_back(ledger.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Cash A/c", "UPI / Bank A/c", "Drawer"}));
  EXPECT_EQ(ledgerChoices(groups, ledgers, "journal").size(), ledgers.size());
}

// Builds a form with a fixed date and a narration padded with spaces, so that a save can be seen
// to trim it. The number is blank unless given, which leaves the numbering to the store.
EditorForm form(std::string type, std::vector<EditorRow> rows, std::string number = "") {
  return {std::move(type), std::move(number), "2026-01-15", "  Paid rent  ", std::move(rows)};
}

TEST(SaveVoucherForm, NewVoucherStoresCleanedEntriesAndTheStoresNumber) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  // Read before the save, because storing a voucher moves the next number on.
  const std::string expected = book.store.peekNextVoucherNumber("sales");
  const EditorSave saved = saveVoucherForm(
      book.store, form("sales", {dr("led-cash", "100"), cr("led-sales", "100"), cr("led-cash", "0.00")}), std::nullopt);
  ASSERT_TRUE(saved.ok) << saved.reason;
  const auto vouchers = book.store.getVouchers();
  ASSERT_EQ(vouchers.size(), 1u);
  EXPECT_EQ(vouchers[0].number, expected);
  EXPECT_EQ(vouchers[0].entries.size(), 2u);
  EXPECT_EQ(vouchers[0].narration, "Paid rent");
  EXPECT_EQ(vouchers[0].source, "manual");
}

// Covers two separate refusals. Two debits of 50 make 100.00 against 0.00 and fail on balance;
// rows with neither ledger nor amount are dropped first, so that form fails on having too few
// entries. Neither may leave a voucher behind.
TEST(SaveVoucherForm, RefusalsKeepTheBookUnchanged) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  const EditorSave journal =
      saveVoucherForm(book.store, form("journal", {dr("led-cash", "50"), dr("led-stock", "50")}), std::nullopt);
  EXPECT_FALSE(journal.ok);
  EXPECT_EQ(journal.reason, "Debit (100.00) ≠ Credit (0.00)");
  const EditorSave empty = saveVoucherForm(book.store, form("sales", {dr("", "0"), cr("", "0")}), std::nullopt);
  EXPECT_EQ(empty.reason, "A voucher needs at least two entries.");
  EXPECT_TRUE(book.store.getVouchers().empty());
}

// An edit replaces the date and entries from the form but keeps what the form cannot carry:
// source, source_ref and created_at. The number passed is two spaces, which counts as blank and
// therefore keeps the stored number instead of drawing a new one.
TEST(SaveVoucherForm, EditKeepsOldNumberSourceAndReference) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  Voucher pos;
  pos.type = "sales";
  pos.date = "2026-01-10";
  pos.source = "pos";
  pos.source_ref = "tx-1";
  pos.entries = {testing::debit("led-cash", 10), testing::credit("led-sales", 10)};
  const Voucher stored = book.store.addVoucher(pos);
  const EditorSave saved =
      saveVoucherForm(book.store, form("sales", {dr("led-upi-bank", "12"), cr("led-sales", "12")}, "  "), stored.id);
  ASSERT_TRUE(saved.ok) << saved.reason;
  const Voucher after = book.store.getVouchers().at(0);
  EXPECT_EQ(after.number, stored.number);
  EXPECT_EQ(after.source, "pos");
  EXPECT_EQ(after.source_ref, "tx-1");
  EXPECT_EQ(after.created_at, stored.created_at);
  EXPECT_EQ(after.entries.at(0).ledger_id, "led-upi-bank");
  EXPECT_EQ(after.entries.at(0).amount, 12);
  EXPECT_EQ(after.date, "2026-01-15");
  EXPECT_FALSE(saveVoucherForm(book.store, form("sales", {dr("a", "1"), cr("b", "1")}), std::string("gone")).ok);
}

// Runs new and edited vouchers against two kinds of storage failure, four combinations in all,
// each with its own Book so that no failure carries over into the next.
TEST(SaveVoucherForm, AFailedWriteIsNeverReportedAsSaved) {
  for (const bool editing : {false, true}) {
    for (const bool full : {true, false}) {
      Book book;
      book.store.seedDefaultsIfNeeded();
      const Voucher first = book.voucher("sales", {testing::debit("led-cash", 5), testing::credit("led-sales", 5)});
      const auto before = book.store.getVouchers();
      // The payment serial is noted because the form is a payment, even when it edits a sales
      // voucher. A failed save must not use up a payment number and leave a gap in the sequence.
      const auto serials = book.store.getAccountingSettings().last_serials.get("payment");
      // The failure is set up only now, since seeding the defaults and storing the first voucher
      // need working storage.
      if (full) {
        book.env.local.fillUp();
      } else {
        book.env.local.failWrite(1);
      }
      const EditorSave saved = saveVoucherForm(
          book.store, form("payment", {dr("led-creditors-default", "500"), cr("led-cash", "500")}),
          editing ? std::optional<std::string>(first.id) : std::nullopt);
      EXPECT_FALSE(saved.ok) << "editing " << editing << " full " << full;
      EXPECT_EQ(saved.reason, VOUCHER_NOT_STORED);
      const auto after = book.store.getVouchers();
      ASSERT_EQ(after.size(), before.size());
      // A partly applied edit would show here as a "payment" or as an amount of 500.
      EXPECT_EQ(after[0].type, "sales");
      EXPECT_EQ(after[0].entries.at(0).amount, 5);
      EXPECT_EQ(book.store.getAccountingSettings().last_serials.get("payment"), serials);
    }
  }
}

}  // namespace
}  // namespace qv::accounting
