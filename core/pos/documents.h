// The printed sale and booking documents, as self-contained HTML text the web view prints:
// a 62 mm thermal receipt, and one page layout for A5 and A4.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pos/bill.h"
#include "core/pos/gst.h"
#include "core/pos/records.h"

namespace qv::pos {

struct PaperFormat {
  std::string_view id;
  std::string_view label;
  int widthMm;
  int heightMm;  // the thermal height only sizes the preview and the printing frame
};

inline constexpr std::array<PaperFormat, 3> kPaperFormats{{
    {"thermal", "Thermal 62mm", 62, 200},
    {"A5", "A5 (148\u00D7210mm)", 148, 210},
    {"A4", "A4 (210\u00D7297mm)", 210, 297},
}};

struct DocumentPayment {
  std::string mode;
  double received = 0;
  double balance = 0;
  bool payLater = false;
  bool refund = false;  // a credit note: `received` is the amount paid back
};

struct DocumentBanner {
  std::string text;
  std::string color;
};

// What the A5/A4 builder prints; also the booking view of the thermal booking receipt
// (`doc_number` is then the booking number and `doc_subtitle` the booking's name).
struct PageDocument {
  std::string doc_title;
  std::string doc_number;
  std::string doc_subtitle;
  std::string date, time;
  std::vector<SaleLine> items;
  CustomerDetails customer;
  double subtotal = 0, discount_amount = 0, tax_amount = 0, total = 0;
  std::string discount_reason;
  bool tax_enabled = false;
  std::string tax_label;
  std::string tax_rate_label;
  std::optional<DocumentPayment> payment;  // sales only
  std::string notes;
  std::string delivery_date;
  std::string currency, currency_symbol;
  std::string footer_text;
  std::optional<DocumentBanner> banner;
  // A tax invoice under the GST split: HSN/SAC column, the buyer's GSTIN and place of supply,
  // central/state or integrated tax rows and the summary per code and rate.
  std::optional<gst::Split> gst;
};

inline constexpr std::string_view kBookingNote =
    "This is a booking confirmation only. A tax invoice will be issued at billing time.";

// ---- shared print conventions ----
std::string escapeHtml(std::string_view text);
// The trimmed source when it is an image data URL, a web address or a relative/absolute
// path; anything else (a script address, bare text) prints no image.
std::optional<std::string> safeImageSource(std::string_view source);
std::string formatAmount(double amount, std::string_view symbol);  // ₹1250.50, ₹-50.00
std::string formatQuantity(double quantity);                        // 2, 1.50
std::string formatDeliveryDate(std::string_view date);              // YYYY-MM-DD → DD/MM/YYYY
bool isPayLater(const PosTransaction& transaction);

// ---- document views ----
// With the receipt configuration the document carries the GST split when it applies.
PageDocument saleDocument(const PosTransaction& transaction, const TaxSettings& tax,
                          const ReceiptConfig* config = nullptr);

// A booking as printed: its own details, the cart's lines and discount entry, and the bill
// recomputed over them now.
struct BookingPrint {
  const Booking& booking;
  const std::vector<SaleLine>& lines;
  std::string discountValue, discountMode;  // as typed in the cart ("flat" or "pct")
  std::string discountReason;               // trimmed here
  std::string cartDeliveryDate;             // used when the booking has none
  std::string printedDate, printedTime;     // DD/MM/YYYY, HH:MM:SS
};
PageDocument bookingDocument(const BookingPrint& print, const TaxSettings& tax,
                             const AppSettings& settings);

// ---- builders ----
// `logo` is the application settings' `logo_url` (empty when none).
// `split`: the sale's GST split (gst::splitSale), printed in place of the single tax row.
std::string buildThermalInvoice(const PosTransaction& transaction, const ReceiptConfig& config,
                                std::string_view logo, const gst::Split* split = nullptr);
std::string buildThermalBookingReceipt(const PageDocument& booking, const ReceiptConfig& config,
                                       std::string_view logo);
std::string buildThermalCreditNote(const PageDocument& note, const ReceiptConfig& config,
                                   std::string_view logo);
// Any paper id other than "A4" gets the A5 rules.
std::string buildPageDocument(const PageDocument& document, const ReceiptConfig& config,
                              std::string_view paperId, std::string_view logo);

}  // namespace qv::pos
