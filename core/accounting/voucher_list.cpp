/*
 * Turns the stored voucher JSON into what the screen and its exports need. A VoucherSnapshot reads
 * vouchers and ledgers once and prepares one lower-cased search text per voucher. The list view,
 * CSV rows, workbook sheets and PDF register then all start from its matches() and look up names
 * through ledgerName(), so they agree on which vouchers are included and in what order. Matches
 * are pointers into the snapshot's JSON, so the snapshot must outlive their use, whereas the
 * returned JSON is built from copies. Malformed records are tolerated: vouchers that are not
 * objects are left out, and missing entries read as an empty list.
 */
#include "core/accounting/voucher_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/export/pdf.h"
#include "core/pos/rounding.h"
#include "core/storage/record_store.h"

namespace qv::accounting {
namespace {

using pos::twoDecimals;

namespace json = boost::json;
using exporting::Align;
using exporting::PdfDocument;
using exporting::pdfSafeText;
using pos::roundMoney;

const json::array& entriesOf(const json::object& voucher) {
  // Static, so that a reference to it stays valid after the return. Callers can loop over the
  // result without checking whether the voucher has a proper entries array.
  static const json::array none;
  const auto* entries = voucher.if_contains("entries");
  return entries && entries->is_array() ? entries->get_array() : none;
}

// Adds up the debit side only, without rounding, so callers round or format the sum themselves. A
// sale with 118 debited to cash and 100 plus 18 credited gives 118.
double debitTotal(const json::object& voucher) {
  double sum = 0;
  for (const auto& entry : entriesOf(voucher)) {
    if (const auto* e = entry.if_object(); e && textOf(*e, "type") == DEBIT) sum += numberOf(*e, "amount");
  }
  return sum;
}

// ASCII letters folded (the locale's tolower is a call per character in WebAssembly).
void appendLower(std::string& out, std::string_view text) {
  // Remembers where the new part begins, so text already in the buffer is not folded again. Bytes
  // of multi-byte UTF-8 characters lie outside A to Z and pass through unchanged; accented letters
  // therefore still match only in the same case.
  const size_t at = out.size();
  out.append(text);
  for (size_t i = at; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
}

// Used for the query and for ledger names alike, so both sides of the search are folded the same
// way: "  ACME  " becomes "acme". Spaces inside the text are kept.
std::string trimmedLower(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string out;
  appendLower(out, text);
  return out;
}


std::string upper(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: toupper is undefined for negative values, which bytes above
  // 0x7F have where char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A type missing from the known list is shown under its raw name instead of a blank.
std::string_view typeLabel(std::string_view type) {
  const auto* known = findVoucherType(type);
  return known ? known->label : type;
}

// The first `count` characters of a UTF-8 text, counted as the page counts them (UTF-16 units).
std::string_view firstChars(std::string_view text, size_t count) {
  size_t i = 0;
  while (i < text.size() && count > 0) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the length of the character in bytes, so the cut falls between
    // characters and not inside one.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Characters of four bytes take a surrogate pair in UTF-16 and cost two units. With a count of
    // 2, "a" followed by an emoji yields just "a": one unit is left, the emoji needs two, and the
    // loop stops before it.
    const size_t units = length == 4 ? 2 : 1;
    if (units > count) break;
    count -= units;
    // The clamp keeps a character cut short at the end of the text from moving the index past it.
    i = std::min(text.size(), i + length);
  }
  return text.substr(0, i);
}

// Whatever is not DEBIT is shown as "Cr".
std::string_view sideText(std::string_view type) { return type == DEBIT ? "Dr" : "Cr"; }

}  // namespace

// Fills vouchers_ and haystacks_ in step, so that index i means the same voucher in both. The
// pointers in vouchers_ lead into the JSON held by stored_, whose shared ownership keeps them
// valid for as long as the snapshot lives.
VoucherSnapshot::VoucherSnapshot(AccountingStore& store)
    : stored_(store.records().readJson(ACC_VOUCHERS_KEY)), ledgers_(store.getLedgers()) {
  byId_.reserve(ledgers_.size());
  for (size_t i = 0; i < ledgers_.size(); ++i) byId_.emplace_back(ledgers_[i].id, i);
  // Both binary searches depend on this order. Should two ledgers share an id, the pairs sort by
  // index next, so the one listed first is found.
  std::sort(byId_.begin(), byId_.end());
  // Each name is folded once here instead of once for every entry that uses it.
  std::vector<std::string> lowerNames;
  lowerNames.reserve(ledgers_.size());
  for (const auto& ledger : ledgers_) lowerNames.push_back(trimmedLower(ledger.name));
  const json::array* list = stored_ ? stored_->if_array() : nullptr;
  // Nothing stored, or something other than a list, leaves an empty book; ledgerName() still works
  // because the ledgers are already indexed.
  if (!list) return;
  vouchers_.reserve(list->size());
  haystacks_.reserve(list->size());
  for (const auto& value : *list) {
    const auto* voucher = value.if_object();
    // A skipped value gets neither a pointer nor a haystack, and total() does not count it.
    if (!voucher) continue;
    std::string haystack;
    appendLower(haystack, textOf(*voucher, "number"));
    haystack += ' ';
    appendLower(haystack, textOf(*voucher, "narration"));
    haystack += ' ';
    bool first = true;
    // Ledger names are joined by single spaces, giving for example "sal-9 pos inv-7 cash a/c sales
    // a/c" for a voucher numbered SAL-9 with the narration "POS INV-7". An unknown ledger adds no
    // name, only its separator.
    for (const auto& entry : entriesOf(*voucher)) {
      if (!first) haystack += ' ';
      first = false;
      if (const auto* e = entry.if_object()) {
        const std::string_view id = textOf(*e, "ledger_id");
        const auto found = std::lower_bound(byId_.begin(), byId_.end(), id,
                                            [](const auto& pair, std::string_view key) { return pair.first < key; });
        // lower_bound returns the first id that is not smaller, which may be a different one,
        // hence the equality check.
        if (found != byId_.end() && found->first == id) haystack += lowerNames[found->second];
      }
    }
    vouchers_.push_back(voucher);
    haystacks_.push_back(std::move(haystack));
  }
}

// The type must match exactly, including case, while the search is a plain substring test. A
// search of spaces only trims to nothing and filters nothing out.
std::vector<const json::object*> VoucherSnapshot::matches(const VoucherFilter& filter) const {
  const std::string query = trimmedLower(filter.search);
  std::vector<const json::object*> out;
  for (size_t i = 0; i < vouchers_.size(); ++i) {
    if (!filter.type.empty() && textOf(*vouchers_[i], "type") != filter.type) continue;
    if (!query.empty() && haystacks_[i].find(query) == std::string::npos) continue;
    out.push_back(vouchers_[i]);
  }
  return out;
}

const std::string& VoucherSnapshot::ledgerName(std::string_view id) const {
  static const std::string unknown;
  const auto found = std::lower_bound(byId_.begin(), byId_.end(), id,
                                      [](const auto& pair, std::string_view key) { return pair.first < key; });
  return found != byId_.end() && found->first == id ? ledgers_[found->second].name : unknown;
}

// The limit cuts only the rows. "count" still gives all matches and "total" the whole book, so the
// screen can tell how much is not shown.
json::object voucherListView(const VoucherSnapshot& book, const VoucherFilter& filter, size_t limit) {
  const auto matches = book.matches(filter);
  json::array rows;
  const size_t shown = std::min(limit, matches.size());
  for (size_t i = 0; i < shown; ++i) {
    // A deep copy: the fields added below must not reach the stored JSON, which is shared and
    // const.
    json::object row = *matches[i];
    json::array entries;
    for (const auto& entry : entriesOf(row)) {
      // An entry that is not an object becomes an empty one instead of being dropped, so entries
      // keep their positions.
      json::object e = entry.is_object() ? entry.get_object() : json::object();
      e["ledger_name"] = book.ledgerName(textOf(e, "ledger_id"));
      entries.push_back(std::move(e));
    }
    row["label"] = typeLabel(textOf(row, "type"));
    row["debit_total"] = debitTotal(row);
    // Replaced only after the loop, which walks the row's own entries by reference.
    row["entries"] = std::move(entries);
    rows.push_back(std::move(row));
  }
  return {{"total", book.total()}, {"count", matches.size()}, {"rows", std::move(rows)}};
}

// The voucher's fields are repeated on each of its entries, so a sale with three entries gives
// three rows. A voucher without entries does not appear at all.
json::array voucherCsvRows(const VoucherSnapshot& book, const VoucherFilter& filter) {
  // Rows are pushed one by one: a list braced around one list would be taken as its copy.
  json::array rows;
  rows.push_back(json::array{"Voucher #", "Type", "Date", "Source", "Ledger", "Side", "Amount", "Narration"});
  for (const auto* voucher : book.matches(filter)) {
    for (const auto& entry : entriesOf(*voucher)) {
      const auto* e = entry.if_object();
      if (!e) continue;
      rows.push_back(json::array{textOf(*voucher, "number"), textOf(*voucher, "type"), textOf(*voucher, "date"),
                                 textOf(*voucher, "source"), book.ledgerName(textOf(*e, "ledger_id")),
                                 sideText(textOf(*e, "type")), numberOf(*e, "amount"),
                                 textOf(*voucher, "narration")});
    }
  }
  return rows;
}

// One pass fills both sheets, keeping them in the same order. A voucher without entries still gets
// its line on the first sheet.
json::array voucherWorkbookSheets(const VoucherSnapshot& book, const VoucherFilter& filter) {
  json::array vouchers;
  vouchers.push_back(json::array{"Voucher #", "Type", "Date", "Source", "Source Ref", "Narration", "Total Debit"});
  json::array entries;
  entries.push_back(json::array{"Voucher #", "Type", "Date", "Ledger", "Side", "Amount", "Narration"});
  for (const auto* voucher : book.matches(filter)) {
    // The total is rounded because sums of doubles leave residue, as 0.1 + 0.2 gives
    // 0.30000000000000004, and a spreadsheet cell would carry it.
    vouchers.push_back(json::array{textOf(*voucher, "number"), textOf(*voucher, "type"), textOf(*voucher, "date"),
                                   textOf(*voucher, "source"), textOf(*voucher, "source_ref"),
                                   textOf(*voucher, "narration"), roundMoney(debitTotal(*voucher))});
    for (const auto& entry : entriesOf(*voucher)) {
      const auto* e = entry.if_object();
      if (!e) continue;
      entries.push_back(json::array{textOf(*voucher, "number"), textOf(*voucher, "type"), textOf(*voucher, "date"),
                                    book.ledgerName(textOf(*e, "ledger_id")), sideText(textOf(*e, "type")),
                                    numberOf(*e, "amount"), textOf(*voucher, "narration")});
    }
  }
  return {json::object{{"name", "Vouchers"}, {"rows", std::move(vouchers)}},
          json::object{{"name", "Entries"}, {"rows", std::move(entries)}}};
}

// Walks down the page with y as the current baseline; each drawing step must move y on before the
// next text is placed.
json::object voucherRegisterPdf(const VoucherSnapshot& book, const VoucherFilter& filter, std::string_view symbol,
                                std::string_view generated) {
  const auto matches = book.matches(filter);
  const std::string sign = pdfSafeText(symbol);
  PdfDocument pdf;
  pdf.text(105, 18, "Vouchers Register", {18, true, {0, 0, 0}, Align::Center});
  pdf.text(105, 25, std::to_string(matches.size()) + " vouchers · Generated: " + std::string(generated),
           {9, false, {100, 100, 100}, Align::Center});
  double y = 35;
  for (const auto* voucher : matches) {
    // Checked before each voucher, so that a heading is not stranded at the very bottom. A heading
    // at exactly 268 is still drawn there, with its first entry at 274.
    if (y > 268) {
      pdf.addPage();
      y = PdfDocument::kFirstLine;
    }
    // The bar runs from 4 above the baseline to 3 below it, and from x = 14 to 196, the edge on
    // which the amounts are right-aligned.
    pdf.fillRect(14, y - 4, 182, 7, {240, 240, 240});
    const exporting::TextStyle head{10, true, {30, 30, 30}};
    pdf.text(16, y, upper(textOf(*voucher, "type")) + "  " + std::string(textOf(*voucher, "number")), head);
    pdf.text(110, y, textOf(*voucher, "date"), head);
    pdf.text(196, y, sign + twoDecimals(debitTotal(*voucher)), {10, true, {30, 30, 30}, Align::Right});
    y += 6;
    for (const auto& entry : entriesOf(*voucher)) {
      const auto* e = entry.if_object();
      if (!e) continue;
      const bool debit = textOf(*e, "type") == DEBIT;
      // Both prefixes are four characters long before the common gap, giving "Dr    Cash A/c" and
      // "  Cr  Sales A/c", so that credits look indented.
      pdf.text(22, y, std::string(debit ? "Dr  " : "  Cr") + "  " + pdfSafeText(book.ledgerName(textOf(*e, "ledger_id"))),
               {8.5, false, {60, 60, 60}});
      pdf.text(196, y, sign + twoDecimals(numberOf(*e, "amount")), {8.5, false, {60, 60, 60}, Align::Right});
      // The y that comes back has to be used, because a long voucher can run over the page end in
      // the middle of its entries.
      y = pdf.nextLine(y, 4.5);
    }
    if (const std::string_view narration = textOf(*voucher, "narration"); !narration.empty()) {
      // Cut before the conversion for the PDF, so the 100 units are counted on the stored text;
      // replacing a symbol by several letters can make the printed line longer.
      pdf.text(22, y, "Narration: " + pdfSafeText(firstChars(narration, 100)), {8, false, {130, 130, 130}});
      y += 4.5;
    }
    y += 3;
  }
  return pdf.model();
}

std::string generatedStamp(const platform::LocalDateTime& now) {
  char text[32];
  // Zero-padded with the day first: "15/01/2026 16:00" takes 16 characters, and snprintf keeps to
  // the buffer whatever the values.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", now.day, now.month, now.year, now.hour, now.minute);
  return text;
}

}  // namespace qv::accounting
