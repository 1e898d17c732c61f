/*
 * Turns groups and ledgers, with figures computed beforehand, into export rows and into printable
 * PDF models. Both group outputs take their lines from groupLines, so path order, counts and
 * balances agree between them. For ledgers the caller first builds the filtered, sorted list with
 * ledgerList and passes the same list to either output. The two PDFs share the heading and the
 * paging loop and differ only in their column band and line drawing.
 */
#include "core/accounting/masters_export.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/accounting/search_text.h"
#include "core/export/pdf.h"
#include "core/platform/calendar.h"
#include "core/pos/documents.h"
#include "core/pos/history.h"
#include "core/pos/rounding.h"

namespace qv::accounting {
namespace json = boost::json;
using exporting::Align;
using exporting::PdfDocument;
using exporting::TextStyle;
namespace {

std::string money(double amount, std::string_view symbol) {
  return exporting::pdfSafeText(pos::formatAmount(amount, symbol));
}

// `group` points into the caller's vector, so a line must not outlive that vector or a change to
// it; the other members are its own.
struct GroupLine {
  const Group* group;
  std::string path;
  size_t ledgers = 0;
  double balance = 0;
};

// Every group with its path, direct ledger count and signed balance, in path order.
std::vector<GroupLine> groupLines(const std::vector<Group>& groups, const std::vector<Ledger>& ledgers,
                                  const FiguresByLedger& figures) {
  std::vector<GroupLine> lines;
  lines.reserve(groups.size());
  for (const auto& group : groups) {
    GroupLine line{&group, groupPath(group, groups)};
    double sum = 0;
    // The whole ledger list is scanned once per group. A ledger in a sub-group counts for the
    // sub-group only and is not rolled up into the parent.
    for (const auto& ledger : ledgers) {
      if (ledger.group_id != group.id) continue;
      ++line.ledgers;
      // A ledger without figures still counts in the number of ledgers but adds nothing to the
      // balance.
      if (const auto found = figures.find(ledger.id); found != figures.end()) {
        sum += figureByNature(group.nature, found->second.debit, found->second.credit);
      }
    }
    // Rounding once, after the sum, keeps the rounding differences of single ledgers from adding
    // up.
    line.balance = pos::roundMoney(sum);
    lines.push_back(std::move(line));
  }
  // Groups with equal paths keep their stored order.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const GroupLine& a, const GroupLine& b) { return localeLess(a.path, b.path); });
  return lines;
}

// Title and subtitle of an Accounts print; the first line's y.
void printHeading(PdfDocument& pdf, std::string_view title, const std::string& subtitle) {
  // Centred at x 105, halfway between the tables' outer columns: (14 + 196) / 2 = 105.
  pdf.text(105, 18, title, {18, true, {0, 0, 0}, Align::Center});
  pdf.text(105, 24, subtitle, {9, false, {100, 100, 100}, Align::Center});
}

// One line per item from y 40, every 4.5 mm, under the column band at y 34; a new page
// starts with the band again.
template <class Items, class Draw>
void tableLines(PdfDocument& pdf, const Items& items, const std::function<void(double)>& band, Draw draw) {
  // The band is drawn before the loop, so a list without items still prints its column headings.
  band(34);
  double y = 40;
  bool first = true;
  for (const auto& item : items) {
    // The step down is taken before an item and not after it. A page is therefore started only
    // when another item needs it, and a list that ends at the foot of a page leaves no blank page
    // behind.
    if (!first) {
      bool newPage = false;
      y = pdf.nextLine(y, 4.5, &newPage);
      if (newPage) {
        // The new page's y goes to the band, and the item lands 6 mm below it, the same gap as
        // from 34 to 40 on the first page.
        band(y);
        y += 6;
      }
    }
    first = false;
    draw(item, y);
  }
}

}  // namespace

std::string generatedStamp(const platform::Clock& clock) {
  // localStamp works from a timestamp's text, so the clock's milliseconds are turned into ISO form
  // first.
  return pos::localStamp(platform::isoTimestamp(clock.nowMillis()), clock);
}

json::array groupExportRows(const std::vector<Group>& groups, const std::vector<Ledger>& ledgers,
                            const FiguresByLedger& figures) {
  json::array rows;
  // The headings and the values pushed below are matched by position alone, nine of each, so a
  // column has to be added or moved in both places.
  rows.push_back(json::array{"Name", "Path", "Nature", "Parent", "P&L", "Default", "Ledgers",
                             "Balance", "Notes"});
  for (const auto& line : groupLines(groups, ledgers, figures)) {
    const Group& g = *line.group;
    std::string parent;
    // A top-level group and one whose parent id matches no group both leave the Parent cell blank.
    if (g.parent_id) {
      const auto found = std::find_if(groups.begin(), groups.end(),
                                      [&](const Group& p) { return p.id == *g.parent_id; });
      if (found != groups.end()) parent = found->name;
    }
    // The ledger count and the balance go out as numbers, without the currency symbol that the PDF
    // prints.
    rows.push_back(json::array{g.name, line.path, g.nature, parent, g.is_pl ? "Yes" : "",
                               g.is_default ? "Yes" : "", line.ledgers, line.balance,
                               g.notes.value_or("")});
  }
  return rows;
}

json::object groupsPdf(const std::vector<Group>& groups, const std::vector<Ledger>& ledgers,
                       const FiguresByLedger& figures, std::string_view symbol,
                       const platform::Clock& clock) {
  PdfDocument pdf;
  printHeading(pdf, "Chart of Accounts",
               std::to_string(groups.size()) + " groups \u00B7 Generated: " + generatedStamp(clock));
  const TextStyle head{8.5, true, {40, 40, 40}, Align::Left};
  // The band is drawn again on each new page at another height, so its cells take their y from the
  // argument.
  const auto band = [&](double y) {
    pdf.columnBand(y);
    pdf.text(14, y, "Path", head);
    pdf.text(88, y, "Nature", head);
    pdf.text(116, y, "P&L", head);
    pdf.text(138, y, "Def", head);
    pdf.text(158, y, "Ledgers", {8.5, true, {40, 40, 40}, Align::Right});
    pdf.text(196, y, "Balance", {8.5, true, {40, 40, 40}, Align::Right});
  };
  const TextStyle body{8, false, {60, 60, 60}, Align::Left};
  const TextStyle figure{8, false, {60, 60, 60}, Align::Right};
  tableLines(pdf, groupLines(groups, ledgers, figures), band, [&](const GroupLine& line, double y) {
    const Group& g = *line.group;
    // The path is cut to 50 characters because the Nature column starts at x 88; the export rows
    // carry it in full.
    pdf.text(14, y, exporting::pdfSafeText(exporting::firstCharacters(line.path, 50)), body);
    pdf.text(88, y, g.nature, body);
    pdf.text(116, y, g.is_pl ? "Yes" : "", body);
    pdf.text(138, y, g.is_default ? "Yes" : "", body);
    pdf.text(158, y, std::to_string(line.ledgers), figure);
    pdf.text(196, y, money(line.balance, symbol), figure);
  });
  return pdf.model();
}

std::vector<LedgerListRow> ledgerList(const std::vector<Ledger>& ledgers,
                                      const std::vector<Group>& groups,
                                      const FiguresByLedger& figures, const LedgerFilters& filters) {
  // A search of blanks alone trims to nothing and so filters nothing.
  const std::string needle = lowerAscii(trimBlanks(filters.search));
  std::vector<LedgerListRow> rows;
  for (const auto& ledger : ledgers) {
    // Both filters have to pass: the search may match anywhere in the name, with both sides
    // lowered first, while the group id has to match exactly. An empty filter lets every ledger
    // through.
    if (!needle.empty() && lowerAscii(ledger.name).find(needle) == std::string::npos) continue;
    if (!filters.group_id.empty() && ledger.group_id != filters.group_id) continue;
    // A ledger whose group is not found is still listed, with a blank group name, and one without
    // figures keeps the default figures.
    LedgerListRow row{ledger, {}, {}};
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const Group& g) { return g.id == ledger.group_id; });
    if (group != groups.end()) row.group_name = group->name;
    if (const auto found = figures.find(ledger.id); found != figures.end()) row.figures = found->second;
    rows.push_back(std::move(row));
  }
  // Ledgers with equal names stay in their stored order.
  std::stable_sort(rows.begin(), rows.end(), [](const LedgerListRow& a, const LedgerListRow& b) {
    return localeLess(a.ledger.name, b.ledger.name);
  });
  return rows;
}

// The net is debit positive, so the sign alone gives the side; exactly 0 has none and yields empty
// text.
std::string_view closingSide(double net) { return net > 0 ? "Dr" : net < 0 ? "Cr" : ""; }

json::array ledgerExportRows(const std::vector<LedgerListRow>& rows) {
  json::array out;
  // Twelve headings, matched by position with the twelve values pushed for each ledger below.
  out.push_back(json::array{"Ledger", "Group", "Opening Balance", "Opening Side", "Debit Total",
                            "Credit Total", "Closing", "Closing Side", "Phone", "Address", "Notes",
                            "Default"});
  for (const auto& row : rows) {
    const Ledger& l = row.ledger;
    // Closing is split into amount and side: a net of -250 goes out as 250 and "Cr". The opening
    // balance needs no such step because its side is stored separately.
    out.push_back(json::array{l.name, row.group_name, l.opening_balance,
                              l.opening_type == CREDIT ? "Cr" : "Dr", row.figures.debit,
                              row.figures.credit, std::fabs(row.figures.net),
                              closingSide(row.figures.net), l.party_phone.value_or(""),
                              l.party_address.value_or(""), l.notes.value_or(""),
                              l.is_default ? "Yes" : ""});
  }
  return out;
}

json::object ledgersPdf(const std::vector<LedgerListRow>& rows, std::string_view symbol,
                        const platform::Clock& clock) {
  PdfDocument pdf;
  // The count is of the rows passed in, so a filtered list prints the number of ledgers it shows,
  // not the number in the book.
  printHeading(pdf, "Ledgers Master",
               std::to_string(rows.size()) + " ledgers \u00B7 Generated: " + generatedStamp(clock));
  const TextStyle head{8.5, true, {40, 40, 40}, Align::Left};
  const TextStyle headRight{8.5, true, {40, 40, 40}, Align::Right};
  const auto band = [&](double y) {
    pdf.columnBand(y);
    pdf.text(14, y, "Ledger", head);
    pdf.text(78, y, "Group", head);
    pdf.text(110, y, "Opening", headRight);
    pdf.text(138, y, "Dr", headRight);
    pdf.text(168, y, "Cr", headRight);
    pdf.text(196, y, "Closing", headRight);
  };
  const TextStyle body{8, false, {60, 60, 60}, Align::Left};
  // Figures are right-aligned at the same x as their right-aligned headings, so amounts of
  // different lengths end in one line.
  const TextStyle figure{8, false, {60, 60, 60}, Align::Right};
  tableLines(pdf, rows, band, [&](const LedgerListRow& row, double y) {
    const Ledger& l = row.ledger;
    // Any type but CREDIT prints "Dr", so even an opening of 0 shows a side, unlike a closing of
    // 0.
    const std::string side = l.opening_type == CREDIT ? "Cr" : "Dr";
    const std::string closing = money(std::fabs(row.figures.net), symbol);
    const std::string_view closeSide = closingSide(row.figures.net);
    pdf.text(14, y, exporting::pdfSafeText(exporting::firstCharacters(l.name, 30)), body);
    pdf.text(78, y, exporting::pdfSafeText(exporting::firstCharacters(row.group_name, 22)), body);
    pdf.text(110, y, money(l.opening_balance, symbol) + " " + side, figure);
    pdf.text(138, y, money(row.figures.debit, symbol), figure);
    pdf.text(168, y, money(row.figures.credit, symbol), figure);
    // With no side the amount stands alone, which avoids a trailing space that would shift the
    // right-aligned figure.
    pdf.text(196, y, closeSide.empty() ? closing : closing + " " + std::string(closeSide), figure);
  });
  return pdf.model();
}

}  // namespace qv::accounting
