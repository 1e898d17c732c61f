/*
 * Turns sales, credit notes and opening stock into balanced vouchers and stores them in the book.
 * Each posting function collects entries through addEntry, wraps them with posVoucher, lets
 * keepIfValid drop a set that does not pass validateEntries, and hands the rest to replacePosting.
 * The source reference ties a voucher to the record it came from, so posting the same record again
 * replaces its vouchers instead of adding more. For that to work, a reference must be built the
 * same way every time.
 */
#include "core/accounting/posting.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/accounting/chart.h"
#include "core/platform/json_text.h"
#include "core/pos/records.h"
#include "core/pos/returns.h"
#include "core/pos/rounding.h"
#include "core/storage/record_store.h"

namespace qv::accounting {
namespace {

using pos::twoDecimals;

using pos::roundMoney;
constexpr auto& L = DEFAULT_LEDGER_IDS;


// A quantity in its shortest decimal form (12, 2.5), as the page writes a number.
std::string shortest(double x) { return platform::toJsonText(boost::json::value(x)); }

// Text too short for the asked range gives false instead of being read past its end.
bool digitsAt(std::string_view text, size_t from, size_t count) {
  if (text.size() < from + count) return false;
  return std::all_of(text.begin() + from, text.begin() + from + count,
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Appends the entry when its amount, to the cent, is above zero.
void addEntry(std::vector<VoucherEntry>& entries, std::string_view ledger, double amount,
              std::string_view side) {
  // Rounding comes before the test, so 0.004 becomes 0 and adds no entry. Callers can therefore
  // pass parts that may be zero, such as an unpaid rest, without checking them first.
  const double rounded = roundMoney(amount);
  if (rounded > 0) entries.push_back({std::string(ledger), rounded, std::string(side), {}});
}

// Leaves the party ledger unset; the sale and credit note vouchers get theirs from the caller
// afterwards.
Voucher posVoucher(std::string type, std::string number, std::string date,
                   std::string narration, std::vector<VoucherEntry> entries,
                   std::string sourceRef) {
  Voucher voucher;
  voucher.type = std::move(type);
  voucher.number = std::move(number);
  voucher.date = std::move(date);
  voucher.narration = std::move(narration);
  voucher.entries = std::move(entries);
  voucher.source = SOURCE_POS;
  voucher.source_ref = std::move(sourceRef);
  return voucher;
}

// Keeps the voucher when its entries pass; entries that do not are simply not posted.
void keepIfValid(std::vector<Voucher>& posting, Voucher voucher) {
  if (validateEntries(voucher.entries).ok) posting.push_back(std::move(voucher));
}

// Replaces what the earlier posting of these references made, in one write of the book; a
// posting that cannot be stored leaves the earlier one as it was.
Result replacePosting(AccountingStore& store, const std::vector<std::string>& refs,
                      std::vector<Voucher> posting) {
  // The batch has to be open before the store is changed, so that removal and additions are
  // written together. An empty posting still removes the earlier vouchers of the given references.
  storage::WriteBatch batch(store.records());
  store.replaceVouchersBySource(SOURCE_POS, refs, std::move(posting));
  return batch.commit().ok ? Result::success() : Result::refused(std::string(POSTING_NOT_STORED));
}

}  // namespace

Result validateEntries(const std::vector<VoucherEntry>& entries) {
  if (entries.size() < 2) return Result::refused("A voucher needs at least two entries.");
  double debit = 0;
  double credit = 0;
  for (const auto& entry : entries) {
    if (entry.type == DEBIT) debit += entry.amount;
    if (entry.type == CREDIT) credit += entry.amount;
  }
  // Half a cent absorbs the drift of summing doubles, while a real difference of one cent is still
  // refused.
  if (std::fabs(debit - credit) > 0.005) {
    return Result::refused("Debit (" + twoDecimals(debit) + ") ≠ Credit (" + twoDecimals(credit) + ")");
  }
  // Two zero entries balance, so they get past the check above and are caught here.
  if (debit == 0) return Result::refused("Amounts must be greater than zero.");
  if (std::any_of(entries.begin(), entries.end(),
                  [](const VoucherEntry& e) { return e.ledger_id.empty(); })) {
    return Result::refused("Every entry needs a ledger.");
  }
  return Result::success();
}

std::string saleVoucherDate(std::string_view date, std::string_view createdAt) {
  if (digitsAt(date, 0, 4) && date[4] == '-' && digitsAt(date, 5, 2) && date[7] == '-' &&
      digitsAt(date, 8, 2)) {
    // Anything after the tenth character, such as a time, is cut off.
    return std::string(date.substr(0, 10));
  }
  // The POS writes its local date as DD/MM/YYYY.
  if (date.size() == 10 && digitsAt(date, 0, 2) && date[2] == '/' && digitsAt(date, 3, 2) &&
      date[5] == '/' && digitsAt(date, 6, 4)) {
    // 31/03/2025 becomes 2025-03-31.
    return std::string(date.substr(6, 4)) + "-" + std::string(date.substr(3, 2)) + "-" +
           std::string(date.substr(0, 2));
  }
  return std::string(createdAt.substr(0, 10));
}

Result postPOSTransaction(AccountingStore& store, const pos::PosTransaction& sale,
                          bool firstPosting) {
  // The cost journal has its own reference, derived from the sale's id, so that both vouchers can
  // be found and replaced.
  const std::string cogsRef = sale.id + ":cogs";
  std::vector<Voucher> posting;

  // "Pay Later" also lands on UPI / Bank, where nothing reaches it.
  const std::string_view moneyLedger = sale.payment_mode == "Cash" ? L.cash : L.upi_bank;

  // The subtotal is split by list prices before discount and tax; the two shares always add
  // up to the subtotal to the cent.
  double productGross = 0;
  double serviceGross = 0;
  for (const auto& item : sale.items) {
    (item.kind == "service" ? serviceGross : productGross) += item.price * item.quantity;
  }
  const double grossSum = productGross + serviceGross;
  // With no list prices to divide by, the whole subtotal counts as goods.
  const double share = grossSum > 0 ? productGross / grossSum : 1;
  const double goodsShare = roundMoney(sale.subtotal * share);
  // Taken as the remainder, not from its own ratio, so no cent is lost: list prices of 100 and 200
  // with a subtotal of 100 give 33.33 and 66.67.
  const double servicesShare = roundMoney(sale.subtotal - goodsShare);

  // Change handed back is not kept: only the total counts as received.
  const double received = std::min(roundMoney(sale.received), sale.total);
  // For a total of 95, a customer handing over 100 gives received 95 and due 0; one handing over
  // 40 leaves 55 due.
  const double due = roundMoney(sale.total - received);

  std::vector<VoucherEntry> entries;
  // Debits add up to the total and credits to subtotal plus tax, so the voucher is kept only when
  // these agree. A total of 118 with 50 received gives debits of 50 and 68 against credits of 100
  // and 18.
  addEntry(entries, moneyLedger, received, DEBIT);
  addEntry(entries, L.debtors, due, DEBIT);
  addEntry(entries, L.sales, goodsShare, CREDIT);
  addEntry(entries, L.service_income, servicesShare, CREDIT);
  if (sale.tax_enabled) addEntry(entries, L.gst_output, sale.tax_amount, CREDIT);

  const std::string date = saleVoucherDate(sale.date, sale.created_at);
  std::string narration = "POS " + sale.invoice_number;
  if (!sale.customer.name.empty()) narration += " — " + sale.customer.name;
  Voucher voucher = posVoucher("sales", "POS-" + sale.invoice_number, date, std::move(narration),
                               std::move(entries), sale.id);
  // Any unpaid part makes the debtors ledger the party, even when most of the sale was paid.
  voucher.party_ledger_id = std::string(due > 0 ? L.debtors : moneyLedger);
  keepIfValid(posting, std::move(voucher));

  double cost = 0;
  for (const auto& item : sale.items) {
    // An item without a recorded cost adds nothing, so the journal covers only the items whose
    // cost is known.
    const double unitCost = item.cost_at_sale.value_or(0);
    if (unitCost > 0) cost += unitCost * item.quantity;
  }
  if (cost > 0) {
    std::vector<VoucherEntry> cogs;
    // Both sides take the same amount, so they balance; a cost that rounds to 0 leaves no entries
    // and the journal is dropped.
    addEntry(cogs, L.cogs, cost, DEBIT);
    addEntry(cogs, L.stock, cost, CREDIT);
    keepIfValid(posting, posVoucher("journal", "POS-" + sale.invoice_number + "-COGS", date,
                                    "Cost of goods sold for POS " + sale.invoice_number,
                                    std::move(cogs), cogsRef));
  }
  // No references means nothing is removed. Passing true for a sale that was already posted would
  // leave its old vouchers beside the new ones.
  if (firstPosting) return replacePosting(store, {}, std::move(posting));
  // Both references are named even when no cost journal was built, so that an earlier one does not
  // outlive the costs it was based on.
  return replacePosting(store, {sale.id, cogsRef}, std::move(posting));
}

Result postCreditNote(AccountingStore& store, const pos::CreditNote& note) {
  const std::string cogsRef = note.id + ":cogs";
  // Cash is the fallback for any mode other than the two tested below.
  std::string_view refundLedger = L.cash;
  if (note.refund_mode == pos::kRefundUpi) refundLedger = L.upi_bank;
  if (note.refund_mode == pos::kRefundAgainstDue) refundLedger = L.debtors;
  const std::string date = saleVoucherDate(note.date, note.created_at);

  std::vector<VoucherEntry> entries;
  // The sale's entries with the sides turned round: a return of 100 plus 18 tax debits both and
  // credits 118 to the refund ledger.
  addEntry(entries, L.sales_return, note.subtotal, DEBIT);
  if (note.tax_enabled) addEntry(entries, L.gst_output, note.tax_amount, DEBIT);
  addEntry(entries, refundLedger, note.total, CREDIT);
  std::string narration = "Return " + note.number + " against " + note.invoice_number;
  if (!note.customer.name.empty()) narration += " — " + note.customer.name;
  Voucher voucher = posVoucher("sales_return", note.number, date, std::move(narration),
                               std::move(entries), note.id);
  voucher.party_ledger_id = std::string(refundLedger);
  std::vector<Voucher> posting;
  keepIfValid(posting, std::move(voucher));

  double cost = 0;
  for (const auto& line : note.items) {
    const double unitCost = line.item.cost_at_sale.value_or(0);
    // A returned service puts nothing back on the shelf, so its cost stays out of the stock
    // journal.
    if (unitCost > 0 && line.item.kind != "service") cost += unitCost * line.item.quantity;
  }
  if (cost > 0) {
    std::vector<VoucherEntry> back;
    // Reverses the sale's cost journal: two units that cost 40 each bring 80 back into stock and
    // take 80 off the cost of goods sold.
    addEntry(back, L.stock, cost, DEBIT);
    addEntry(back, L.cogs, cost, CREDIT);
    keepIfValid(posting, posVoucher("journal", note.number + "-COGS", date,
                                    "Cost of goods returned on " + note.number, std::move(back),
                                    cogsRef));
  }
  return replacePosting(store, {note.id, cogsRef}, std::move(posting));
}

Result postOpeningStock(AccountingStore& store, const OpeningStock& args) {
  // Written as a negated comparison so that NaN is turned away as well. Returning here leaves the
  // book untouched, including an earlier posting for the product.
  if (!(args.qty > 0) || !(args.cost > 0)) return Result::success();
  const double amount = roundMoney(args.qty * args.cost);
  const std::string date = args.date ? *args.date : store.todayLocalDate();
  const std::string sourceRef = "opening:" + args.product_id;

  std::vector<VoucherEntry> entries;
  addEntry(entries, L.stock, amount, DEBIT);
  addEntry(entries, L.capital, amount, CREDIT);
  std::string narration = "Opening stock — " + args.product_name + " (" + shortest(args.qty) +
                          " × " + twoDecimals(args.cost) + ")";
  std::vector<Voucher> posting;
  // The number carries only the first eight characters of the product id; replacement goes by the
  // source reference, which holds the whole id.
  keepIfValid(posting, posVoucher("journal", "OPEN-" + args.product_id.substr(0, 8), date,
                                  std::move(narration), std::move(entries), sourceRef));
  return replacePosting(store, {sourceRef}, std::move(posting));
}

}  // namespace qv::accounting
