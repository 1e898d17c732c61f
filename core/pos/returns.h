// Goods taken back against a recorded sale: the credit note, its number, the share of the
// sale's discount and tax it refunds, the stock that comes back and its postings.
//
//   pos::Returns returns(pos, book);
//   auto result = returns.recordReturn({saleId, {{0, 1}}, "Cash", "damaged"});
//   if (!result.ok) show(result.reason);        // nothing was stored
//
// A credit note is stored with its counter, the stock it brings back and its vouchers in one
// write batch: all of them or none.
#pragma once

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting/store.h"
#include "core/pos/documents.h"
#include "core/pos/records.h"
#include "core/pos/store.h"

namespace qv::pos {

namespace keys {
inline constexpr const char* kCreditNotes = "qv_pos_credit_notes";
inline constexpr const char* kCreditNoteSerialPrefix = "qv_pos_cn_serial_";
}  // namespace keys

inline constexpr std::string_view kRefundCash = "Cash";
inline constexpr std::string_view kRefundUpi = "UPI";
inline constexpr std::string_view kRefundAgainstDue = "Adjust against due";

// One returned line: the sale's line (its catalogue fields as sold) with the quantity taken
// back and its share of the refund.
struct CreditNoteLine {
  int sale_line = 0;   // position of the line in the sale's items, from 0
  SaleLine item;       // the sold line with `quantity` = the quantity returned
  double amount = 0;   // net of discount, without tax
  double tax = 0;
};

struct CreditNote {
  std::string id;
  std::string number;      // CN-…
  std::string created_at;  // ISO-8601 UTC
  std::string date;        // DD/MM/YYYY, local
  std::string time;        // HH:MM:SS, local
  std::string sale_id;
  std::string invoice_number;
  std::string invoice_date;  // the sale's DD/MM/YYYY
  std::vector<CreditNoteLine> items;
  double gross = 0;            // the lines' own net before the discount share
  double discount_amount = 0;  // the sale's discount shared out to these lines
  double subtotal = 0;         // gross − discount
  double tax_amount = 0;
  double total = 0;            // the refund
  bool tax_enabled = false;
  double tax_rate = 0;
  std::string refund_mode;
  std::string reason;
  CustomerDetails customer;
  std::string currency = "INR";
  std::string currency_symbol = "₹";
};

boost::json::object toJson(const CreditNote& note);
CreditNote creditNoteFromJson(const boost::json::value& v);

// The credit note number: "CN-" + the date part of the invoice template (its {YYYY}, {YY},
// {MM} and {DD} in the order they stand) + "-" + the serial zero-filled to 4, kept within
// 16 characters (the date part loses its leading digits first).
std::string formatCreditNoteNumber(std::string_view invoiceTemplate, int64_t serial,
                                   const platform::LocalDateTime& date);
std::string creditNoteCounterKey(std::string_view scope, const platform::LocalDateTime& date);

// What one sale line can still be returned, and what the dialog shows for it.
struct ReturnableLine {
  int sale_line = 0;
  SaleLine item;
  double sold = 0;
  double returned = 0;
  double returnable = 0;  // sold − returned, never below 0
};

struct ReturnRequest {
  std::string sale_id;
  std::vector<std::pair<int, double>> quantities;  // sale line → quantity to return
  std::string refund_mode;
  std::string reason;
};

struct ReturnResult {
  bool ok = false;
  std::string reason;
  std::optional<CreditNote> note;
};

// The shares of a return, in paise: the sale's net (after discount), discount and tax are
// shared out over the units in the proportion the bill gave them, cumulatively, so the notes
// of a sale never add up to more than the sale and a full return refunds it exactly.
struct ReturnShares {
  int64_t net = 0, discount = 0, tax = 0;
  std::vector<int64_t> lineNet, lineTax;  // per requested line, adding up to net and tax
};
ReturnShares shareReturn(const PosTransaction& sale, const std::vector<double>& returnedBefore,
                         const std::vector<double>& returningNow);

// The note as printed, on the roll (buildThermalCreditNote) or A5/A4 (buildPageDocument):
// titled CREDIT NOTE, citing the invoice's number and date.
PageDocument creditNoteDocument(const CreditNote& note, const TaxSettings& tax);

class Returns {
 public:
  Returns(PosStore& pos, accounting::AccountingStore& book) : pos_(pos), book_(book) {}

  std::vector<CreditNote> getCreditNotes();
  std::vector<CreditNote> creditNotesFor(std::string_view saleId);
  // The sale's lines with what each can still take back; nothing when the sale is unknown.
  std::optional<std::vector<ReturnableLine>> returnableLines(std::string_view saleId);
  // The refund modes the sale allows: Cash and UPI, and against the due when it was not paid
  // in full.
  std::vector<std::string> refundModes(const PosTransaction& sale);

  ReturnResult recordReturn(const ReturnRequest& request);

 private:
  PosStore& pos_;
  accounting::AccountingStore& book_;
};

}  // namespace qv::pos
