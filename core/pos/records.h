// The point of sale's records: application settings, receipt and numbering configuration,
// tax settings, catalogue items, customers, sale lines, recorded sales and bookings.
//
// Each record reads from its stored JSON object with defaults for what is missing and
// keeps the members it does not know in `extra` (in stored order), so a record written
// by a newer or older program survives a read-modify-write unchanged. Optional members
// are written only when present, exactly as the stored documents carry them.
#pragma once

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/platform/stored_object.h"

namespace qv::pos {

// ---- settings objects (always the defaults overlaid with what is stored) ----

struct AppSettings {
  std::string id = "local";
  std::string currency = "INR";
  std::string currency_symbol = "₹";
  std::string header_title = "Quovane";
  std::optional<std::string> logo_url;  // null when none
  bool auto_backup_enabled = false;
  double auto_backup_interval_minutes = 1;
  std::string backup_path;
  std::optional<std::string> last_auto_backup_at;
  std::optional<double> auto_backup_interval_days;
  bool show_products = true;          // true unless stored exactly false
  bool show_services = true;
  bool show_customer_details = true;
  std::string created_at;
  std::string updated_at;
  boost::json::object extra;
};

struct ReceiptConfig {
  std::string header = "Tax Invoice";
  std::string shop_name = "My Shop";
  std::string address = "Shop Address";
  std::string phone = "+91 98765 43210";
  std::string gstin;
  std::string footer = "Thank you for your business!";
  bool show_gst = false;
  bool show_address = true;
  bool show_phone = true;
  bool show_logo = true;  // only false hides the logo
  bool show_signature = false;
  std::string signature_label = "Authorized Signature";
  std::string signature_image;
  boost::json::object extra;
};

struct InvoiceConfig {
  std::string template_ = "{YYYY}{MM}{DD}-INV-{SEQ:4}";  // member "template"
  std::string scope = "daily";                            // "daily" or "continuous"
  bool allow_manual = false;
  boost::json::object extra;
};

struct TaxSettings {
  bool enabled = false;
  double rate = 18;
  std::string label = "GST";
  bool inclusive = false;
  boost::json::object extra;
};

// ---- catalogue and customers ----

// What products and services share.
struct CatalogueItem {
  std::string id;
  std::string name;
  std::string sku;
  double price = 0;
  std::string icon;
  std::string description;
  std::optional<double> tax_rate;  // absent: the global rate; 0: exempt
  boost::json::object extra;
};

struct Service : CatalogueItem {};

struct Product : CatalogueItem {
  std::optional<bool> track_stock;  // absent counts as false
  std::optional<double> cost_price;
  std::optional<double> opening_qty;
  std::optional<double> current_qty;
  std::optional<double> low_stock;

  bool tracksStock() const { return track_stock.value_or(false); }
};

struct Customer {
  std::string id;
  std::string name;
  std::string phone;
  std::string address;
  boost::json::object extra;
};

// The customer as typed on a sale or booking (trimmed texts, empty when not entered).
struct CustomerDetails {
  std::string name;
  std::string phone;
  std::string address;
  boost::json::object extra;
};

// ---- sales and bookings ----

// A cart line: a frozen copy of the catalogue record (a service's copy has no stock
// members) plus what the POS adds. `id` is the catalogue id, also the line's identity.
struct SaleLine : Product {
  double quantity = 0;
  std::string kind;  // "product" or "service"
  std::optional<double> cost_at_sale;
  std::optional<bool> price_overridden;
};

struct PosTransaction {
  std::string id;
  std::string created_at;
  std::string invoice_number;
  std::string date;  // DD/MM/YYYY, local
  std::string time;  // HH:MM:SS, local
  std::vector<SaleLine> items;
  double subtotal = 0;
  std::optional<double> discount_amount;
  std::optional<std::string> discount_reason;
  bool tax_enabled = false;
  double tax_rate = 0;
  double tax_amount = 0;
  double total = 0;
  double received = 0;
  double balance = 0;
  double total_qty = 0;
  std::string payment_mode = "Cash";  // "Cash", "UPI" or "Pay Later"
  bool pay_later = false;
  std::optional<std::string> delivery_date;
  std::optional<std::string> notes;
  CustomerDetails customer;
  std::string currency = "INR";
  std::string currency_symbol = "₹";
  std::optional<std::string> edited_at;
  boost::json::object extra;
};

struct Booking {
  std::string id;
  std::string booking_number;
  std::string name;
  std::vector<SaleLine> items;
  CustomerDetails customer;
  std::string payment_mode = "Cash";
  double received = 0;
  std::optional<double> discount_amount;
  std::optional<std::string> discount_reason;
  std::optional<std::string> delivery_date;
  std::string notes;
  std::string created_at;
  std::string updated_at;
  boost::json::object extra;
};

// ---- reading and writing ----
// fromJson never fails: a member of the wrong type reads as its default. A value that
// is not an object reads as a default record.

AppSettings appSettingsFromJson(const boost::json::value& v);
ReceiptConfig receiptConfigFromJson(const boost::json::value& v);
InvoiceConfig invoiceConfigFromJson(const boost::json::value& v);
TaxSettings taxSettingsFromJson(const boost::json::value& v);
Product productFromJson(const boost::json::value& v);
Service serviceFromJson(const boost::json::value& v);
Customer customerFromJson(const boost::json::value& v);
CustomerDetails customerDetailsFromJson(const boost::json::value& v);
SaleLine saleLineFromJson(const boost::json::value& v);
PosTransaction transactionFromJson(const boost::json::value& v);
Booking bookingFromJson(const boost::json::value& v);

boost::json::object toJson(const AppSettings& r);
boost::json::object toJson(const ReceiptConfig& r);
boost::json::object toJson(const InvoiceConfig& r);
boost::json::object toJson(const TaxSettings& r);
boost::json::object toJson(const Product& r);
boost::json::object toJson(const Service& r);
boost::json::object toJson(const Customer& r);
boost::json::object toJson(const CustomerDetails& r);
boost::json::object toJson(const SaleLine& r);
boost::json::object toJson(const PosTransaction& r);
boost::json::object toJson(const Booking& r);

// The defaults as JSON objects (what a settings object reads as when nothing is stored).
// The application settings' timestamps are given by the caller: the time the defaults
// were built.
boost::json::object defaultAppSettingsJson(const std::string& builtAt);
boost::json::object defaultReceiptConfigJson();
boost::json::object defaultInvoiceConfigJson();
boost::json::object defaultTaxSettingsJson();

// Lays every member of `over` onto `base` (a shallow merge; later members win).
void layOver(boost::json::object& base, const boost::json::object& over);

using platform::jsonNumber;
using platform::numberOf;

}  // namespace qv::pos
