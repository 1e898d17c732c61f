#include "core/accounting/records.h"

#include <initializer_list>

#include "core/platform/stored_object.h"

namespace qv::accounting {
namespace json = boost::json;
namespace {

using Reader = platform::StoredObjectReader;

void putOptional(json::object& out, std::string_view key, const std::optional<std::string>& v) {
  if (v) out[key] = *v;
}

void putExtra(json::object& out, const json::object& extra) {
  for (const auto& [key, value] : extra) {
    if (!out.contains(key)) out.emplace(key, value);
  }
}

}  // namespace

std::string_view textOf(const json::object& fields, std::string_view key) {
  const auto* value = fields.if_contains(key);
  return value && value->is_string() ? std::string_view(value->get_string()) : std::string_view();
}

double numberOf(const json::object& fields, std::string_view key) {
  const auto* value = fields.if_contains(key);
  return value && value->is_number() ? value->to_number<double>() : 0.0;
}

const VoucherType* findVoucherType(std::string_view type) {
  for (const auto& known : VOUCHER_TYPES) {
    if (known.type == type) return &known;
  }
  return nullptr;
}

int64_t VoucherSerials::get(std::string_view type) const {
  for (const auto& [name, serial] : entries_) {
    if (name == type) return serial;
  }
  return 0;
}

void VoucherSerials::set(std::string_view type, int64_t serial) {
  for (auto& [name, value] : entries_) {
    if (name == type) {
      value = serial;
      return;
    }
  }
  entries_.emplace_back(std::string(type), serial);
}

AccountingSettings defaultAccountingSettings() {
  AccountingSettings settings;
  for (const auto type : {"sales", "purchase", "receipt", "payment", "journal", "contra",
                          "sales_return", "customer_return"}) {
    settings.last_serials.set(type, 0);
  }
  return settings;
}

json::object toJson(const Group& group) {
  json::object out;
  out["id"] = group.id;
  out["name"] = group.name;
  out["parent_id"] = group.parent_id ? json::value(*group.parent_id) : json::value(nullptr);
  out["nature"] = group.nature;
  out["is_default"] = group.is_default;
  out["is_pl"] = group.is_pl;
  out["created_at"] = group.created_at;
  putOptional(out, "notes", group.notes);
  putExtra(out, group.extra);
  return out;
}

Group groupFromJson(const json::value& value) {
  Reader in(value);
  Group group;
  group.id = in.text("id");
  group.name = in.text("name");
  group.parent_id = in.optionalText("parent_id");
  group.nature = in.text("nature");
  group.is_default = in.flag("is_default");
  group.is_pl = in.flag("is_pl");
  group.created_at = in.text("created_at");
  group.notes = in.optionalText("notes");
  group.extra = in.extra();
  return group;
}

json::object toJson(const Ledger& ledger) {
  json::object out;
  out["id"] = ledger.id;
  out["name"] = ledger.name;
  out["group_id"] = ledger.group_id;
  out["opening_balance"] = ledger.opening_balance;
  out["opening_type"] = ledger.opening_type;
  out["is_default"] = ledger.is_default;
  out["created_at"] = ledger.created_at;
  putOptional(out, "party_phone", ledger.party_phone);
  putOptional(out, "party_address", ledger.party_address);
  putOptional(out, "notes", ledger.notes);
  putExtra(out, ledger.extra);
  return out;
}

Ledger ledgerFromJson(const json::value& value) {
  Reader in(value);
  Ledger ledger;
  ledger.id = in.text("id");
  ledger.name = in.text("name");
  ledger.group_id = in.text("group_id");
  ledger.opening_balance = in.number("opening_balance");
  ledger.opening_type = in.text("opening_type", std::string(DEBIT));
  ledger.is_default = in.flag("is_default");
  ledger.created_at = in.text("created_at");
  ledger.party_phone = in.optionalText("party_phone");
  ledger.party_address = in.optionalText("party_address");
  ledger.notes = in.optionalText("notes");
  ledger.extra = in.extra();
  return ledger;
}

json::object toJson(const VoucherEntry& entry) {
  json::object out;
  out["ledger_id"] = entry.ledger_id;
  out["amount"] = entry.amount;
  out["type"] = entry.type;
  putExtra(out, entry.extra);
  return out;
}

VoucherEntry entryFromJson(const json::value& value) {
  Reader in(value);
  VoucherEntry entry;
  entry.ledger_id = in.text("ledger_id");
  entry.amount = in.number("amount");
  entry.type = in.text("type");
  entry.extra = in.extra();
  return entry;
}

json::object toJson(const Voucher& voucher) {
  json::object out;
  out["id"] = voucher.id;
  out["type"] = voucher.type;
  out["number"] = voucher.number;
  out["date"] = voucher.date;
  out["narration"] = voucher.narration;
  out["entries"] = toJsonArray(voucher.entries);
  putOptional(out, "party_ledger_id", voucher.party_ledger_id);
  out["source"] = voucher.source;
  putOptional(out, "source_ref", voucher.source_ref);
  out["created_at"] = voucher.created_at;
  putExtra(out, voucher.extra);
  return out;
}

Voucher voucherFromJson(const json::value& value) {
  Reader in(value);
  Voucher voucher;
  voucher.id = in.text("id");
  voucher.type = in.text("type");
  voucher.number = in.text("number");
  voucher.date = in.text("date");
  voucher.narration = in.text("narration");
  if (const auto* entries = in.member("entries")) {
    voucher.entries = listFromJson(*entries, &entryFromJson);
  }
  voucher.party_ledger_id = in.optionalText("party_ledger_id");
  voucher.source = in.text("source", std::string(SOURCE_MANUAL));
  voucher.source_ref = in.optionalText("source_ref");
  voucher.created_at = in.text("created_at");
  voucher.extra = in.extra();
  return voucher;
}

json::object toJson(const FiscalYearClosure& closure) {
  json::object out;
  out["from"] = closure.from;
  out["to"] = closure.to;
  out["closed_at"] = closure.closed_at;
  out["net_profit"] = closure.net_profit;
  putOptional(out, "closing_voucher_id", closure.closing_voucher_id);
  putExtra(out, closure.extra);
  return out;
}

FiscalYearClosure closureFromJson(const json::value& value) {
  Reader in(value);
  FiscalYearClosure closure;
  closure.from = in.text("from");
  closure.to = in.text("to");
  closure.closed_at = in.text("closed_at");
  closure.net_profit = in.number("net_profit");
  closure.closing_voucher_id = in.optionalText("closing_voucher_id");
  closure.extra = in.extra();
  return closure;
}

json::object toJson(const AccountingSettings& settings) {
  json::object out;
  out["fy_start_month"] = settings.fy_start_month;
  out["fy_start_day"] = settings.fy_start_day;
  json::object serials;
  for (const auto& [type, serial] : settings.last_serials.entries()) serials[type] = serial;
  out["last_serials"] = std::move(serials);
  putOptional(out, "current_fy_start", settings.current_fy_start);
  if (settings.fy_history) out["fy_history"] = toJsonArray(*settings.fy_history);
  putExtra(out, settings.extra);
  return out;
}

AccountingSettings settingsFromJson(const json::value& value) {
  AccountingSettings settings = defaultAccountingSettings();
  Reader in(value);
  settings.fy_start_month = static_cast<int>(in.number("fy_start_month", settings.fy_start_month));
  settings.fy_start_day = static_cast<int>(in.number("fy_start_day", settings.fy_start_day));
  if (const auto* stored = in.member("last_serials"); stored && stored->is_object()) {
    for (const auto& [type, serial] : stored->get_object()) {
      if (serial.is_number()) {
        settings.last_serials.set(type, static_cast<int64_t>(serial.to_number<double>()));
      }
    }
  }
  settings.current_fy_start = in.optionalText("current_fy_start");
  if (const auto* history = in.member("fy_history"); history && history->is_array()) {
    settings.fy_history = listFromJson(*history, &closureFromJson);
  }
  settings.extra = in.extra();
  return settings;
}

json::object toJson(const Result& result) {
  json::object out;
  out["ok"] = result.ok;
  if (!result.ok) out["reason"] = result.reason;
  return out;
}

}  // namespace qv::accounting
