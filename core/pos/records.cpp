/*
 * Converts each point-of-sale record between its stored JSON object and its struct. Reading goes
 * through one Reader per object: the known members are asked for by key, then extra() takes what
 * is left. Writing goes through a Writer: the known members are added in a fixed order and done()
 * appends the extra ones. Products, services and sale lines share helpers for their common
 * members, and sales and bookings nest lines and customer details through the same functions. A
 * member added to a struct therefore has to be added to both its reader and its toJson.
 */
#include "core/pos/records.h"

#include <algorithm>
#include <cmath>

#include "core/platform/stored_object.h"

namespace qv::pos {
namespace json = boost::json;

// The merge is one level deep: a nested object in over replaces the one in base whole, and a null
// in over overwrites too. A key already in base keeps its place, since operator[] finds it; a new
// key goes to the end.
void layOver(json::object& base, const json::object& over) {
  for (const auto& member : over) base[member.key()] = member.value();
}

namespace {

using Reader = platform::StoredObjectReader;

// Builds a stored object: known members in a fixed order, then the carried-along ones.
class Writer {
 public:
  // A plain string is written even when empty. Which overload runs follows from the field's type,
  // so making a field optional changes what is stored.
  Writer& text(json::string_view key, const std::string& v) {
    out_.emplace(key, v);
    return *this;
  }
  // An unset value leaves the member out; a set but empty string is written.
  Writer& text(json::string_view key, const std::optional<std::string>& v) {
    if (v) out_.emplace(key, *v);
    return *this;
  }
  // Unlike text() with an optional, an unset value is stored as null, so the key stays present.
  Writer& nullableText(json::string_view key, const std::optional<std::string>& v) {
    if (v) out_.emplace(key, *v);
    else out_.emplace(key, nullptr);
    return *this;
  }
  Writer& number(json::string_view key, double v) {
    out_.emplace(key, jsonNumber(v));
    return *this;
  }
  Writer& number(json::string_view key, const std::optional<double>& v) {
    if (v) out_.emplace(key, jsonNumber(*v));
    return *this;
  }
  Writer& flag(json::string_view key, bool v) {
    out_.emplace(key, v);
    return *this;
  }
  Writer& flag(json::string_view key, const std::optional<bool>& v) {
    if (v) out_.emplace(key, *v);
    return *this;
  }
  Writer& value(json::string_view key, json::value v) {
    out_.emplace(key, std::move(v));
    return *this;
  }
  // Must be the last call: it moves the object out of the writer. An optional left out above is
  // added here if extra holds its key, so extra should hold unknown keys only.
  json::object done(const json::object& extra) {
    for (const auto& m : extra) out_.emplace(m.key(), m.value());  // emplace keeps a known member
    return std::move(out_);
  }

 private:
  json::object out_;
};

template <class Line>
json::array linesToJson(const std::vector<Line>& lines) {
  json::array out;
  out.reserve(lines.size());
  for (const auto& line : lines) out.emplace_back(toJson(line));
  return out;
}

std::vector<SaleLine> linesFromJson(const json::value* v) {
  std::vector<SaleLine> lines;
  // A missing member or one that is not an array gives no lines. Inside an array each element
  // gives a line, so an element that is not an object becomes a default line and the count stays
  // the same.
  if (v == nullptr || !v->is_array()) return lines;
  lines.reserve(v->get_array().size());
  for (const auto& item : v->get_array()) lines.push_back(saleLineFromJson(item));
  return lines;
}

CustomerDetails customerOf(const json::value* v) {
  return v != nullptr ? customerDetailsFromJson(*v) : CustomerDetails{};
}

}  // namespace

// ---- settings ----

AppSettings appSettingsFromJson(const json::value& v) {
  Reader r(v);
  AppSettings s;
  // The struct's own initial value serves as the fallback, so these defaults stand in one place,
  // the header: without a stored currency, s.currency passes INR and gets it back.
  s.id = r.text("id", s.id);
  s.currency = r.text("currency", s.currency);
  s.currency_symbol = r.text("currency_symbol", s.currency_symbol);
  s.header_title = r.text("header_title", s.header_title);
  s.logo_url = r.optionalText("logo_url");
  s.auto_backup_enabled = r.flag("auto_backup_enabled", s.auto_backup_enabled);
  s.auto_backup_interval_minutes =
      r.number("auto_backup_interval_minutes", s.auto_backup_interval_minutes);
  s.backup_path = r.text("backup_path");
  s.last_auto_backup_at = r.optionalText("last_auto_backup_at");
  s.auto_backup_interval_days = r.optionalNumber("auto_backup_interval_days");
  // notFalse rather than flag: a missing or odd value reads as true, and only a stored false turns
  // it off.
  s.show_products = r.notFalse("show_products");
  s.show_services = r.notFalse("show_services");
  s.show_customer_details = r.notFalse("show_customer_details");
  s.created_at = r.text("created_at");
  s.updated_at = r.text("updated_at");
  // Comes after all the reads: extra() is given no list of keys, so it relies on the ones asked
  // for before.
  s.extra = r.extra();
  return s;
}

// logo_url is the one optional written as null; the two backup history members are left out when
// unset.
json::object toJson(const AppSettings& s) {
  return Writer()
      .text("id", s.id)
      .text("currency", s.currency)
      .text("currency_symbol", s.currency_symbol)
      .text("header_title", s.header_title)
      .nullableText("logo_url", s.logo_url)
      .flag("auto_backup_enabled", s.auto_backup_enabled)
      .number("auto_backup_interval_minutes", s.auto_backup_interval_minutes)
      .text("backup_path", s.backup_path)
      .text("last_auto_backup_at", s.last_auto_backup_at)
      .number("auto_backup_interval_days", s.auto_backup_interval_days)
      .flag("show_products", s.show_products)
      .flag("show_services", s.show_services)
      .flag("show_customer_details", s.show_customer_details)
      .text("created_at", s.created_at)
      .text("updated_at", s.updated_at)
      .done(s.extra);
}

ReceiptConfig receiptConfigFromJson(const json::value& v) {
  Reader r(v);
  ReceiptConfig c;
  c.header = r.text("header", c.header);
  c.shop_name = r.text("shop_name", c.shop_name);
  c.address = r.text("address", c.address);
  c.phone = r.text("phone", c.phone);
  c.gstin = r.text("gstin");
  c.footer = r.text("footer", c.footer);
  c.show_gst = r.flag("show_gst", c.show_gst);
  c.show_address = r.flag("show_address", c.show_address);
  c.show_phone = r.flag("show_phone", c.show_phone);
  c.show_logo = r.notFalse("show_logo");
  c.show_signature = r.flag("show_signature", c.show_signature);
  c.signature_label = r.text("signature_label", c.signature_label);
  c.signature_image = r.text("signature_image");
  c.extra = r.extra();
  return c;
}

json::object toJson(const ReceiptConfig& c) {
  return Writer()
      .text("header", c.header)
      .text("shop_name", c.shop_name)
      .text("address", c.address)
      .text("phone", c.phone)
      .text("gstin", c.gstin)
      .text("footer", c.footer)
      .flag("show_gst", c.show_gst)
      .flag("show_address", c.show_address)
      .flag("show_phone", c.show_phone)
      .flag("show_logo", c.show_logo)
      .flag("show_signature", c.show_signature)
      .text("signature_label", c.signature_label)
      .text("signature_image", c.signature_image)
      .done(c.extra);
}

InvoiceConfig invoiceConfigFromJson(const json::value& v) {
  Reader r(v);
  InvoiceConfig c;
  c.template_ = r.text("template", c.template_);
  c.scope = r.text("scope", c.scope);
  c.allow_manual = r.flag("allow_manual", c.allow_manual);
  c.extra = r.extra();
  return c;
}

json::object toJson(const InvoiceConfig& c) {
  return Writer()
      .text("template", c.template_)
      .text("scope", c.scope)
      .flag("allow_manual", c.allow_manual)
      .done(c.extra);
}

TaxSettings taxSettingsFromJson(const json::value& v) {
  Reader r(v);
  TaxSettings t;
  t.enabled = r.flag("enabled", t.enabled);
  // An object holding only a true enabled thus reads as rate 18, label GST and not inclusive.
  t.rate = r.number("rate", t.rate);
  t.label = r.text("label", t.label);
  t.inclusive = r.flag("inclusive", t.inclusive);
  t.extra = r.extra();
  return t;
}

json::object toJson(const TaxSettings& t) {
  return Writer()
      .flag("enabled", t.enabled)
      .number("rate", t.rate)
      .text("label", t.label)
      .flag("inclusive", t.inclusive)
      .done(t.extra);
}

json::object defaultAppSettingsJson(const std::string& builtAt) {
  AppSettings s;
  s.created_at = builtAt;
  s.updated_at = builtAt;
  return toJson(s);  // the optional backup history members stay absent
}
json::object defaultReceiptConfigJson() { return toJson(ReceiptConfig{}); }
json::object defaultInvoiceConfigJson() { return toJson(InvoiceConfig{}); }
json::object defaultTaxSettingsJson() { return toJson(TaxSettings{}); }

// ---- catalogue and customers ----

namespace {

// Takes the caller's Reader rather than the json value, so that the caller's one extra() call
// knows these keys too. It leaves item.extra for the caller to set.
void readItem(Reader& r, CatalogueItem& item) {
  item.id = r.text("id");
  item.name = r.text("name");
  item.sku = r.text("sku");
  item.price = r.number("price");
  item.icon = r.text("icon");
  item.description = r.text("description");
  // Kept optional because absent and 0 differ: absent means the global rate, 0 means exempt. A
  // fallback of 0 would turn each item without a rate into an exempt one.
  item.tax_rate = r.optionalNumber("tax_rate");
}

// Absent stock members stay unset, so a read followed by a write does not turn an unknown quantity
// into 0.
void readStock(Reader& r, Product& p) {
  p.track_stock = r.optionalFlag("track_stock");
  p.cost_price = r.optionalNumber("cost_price");
  p.opening_qty = r.optionalNumber("opening_qty");
  p.current_qty = r.optionalNumber("current_qty");
  p.low_stock = r.optionalNumber("low_stock");
}

Writer& writeItem(Writer& w, const CatalogueItem& item) {
  return w.text("id", item.id)
      .text("name", item.name)
      .text("sku", item.sku)
      .number("price", item.price)
      .text("icon", item.icon)
      .text("description", item.description)
      .number("tax_rate", item.tax_rate);
}

Writer& writeStock(Writer& w, const Product& p) {
  return w.flag("track_stock", p.track_stock)
      .number("cost_price", p.cost_price)
      .number("opening_qty", p.opening_qty)
      .number("current_qty", p.current_qty)
      .number("low_stock", p.low_stock);
}

}  // namespace

Product productFromJson(const json::value& v) {
  Reader r(v);
  Product p;
  readItem(r, p);
  readStock(r, p);
  p.extra = r.extra();
  return p;
}

json::object toJson(const Product& p) {
  // A named writer is needed: the helpers take Writer&, which cannot bind to a temporary. Item
  // members come first, then stock, then extra.
  Writer w;
  return writeStock(writeItem(w, p), p).done(p.extra);
}

Service serviceFromJson(const json::value& v) {
  Reader r(v);
  Service s;
  readItem(r, s);
  // Stock keys are not asked for here, so any that a service record carries go to extra and are
  // written back.
  s.extra = r.extra();
  return s;
}

json::object toJson(const Service& s) {
  Writer w;
  return writeItem(w, s).done(s.extra);
}

Customer customerFromJson(const json::value& v) {
  Reader r(v);
  Customer c;
  c.id = r.text("id");
  c.name = r.text("name");
  c.phone = r.text("phone");
  c.address = r.text("address");
  c.extra = r.extra();
  return c;
}

// For example, a stored object with foo and then id comes back as id, name, phone, address, foo:
// known members first.
json::object toJson(const Customer& c) {
  return Writer()
      .text("id", c.id)
      .text("name", c.name)
      .text("phone", c.phone)
      .text("address", c.address)
      .done(c.extra);
}

CustomerDetails customerDetailsFromJson(const json::value& v) {
  Reader r(v);
  CustomerDetails c;
  c.name = r.text("name");
  c.phone = r.text("phone");
  c.address = r.text("address");
  c.extra = r.extra();
  return c;
}

json::object toJson(const CustomerDetails& c) {
  return Writer()
      .text("name", c.name)
      .text("phone", c.phone)
      .text("address", c.address)
      .done(c.extra);
}

// ---- sales and bookings ----

SaleLine saleLineFromJson(const json::value& v) {
  Reader r(v);
  SaleLine l;
  // A SaleLine is a Product, so both helpers fill its base part. One Reader serves them and the
  // line's own reads, and extra() below holds only what none of these asked for.
  readItem(r, l);
  readStock(r, l);
  l.quantity = r.number("quantity");
  l.kind = r.text("kind");
  l.cost_at_sale = r.optionalNumber("cost_at_sale");
  l.price_overridden = r.optionalFlag("price_overridden");
  l.extra = r.extra();
  return l;
}

json::object toJson(const SaleLine& l) {
  Writer w;
  return writeStock(writeItem(w, l), l)
      .number("quantity", l.quantity)
      .text("kind", l.kind)
      .number("cost_at_sale", l.cost_at_sale)
      .flag("price_overridden", l.price_overridden)
      .done(l.extra);
}

PosTransaction transactionFromJson(const json::value& v) {
  Reader r(v);
  PosTransaction t;
  t.id = r.text("id");
  t.created_at = r.text("created_at");
  t.invoice_number = r.text("invoice_number");
  t.date = r.text("date");
  t.time = r.text("time");
  t.items = linesFromJson(r.member("items"));
  // The amounts are read as stored, not worked out from items; code that changes the items has to
  // set them as well.
  t.subtotal = r.number("subtotal");
  t.discount_amount = r.optionalNumber("discount_amount");
  t.discount_reason = r.optionalText("discount_reason");
  t.tax_enabled = r.flag("tax_enabled", false);
  t.tax_rate = r.number("tax_rate");
  t.tax_amount = r.number("tax_amount");
  t.total = r.number("total");
  t.received = r.number("received");
  t.balance = r.number("balance");
  t.total_qty = r.number("total_qty");
  t.payment_mode = r.text("payment_mode", t.payment_mode);
  // Read on its own, not derived from payment_mode: a record with mode Pay Later but no pay_later
  // member reads as false.
  t.pay_later = r.flag("pay_later", false);
  t.delivery_date = r.optionalText("delivery_date");
  t.notes = r.optionalText("notes");
  t.customer = customerOf(r.member("customer"));
  t.currency = r.text("currency", t.currency);
  t.currency_symbol = r.text("currency_symbol", t.currency_symbol);
  t.edited_at = r.optionalText("edited_at");
  t.extra = r.extra();
  return t;
}

// Items and customer are written even when empty, as an empty array and as an object with three
// empty texts; unset optionals are left out.
json::object toJson(const PosTransaction& t) {
  return Writer()
      .text("id", t.id)
      .text("created_at", t.created_at)
      .text("invoice_number", t.invoice_number)
      .text("date", t.date)
      .text("time", t.time)
      .value("items", linesToJson(t.items))
      .number("subtotal", t.subtotal)
      .number("discount_amount", t.discount_amount)
      .text("discount_reason", t.discount_reason)
      .flag("tax_enabled", t.tax_enabled)
      .number("tax_rate", t.tax_rate)
      .number("tax_amount", t.tax_amount)
      .number("total", t.total)
      .number("received", t.received)
      .number("balance", t.balance)
      .number("total_qty", t.total_qty)
      .text("payment_mode", t.payment_mode)
      .flag("pay_later", t.pay_later)
      .text("delivery_date", t.delivery_date)
      .text("notes", t.notes)
      .value("customer", toJson(t.customer))
      .text("currency", t.currency)
      .text("currency_symbol", t.currency_symbol)
      .text("edited_at", t.edited_at)
      .done(t.extra);
}

Booking bookingFromJson(const json::value& v) {
  Reader r(v);
  Booking b;
  b.id = r.text("id");
  b.booking_number = r.text("booking_number");
  b.name = r.text("name");
  b.items = linesFromJson(r.member("items"));
  b.customer = customerOf(r.member("customer"));
  b.payment_mode = r.text("payment_mode", b.payment_mode);
  b.received = r.number("received");
  b.discount_amount = r.optionalNumber("discount_amount");
  b.discount_reason = r.optionalText("discount_reason");
  b.delivery_date = r.optionalText("delivery_date");
  // Plain text here but optional in a sale: a booking without notes is written back with an empty
  // string.
  b.notes = r.text("notes");
  b.created_at = r.text("created_at");
  b.updated_at = r.text("updated_at");
  b.extra = r.extra();
  return b;
}

json::object toJson(const Booking& b) {
  return Writer()
      .text("id", b.id)
      .text("booking_number", b.booking_number)
      .text("name", b.name)
      .value("items", linesToJson(b.items))
      .value("customer", toJson(b.customer))
      .text("payment_mode", b.payment_mode)
      .number("received", b.received)
      .number("discount_amount", b.discount_amount)
      .text("discount_reason", b.discount_reason)
      .text("delivery_date", b.delivery_date)
      .text("notes", b.notes)
      .text("created_at", b.created_at)
      .text("updated_at", b.updated_at)
      .done(b.extra);
}

}  // namespace qv::pos
