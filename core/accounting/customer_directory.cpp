/*
 * Joins customers with their stored sales and presents the result as a directory.
 * customerDirectory files the sales under a key made from phone or name, then looks up each
 * customer by the same key and works out spending, dues and last visit. The rows it returns can be
 * narrowed by filterDirectory and go on to the screen view, the CSV rows or the PDF. Those three
 * keep the order they are given and take the figures as already computed.
 */
#include "core/accounting/customer_directory.h"

#include <algorithm>
#include <unordered_map>

#include "core/accounting/records.h"
#include "core/accounting/search_text.h"
#include "core/export/pdf.h"
#include "core/platform/calendar.h"
#include "core/pos/documents.h"
#include "core/pos/history.h"
#include "core/pos/rounding.h"

namespace qv::accounting {
namespace json = boost::json;
namespace {

// Names, addresses and the symbol as the standard fonts draw them; in this document "₩" is
// not spelled out.
std::string pdfText(std::string_view text) {
  std::string plain(text);
  // The sign takes three bytes in UTF-8, hence the length 3. Replacing it before pdfSafeText means
  // that call no longer sees it. The loop ends because the replacement does not contain the sign.
  for (size_t at; (at = plain.find("\u20A9")) != std::string::npos;) plain.replace(at, 3, "?");
  return exporting::pdfSafeText(plain);
}

std::string orDash(std::string_view text) { return text.empty() ? "\u2014" : std::string(text); }

// Goes through the ISO form so that the current time is laid out by the same function as the
// invoice times.
std::string nowStamp(const platform::Clock& clock) {
  return pos::localStamp(platform::isoTimestamp(clock.nowMillis()), clock);
}

}  // namespace

// Sales and customers must both get their key here, or they would not meet. The name counts just
// when the phone is blank, so two records with one phone share a key even if their names differ.
// The result is empty when both are blank.
std::string customerKey(std::string_view phone, std::string_view name) {
  const std::string_view byPhone = trimBlanks(phone);
  return lowerAscii(byPhone.empty() ? trimBlanks(name) : byPhone);
}

std::vector<DirectoryRow> customerDirectory(const std::vector<pos::Customer>& customers,
                                            const json::array& storedTransactions) {
  // Each sale read once into the invoice it shows as, filed under its customer's key.
  std::unordered_map<std::string, std::vector<DirectoryInvoice>> byKey;
  for (const auto& stored : storedTransactions) {
    const auto* sale = stored.if_object();
    // Entries that are not objects, and sales without customer details, are passed over without
    // failing the rest.
    if (!sale) continue;
    const auto* customer = sale->if_contains("customer");
    const auto* details = customer ? customer->if_object() : nullptr;
    if (!details) continue;
    std::string key = customerKey(textOf(*details, "phone"), textOf(*details, "name"));
    // Without this, sales with neither phone nor name would pile up under one empty key.
    if (key.empty()) continue;
    byKey[std::move(key)].push_back({std::string(textOf(*sale, "invoice_number")),
                                     std::string(textOf(*sale, "created_at")),
                                     std::string(textOf(*sale, "payment_mode")),
                                     numberOf(*sale, "total"), numberOf(*sale, "balance")});
  }
  for (auto& [key, invoices] : byKey) {
    // Newest first, which the last visit below relies on. The times are compared as text, which
    // matches time order for ISO timestamps of one format. Equal times keep their stored order.
    std::stable_sort(invoices.begin(), invoices.end(),
                     [](const auto& a, const auto& b) { return a.created_at > b.created_at; });
  }

  std::vector<DirectoryRow> rows;
  rows.reserve(customers.size());
  for (const auto& customer : customers) {
    DirectoryRow row{customer, {}, 0, 0, {}};
    const std::string key = customerKey(customer.phone, customer.name);
    // A customer with neither phone nor name is not looked up and keeps zero sums and no invoices,
    // as does one without sales.
    if (const auto found = key.empty() ? byKey.end() : byKey.find(key); found != byKey.end()) {
      row.invoices = found->second;  // customers sharing a phone show the same invoices
      double spent = 0, due = 0;
      for (const auto& invoice : row.invoices) {
        spent += invoice.total;
        // A negative balance on one invoice does not lower what is owed on others: balances of 50
        // and -20 give 50 due.
        if (invoice.balance > 0) due += invoice.balance;
      }
      // Rounded once after the sum, so that small binary remainders do not build up or show.
      row.spent = pos::roundMoney(spent);
      row.due = pos::roundMoney(due);
      if (!row.invoices.empty()) row.last_visit = row.invoices.front().created_at;
    }
    rows.push_back(std::move(row));
  }
  // Customers who spent the same, including those with no sales, stay in the order they came in.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.spent > b.spent; });
  return rows;
}

// Prepared in the same way as the text it is searched in, so letter case does not matter.
std::string directoryNeedle(std::string_view search) { return lowerAscii(trimBlanks(search)); }

// The line breaks keep a search from matching across fields: name "asha" and phone "98" do not
// match "asha98".
std::string directorySearchText(const pos::Customer& customer) {
  return lowerAscii(customer.name) + '\n' + lowerAscii(customer.phone) + '\n' + lowerAscii(customer.address);
}

std::vector<DirectoryRow> filterDirectory(std::vector<DirectoryRow> rows, std::string_view search) {
  const std::string needle = directoryNeedle(search);
  // A blank search keeps the whole list.
  if (needle.empty()) return rows;
  std::erase_if(rows, [&](const DirectoryRow& row) {
    return directorySearchText(row.customer).find(needle) == std::string::npos;
  });
  return rows;
}

// Amounts and times leave here as finished text, so has_due tells whether something is owed
// without reading the text. The comparison with exact zero works because due starts at 0 and grows
// just by positive balances. Each row also carries its search text, which lets the receiver filter
// by the same rule as filterDirectory.
json::object directoryView(const std::vector<DirectoryRow>& rows, std::string_view symbol,
                           const platform::Clock& clock) {
  json::array shown;
  shown.reserve(rows.size());
  for (const auto& row : rows) {
    const auto& c = row.customer;
    shown.push_back(json::object{
        {"id", c.id},
        {"phone", orDash(c.phone)},
        {"name", c.name},
        {"address", orDash(c.address)},
        {"invoices", row.invoices.size()},
        {"spent", pos::formatAmount(row.spent, symbol)},
        {"due", row.due == 0 ? std::string("\u2014") : pos::formatAmount(row.due, symbol)},
        {"has_due", row.due != 0},
        {"last_visit", row.last_visit.empty() ? std::string("\u2014")
                                              : pos::localStamp(row.last_visit, clock)},
        {"search", directorySearchText(c)},
    });
  }
  return json::object{{"count", rows.size()}, {"rows", std::move(shown)}};
}

// The date is the first ten characters of the ISO timestamp, such as 2026-01-15. The extension
// must bring its own dot.
std::string directoryFileName(bool full, std::string_view extension, int64_t nowMillis) {
  return std::string("customers-") + (full ? "full" : "basic") + "-" +
         platform::isoTimestamp(nowMillis).substr(0, 10) + std::string(extension);
}

// The basic form has one line per customer, the full form one line per invoice. The full form
// repeats the customer's columns on each invoice line, so adding up its Total Spent column counts
// a customer once per invoice. Amounts stay plain numbers without a symbol.
json::array directoryCsvRows(const std::vector<DirectoryRow>& rows, bool full,
                             const platform::Clock& clock) {
  json::array out;
  if (!full) {
    out.push_back(json::array{"Phone", "Name", "Address"});
    for (const auto& row : rows) {
      out.push_back(json::array{row.customer.phone, row.customer.name, row.customer.address});
    }
    return out;
  }
  out.push_back(json::array{"Phone", "Name", "Address", "Invoice Count", "Total Spent",
                            "Total Due", "Last Visit", "Invoice #", "Invoice Date",
                            "Invoice Total", "Payment Mode", "Balance"});
  for (const auto& row : rows) {
    const auto& c = row.customer;
    if (row.invoices.empty()) {
      // Twelve cells to match the heading, so a customer without invoices still gets a line: zeros
      // for the sums and blanks for the rest.
      out.push_back(json::array{c.phone, c.name, c.address, 0, 0, 0, "", "", "", "", "", ""});
      continue;
    }
    const std::string lastVisit = pos::localStamp(row.last_visit, clock);
    for (const auto& invoice : row.invoices) {
      out.push_back(json::array{c.phone, c.name, c.address, row.invoices.size(), row.spent,
                                row.due, lastVisit, invoice.invoice_number,
                                pos::localStamp(invoice.created_at, clock), invoice.total,
                                invoice.payment_mode, invoice.balance});
    }
  }
  return out;
}

// Draws from top to bottom with y as the running position, which grows down the page. The basic
// form returns early after its table; the full form draws a block for each customer. The bands run
// from 14 to 14 + 182 = 196, and the centred title sits at their middle, 105.
json::object directoryPdf(const std::vector<DirectoryRow>& rows, bool full,
                          std::string_view symbol, const platform::Clock& clock) {
  using exporting::Align;
  using exporting::PdfDocument;
  PdfDocument pdf;
  // The formatted amount contains the currency symbol, so it has to pass through pdfText as well.
  const auto money = [&](double amount) { return pdfText(pos::formatAmount(amount, symbol)); };
  const std::string title =
      std::string("Customer Directory \u2014 ") + (full ? "Full Detail" : "Basic");
  const std::string subtitle = std::to_string(rows.size()) + " customer" +
                               (rows.size() == 1 ? "" : "s") + "  \u00B7  Generated: " +
                               nowStamp(clock);
  pdf.text(105, 18, title, {18, true, {0, 0, 0}, Align::Center});
  pdf.text(105, 24, subtitle, {9, false, {100, 100, 100}, Align::Center});
  double y = 34;

  if (!full) {
    // Works on the shared y and moves it by 13, the band's height of 8 and 5 more down to the
    // first row. It is called once, so later pages begin directly with rows.
    const auto band = [&] {
      pdf.fillRect(14, y, 182, 8, {235, 235, 235});
      const exporting::TextStyle head{9, true, {40, 40, 40}, Align::Left};
      pdf.text(14, y + 5.5, "Phone", head);
      pdf.text(60, y + 5.5, "Name", head);
      pdf.text(110, y + 5.5, "Address", head);
      y += 13;
    };
    band();
    const exporting::TextStyle body{8.5, false, {60, 60, 60}, Align::Left};
    for (const auto& row : rows) {
      // Checked before drawing. The first page starts at 47 and takes 45 rows, the last at 267; a
      // further page starts at 20 and takes 51, the last at 270.
      if (y > 270) {
        pdf.addPage();
        y = 20;
      }
      pdf.text(14, y, orDash(row.customer.phone), body);
      // Cut before conversion, so the limit counts characters of the name as stored. It holds long
      // names back from the address column at 110.
      pdf.text(60, y, pdfText(exporting::firstCharacters(row.customer.name, 24)), body);
      pdf.text(110, y, row.customer.address.empty() ? "\u2014" : pdfText(exporting::firstCharacters(row.customer.address, 36)),
               body);
      y += 5;
    }
    return pdf.model();
  }

  for (const auto& row : rows) {
    const auto& c = row.customer;
    // The limit is lower than for single lines because the customer's heading must stay together.
    // From 245 the summary falls at 262 and the table heading at 268, still within 270.
    if (y > 245) {
      pdf.addPage();
      y = 20;
    }
    pdf.fillRect(14, y, 182, 12, {245, 247, 252});
    pdf.text(16, y + 5, pdfText(c.name), {11, true, {20, 20, 20}, Align::Left});
    std::string contact = orDash(c.phone);
    if (!c.address.empty()) contact += "  \u00B7  " + pdfText(exporting::firstCharacters(c.address, 50));
    pdf.text(16, y + 9, contact, {8, false, {100, 100, 100}, Align::Left});
    // Passes the 12 high band and leaves 5 down to the summary line.
    y += 17;
    pdf.text(16, y,
             "Invoices: " + std::to_string(row.invoices.size()) + "    Total Spent: " +
                 money(row.spent) + "    Outstanding: " + money(row.due) + "    Last visit: " +
                 (row.last_visit.empty() ? std::string("\u2014") : pos::localStamp(row.last_visit, clock)),
             {8.5, false, {60, 60, 60}, Align::Left});
    if (!row.invoices.empty()) {
      y += 6;
      // Text is placed by its baseline, so the band starts 4 above y to lie behind the headings.
      pdf.fillRect(14, y - 4, 182, 6, {235, 235, 235});
      const exporting::TextStyle head{8, true, {40, 40, 40}, Align::Left};
      pdf.text(16, y, "Invoice #", head);
      pdf.text(64, y, "Date", head);
      pdf.text(105, y, "Mode", head);
      pdf.text(140, y, "Total", {8, true, {40, 40, 40}, Align::Right});
      pdf.text(196, y, "Balance", {8, true, {40, 40, 40}, Align::Right});
      const exporting::TextStyle body{8, false, {70, 70, 70}, Align::Left};
      for (const auto& invoice : row.invoices) {
        // Moves before drawing, so y rests on the last line drawn when the loop ends. On a new
        // page the invoice lines go on at 20 without repeating the headings.
        y += 4.5;
        if (y > 270) {
          pdf.addPage();
          y = 20;
        }
        pdf.text(16, y, invoice.invoice_number, body);
        pdf.text(64, y, pos::localStamp(invoice.created_at, clock), body);
        pdf.text(105, y, invoice.payment_mode, body);
        pdf.text(140, y, money(invoice.total), {8, false, {70, 70, 70}, Align::Right});
        // The highlight follows the same rule as the due sum: a positive balance is tinted, while
        // zero or a credit stays grey.
        const exporting::Rgb tint = invoice.balance > 0 ? exporting::Rgb{200, 0, 70} : exporting::Rgb{70, 70, 70};
        pdf.text(196, y, money(invoice.balance), {8, false, tint, Align::Right});
      }
    }
    // Counts from the last line drawn, which is the summary line for a customer without invoices.
    y += 6;
  }
  return pdf.model();
}

}  // namespace qv::accounting
