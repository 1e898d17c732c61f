// Facade operations of the POS screen's lookups (search and customer suggestions).
#include "core/pos/screen_search.h"
#include "core/wasm/operations.h"

namespace qv::wasm {
namespace {
namespace json = boost::json;

std::string text(const json::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

json::array positions(const std::vector<size_t>& found) {
  json::array out;
  for (size_t i : found) out.emplace_back(i);
  return out;
}

const json::array& list(const json::value& args, const char* key) {
  static const json::array kEmpty;
  const auto* v = args.as_object().if_contains(key);
  return v && v->is_array() ? v->get_array() : kEmpty;
}

std::vector<pos::SearchableItem> searchable(const json::value& args) {
  std::vector<pos::SearchableItem> items;
  for (const auto& v : list(args, "items")) {
    if (const auto* o = v.if_object()) items.push_back({text(*o, "name"), text(*o, "sku")});
    else items.push_back({});
  }
  return items;
}

}  // namespace

// {items:[{name,sku}], search} → positions of the kept items
QV_OPERATION(matchCatalogue) {
  const std::vector<pos::SearchableItem> items = searchable(args);
  return positions(pos::matchCatalogue(items, text(args.as_object(), "search")));
}

// {items:[{name,sku}], code} → {position} (null when none) and {message} when no single item
QV_OPERATION(matchScannedCode) {
  const std::vector<pos::SearchableItem> items = searchable(args);
  const pos::ScanMatch match = pos::matchScannedCode(items, text(args.as_object(), "code"));
  json::object out{{"position", match.position ? json::value(*match.position) : json::value(nullptr)}};
  if (!match.message.empty()) out["message"] = match.message;
  return out;
}

// {customers:[{name,phone}], name, phone} → positions of the suggested customers
QV_OPERATION(suggestCustomers) {
  std::vector<pos::SuggestibleCustomer> customers;
  for (const auto& v : list(args, "customers")) {
    if (const auto* o = v.if_object()) customers.push_back({text(*o, "name"), text(*o, "phone")});
    else customers.push_back({});
  }
  const auto& a = args.as_object();
  return positions(pos::suggestCustomers(customers, text(a, "name"), text(a, "phone")));
}

}  // namespace qv::wasm
