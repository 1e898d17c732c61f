/*
 * Finds the ledger and its group in the stored book, sums the ledger's entries voucher by voucher
 * from the entry index, sorts those sums by date, then walks them once to make the rows, the
 * totals and the closing. Until the rows are made, the sums hold only views and pointers into the
 * book, so the book has to stay alive and unchanged during the build. The overload taking a store
 * wraps it in a StoredBook and delegates, and toJson turns the finished statement into plain
 * members.
 */
#include "core/accounting/ledger_statement.h"

#include <algorithm>

namespace qv::accounting {
namespace json = boost::json;

std::optional<LedgerStatement> buildLedgerStatement(const StoredBook& book,
                                                    std::string_view ledgerId,
                                                    const DateRange& range) {
  // Elements of the list that are not objects are passed over, and if two ledgers shared the id
  // the first in list order would be used.
  const json::value* storedLedger = nullptr;
  for (const auto& ledger : book.ledgers()) {
    if (ledger.is_object() && textOf(ledger.get_object(), "id") == ledgerId) {
      storedLedger = &ledger;
      break;
    }
  }
  if (!storedLedger) return std::nullopt;
  const json::object* storedGroup = book.group(textOf(storedLedger->get_object(), "group_id"));
  if (!storedGroup) return std::nullopt;

  LedgerStatement out;
  // The parsed copy comes first because its opening type and balance decide the opening below:
  // DEBIT goes to the debit side, any other type to the credit side, and the other side stays 0.
  out.ledger = ledgerFromJson(*storedLedger);
  out.group = groupFromJson(*storedGroup);
  (out.ledger.opening_type == DEBIT ? out.opening_debit : out.opening_credit) =
      out.ledger.opening_balance;

  // One voucher's sums on this ledger, kept until the sort is done. The views and the pointer
  // refer to the book's data and own nothing.
  struct Touch {
    std::string_view date;
    std::string_view created_at;
    const json::object* voucher;
    double debit;
    double credit;
  };
  std::vector<Touch> touches;
  const EntryIndex& index = book.parsedEntryIndex();  // the rows show the vouchers' own members
  const auto named = std::find(index.ledgerIds.begin(), index.ledgerIds.end(), ledgerId);
  // Entries name their ledger by its position in ledgerIds, so the loop compares integers instead
  // of id text. For an id that was not found this is one past the last position, and the loop
  // leaves before using it.
  const auto ledger = static_cast<uint32_t>(named - index.ledgerIds.begin());
  for (const auto& voucher : index.vouchers) {
    if (named == index.ledgerIds.end()) break;  // no entry names the ledger
    if (!range.contains(voucher.date)) continue;
    bool touched = false;  // by any entry on the ledger, whatever its side
    double debit = 0;
    double credit = 0;
    // A voucher's entries are one contiguous run in the shared array: firstEntry is the offset and
    // entryCount the length, so a count of 0 runs no iteration.
    const auto* entry = index.entries.data() + voucher.firstEntry;
    for (const auto* end = entry + voucher.entryCount; entry != end; ++entry) {
      if (entry->ledger != ledger) continue;
      touched = true;
      if (entry->side == EntryIndex::Side::Debit) debit += entry->amount;
      if (entry->side == EntryIndex::Side::Credit) credit += entry->amount;
    }
    if (touched) {
      // Here `stored` is dereferenced, so the index has to be the parsed one; an index made from
      // pages leaves that pointer null.
      touches.push_back({voucher.date, textOf(*voucher.stored, "created_at"), voucher.stored,
                         debit, credit});
    }
  }
  // Dates written year first sort correctly as text. Vouchers of one day go by created_at, and the
  // stable sort keeps index order when that is equal too.
  std::stable_sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) {
    if (a.date != b.date) return a.date < b.date;
    return a.created_at < b.created_at;
  });

  // An opening credit starts the running balance below zero. From an opening debit of 100, rows of
  // 50 debit, 40 debit and 300 credit run 150, 190, -110.
  double running = out.opening_debit - out.opening_credit;
  out.total_debit = out.opening_debit;
  out.total_credit = out.opening_credit;
  out.rows.reserve(touches.size());
  for (const auto& touch : touches) {
    running += touch.debit - touch.credit;
    out.total_debit += touch.debit;
    out.total_credit += touch.credit;
    out.rows.push_back({std::string(textOf(*touch.voucher, "id")),
                        std::string(textOf(*touch.voucher, "number")),
                        std::string(textOf(*touch.voucher, "type")), std::string(touch.date),
                        std::string(textOf(*touch.voucher, "narration")), touch.debit,
                        touch.credit, running});
  }
  // The totals already include the opening, so no separate step adds it. Totals of 190 and 300
  // give -110, which becomes a closing credit of 110; equal totals leave both sides 0.
  const double closing = out.total_debit - out.total_credit;
  out.closing_debit = closing > 0 ? closing : 0;
  out.closing_credit = closing < 0 ? -closing : 0;
  return out;
}

std::optional<LedgerStatement> buildLedgerStatement(AccountingStore& store,
                                                    std::string_view ledgerId,
                                                    const DateRange& range) {
  // The temporary book lives until the call has returned, which is long enough because the rows
  // hold their own copies of the voucher text.
  return buildLedgerStatement(StoredBook(store), ledgerId, range);
}

json::object toJson(const LedgerStatement& statement) {
  json::array rows;
  rows.reserve(statement.rows.size());
  for (const auto& row : statement.rows) {
    rows.push_back(json::object{{"voucher_id", row.voucher_id},
                                {"voucher_number", row.voucher_number},
                                {"voucher_type", row.voucher_type},
                                {"date", row.date},
                                {"narration", row.narration},
                                {"debit", row.debit},
                                {"credit", row.credit},
                                {"running_balance", row.running_balance}});
  }
  return json::object{{"ledger", toJson(statement.ledger)},
                      {"group", toJson(statement.group)},
                      {"opening_debit", statement.opening_debit},
                      {"opening_credit", statement.opening_credit},
                      {"rows", std::move(rows)},
                      {"total_debit", statement.total_debit},
                      {"total_credit", statement.total_credit},
                      {"closing_debit", statement.closing_debit},
                      {"closing_credit", statement.closing_credit}};
}

}  // namespace qv::accounting
