/*
 * Keeps the point of sale's settings, lists and serial counters as separate records in the record
 * store. Settings are read by laying the stored members over defaults, and saved as the whole
 * merged object. An edit to one list element loads the whole array, finds the element by its
 * string "id", changes it in memory and writes the array back; a new sale is instead prepended to
 * the stored record. Ids and times come from the record store's services, so the store itself
 * holds no random source or clock.
 */
#include "core/pos/store.h"

#include <cctype>
#include <unordered_map>

#include "core/platform/json_text.h"
#include "core/platform/uuid.h"
#include "core/platform/calendar.h"
#include "core/pos/moments.h"
#include "core/pos/numbering.h"
#include "core/pos/rounding.h"

namespace qv::pos {
namespace json = boost::json;

namespace {

// Elements that are not objects, or whose "id" is missing or not a string, simply do not match. A
// true result therefore proves that the element is an object, which is what lets callers use
// as_object() on it without a further check.
bool idIs(const json::value& element, std::string_view id) {
  const json::object* o = element.if_object();
  if (o == nullptr) return false;
  const json::value* v = o->if_contains("id");
  return v != nullptr && v->is_string() && v->get_string() == id;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  // The comparison goes byte by byte, so texts of different byte length can be rejected at once.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// An empty string counts as blank, because the loop then finds nothing to object to.
bool isBlank(std::string_view s) {
  for (const char c : s) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Every element gives one record, in stored order, so the result has the same length and positions
// as the list. Elements of an unexpected kind are left to `convert`.
template <class Record, class Convert>
std::vector<Record> convertAll(const json::array& list, Convert convert) {
  std::vector<Record> out;
  out.reserve(list.size());
  for (const auto& element : list) out.push_back(convert(element));
  return out;
}

}  // namespace

// now() reads the clock through records_, so records_ must be initialized before builtAt_. Members
// are initialized in the order the class declares them, so that order must be kept.
PosStore::PosStore(storage::RecordStore& records) : records_(records), builtAt_(now()) {}

std::string PosStore::now() const { return platform::isoTimestamp(records_.services().clock.nowMillis()); }

std::string PosStore::newId() { return platform::randomUuid(services().random); }

// ---- settings ----

json::object PosStore::settingsJson(const char* key, json::object defaults) {
  const auto stored = records_.readJson(key);
  // A stored value that is absent or not an object leaves the defaults as they are.
  if (stored && stored->is_object()) layOver(defaults, stored->get_object());
  return defaults;
}

json::object PosStore::saveSettings(const char* key, json::object current,
                                    const json::object& partial) {
  // `current` already holds the defaults and the stored members, so what gets written is the
  // complete object and not just the partial change. The merged object is returned whether or not
  // the write succeeded.
  layOver(current, partial);
  (void)records_.writeJson(key, current);  // a failed write is logged by the record store
  return current;
}

json::object PosStore::getAppSettingsJson() {
  return settingsJson(keys::kAppSettings, defaultAppSettings());
}
json::object PosStore::getReceiptConfigJson() {
  return settingsJson(keys::kReceiptConfig, defaultReceiptConfigJson());
}
json::object PosStore::getInvoiceConfigJson() {
  return settingsJson(keys::kInvoiceConfig, defaultInvoiceConfigJson());
}
json::object PosStore::getTaxSettingsJson() {
  return settingsJson(keys::kTaxSettings, defaultTaxSettingsJson());
}

AppSettings PosStore::saveAppSettings(const json::object& partial) {
  // Works on a copy because `partial` belongs to the caller. The time is set last and so replaces
  // any "updated_at" the caller passed.
  json::object withTime = partial;
  withTime["updated_at"] = now();
  return appSettingsFromJson(saveSettings(keys::kAppSettings, getAppSettingsJson(), withTime));
}
ReceiptConfig PosStore::saveReceiptConfig(const json::object& partial) {
  return receiptConfigFromJson(saveSettings(keys::kReceiptConfig, getReceiptConfigJson(), partial));
}
TaxSettings PosStore::saveTaxSettings(const json::object& partial) {
  return taxSettingsFromJson(saveSettings(keys::kTaxSettings, getTaxSettingsJson(), partial));
}
InvoiceConfig PosStore::saveInvoiceConfig(const json::object& partial) {
  return invoiceConfigFromJson(saveSettings(keys::kInvoiceConfig, getInvoiceConfigJson(), partial));
}

// ---- lists ----

json::array PosStore::listJson(const char* key) {
  const auto stored = records_.readJson(key);
  // This copies the array out of the shared parsed value, so the caller may change the result
  // without touching what the record store holds.
  if (stored && stored->is_array()) return stored->get_array();
  return {};
}

json::array PosStore::listForChange(const char* key) {
  auto stored = records_.takeJson(key);
  if (stored && stored->is_array()) return std::move(stored->get_array());
  return {};
}

template <class Record, class Convert>
std::vector<Record> PosStore::readAll(const char* key, Convert convert) {
  // Gives the conditional below a const array to refer to when nothing usable is stored. Both
  // branches are then const lvalues, so the stored list is converted in place without being
  // copied, while `stored` keeps it alive.
  static const json::array empty;
  const auto stored = records_.readJson(key);
  return convertAll<Record>(stored && stored->is_array() ? stored->get_array() : empty, convert);
}

void PosStore::writeList(const char* key, json::array list) {
  (void)records_.writeJson(key, std::move(list));  // a failed write is logged by the record store
}

template <class Change>
void PosStore::changeById(const char* key, std::string_view id, Change change) {
  json::array list = listForChange(key);
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (idIs(*it, id)) {
      change(list, it);
      // The search must stop here: `change` may have erased the element, which leaves `it` invalid
      // for another step. With a repeated id only the first element is changed.
      break;
    }
  }
  writeList(key, std::move(list));
}

json::object PosStore::addToList(const char* key, json::object record, bool atFront) {
  json::array list = listForChange(key);
  // Inserts a copy of the record, since the original is still needed as the return value.
  if (atFront) list.insert(list.begin(), record);
  else list.push_back(record);
  writeList(key, std::move(list));
  return record;
}

std::vector<Product> PosStore::getProducts() {
  return readAll<Product>(keys::kProducts, productFromJson);
}
void PosStore::saveProducts(json::array products) { writeList(keys::kProducts, std::move(products)); }

Product PosStore::addProduct(const json::object& fields) {
  // The new id is set after copying the fields, so an "id" supplied by the caller does not
  // survive.
  json::object record = fields;
  record["id"] = newId();
  return productFromJson(addToList(keys::kProducts, std::move(record), /*atFront=*/false));
}

void PosStore::updateProduct(std::string_view id, const json::object& partial) {
  changeById(keys::kProducts, id,
             [&](json::array&, json::array::iterator it) { layOver(it->as_object(), partial); });
}

void PosStore::deleteProduct(std::string_view id) {
  changeById(keys::kProducts, id, [](json::array& list, json::array::iterator it) { list.erase(it); });
}

// Adds a signed quantity to one product's stock and returns the product as it then stands. A
// product that does not track stock is returned unchanged with nothing written, and an unknown id
// gives nullopt.
std::optional<Product> PosStore::adjustProductStock(std::string_view id, double signedQuantity) {
  json::array list = listForChange(keys::kProducts);
  for (auto& element : list) {
    if (!idIs(element, id)) continue;
    Product product = productFromJson(element);
    if (!product.tracksStock()) return product;
    // A missing quantity counts as 0, and the sum may go below zero. Rounding removes binary
    // residue before it is stored: 0.3 with -0.1 added gives 0.19999999999999998, which becomes
    // 0.2.
    product.current_qty = roundQuantity(product.current_qty.value_or(0) + signedQuantity);
    element.as_object()["current_qty"] = jsonNumber(*product.current_qty);
    writeList(keys::kProducts, std::move(list));
    return product;
  }
  return std::nullopt;
}

void PosStore::deductStock(const std::vector<StockChange>& lines) {
  json::array list = listJson(keys::kProducts);
  // Ids copied: a short id lives inside its product's table, which moves when a product
  // without a quantity gets one below.
  std::unordered_map<std::string, json::object*> byId;
  // The map points at objects inside `list`, so no element may be added to or removed from the
  // list while the map is in use. Changing members inside an object leaves its address alone.
  for (auto& element : list) {
    json::object* o = element.if_object();
    const json::value* id = o != nullptr ? o->if_contains("id") : nullptr;
    if (id != nullptr && id->is_string()) byId[std::string(id->get_string())] = o;
  }
  bool changed = false;
  for (const StockChange& line : lines) {
    const auto found = byId.find(std::string(line.id));
    if (found == byId.end()) continue;  // a service or a deleted product
    json::object& product = *found->second;
    const json::value* tracks = product.if_contains("track_stock");
    if (tracks == nullptr || !tracks->is_bool() || !tracks->get_bool()) continue;
    // The quantity is read again for each line, so several lines for one product add up: 10 on
    // hand with lines of 2 and 3 goes to 8 and then 5.
    const double onHand = numberOf(product.if_contains("current_qty")).value_or(0);
    product["current_qty"] = jsonNumber(roundQuantity(onHand - line.quantity));
    changed = true;
  }
  // One write covers all the lines, and it is skipped when no line touched a product that tracks
  // stock. The list is moved only here, after the last use of the pointers into it.
  if (changed) writeList(keys::kProducts, std::move(list));
}

std::vector<Service> PosStore::getServices() {
  return readAll<Service>(keys::kServices, serviceFromJson);
}
void PosStore::saveServices(json::array services) { writeList(keys::kServices, std::move(services)); }

Service PosStore::addService(const json::object& fields) {
  json::object record = fields;
  record["id"] = newId();
  return serviceFromJson(addToList(keys::kServices, std::move(record), /*atFront=*/false));
}

void PosStore::updateService(std::string_view id, const json::object& partial) {
  changeById(keys::kServices, id,
             [&](json::array&, json::array::iterator it) { layOver(it->as_object(), partial); });
}

void PosStore::deleteService(std::string_view id) {
  changeById(keys::kServices, id, [](json::array& list, json::array::iterator it) { list.erase(it); });
}

// ---- sales ----

std::vector<PosTransaction> PosStore::getTransactions() {
  return readAll<PosTransaction>(keys::kTransactions, transactionFromJson);
}

size_t PosStore::transactionCount() { return records_.countElements(keys::kTransactions); }

PosTransaction PosStore::addTransaction(PosTransaction fields) {
  // Any id or time the caller filled in is replaced, so callers must use the returned sale to
  // learn the real ones.
  fields.id = newId();
  fields.created_at = now();
  // The sales list is the largest record: the new sale is put in front of its stored text.
  std::vector<json::value> added;
  added.push_back(toJson(fields));
  (void)records_.prependJson(keys::kTransactions, std::move(added));  // failures are logged
  return fields;
}

void PosStore::replaceTransaction(std::string_view id, const PosTransaction& transaction) {
  json::array list = listForChange(keys::kTransactions);
  for (auto& element : list) {
    if (!idIs(element, id)) continue;
    // The stored sale is replaced as a whole, with nothing laid over the old one: members that
    // toJson does not write are gone. When no sale has this id, the function ends without writing.
    element = toJson(transaction);
    writeList(keys::kTransactions, std::move(list));
    return;
  }
}

// ---- bookings ----

std::vector<Booking> PosStore::getBookings() {
  return readAll<Booking>(keys::kBookings, bookingFromJson);
}

// The returned pointer refers into `list`, so the caller must hold the shared pointer for as long
// as it uses the element. Both callers keep it in a local until the conversion is done.
const json::value* PosStore::findIn(const std::shared_ptr<const json::value>& list,
                                    std::string_view id) {
  if (!list || !list->is_array()) return nullptr;
  for (const auto& element : list->get_array()) {
    if (idIs(element, id)) return &element;
  }
  return nullptr;
}

std::optional<Booking> PosStore::findBooking(std::string_view id) {
  const auto list = records_.readJson(keys::kBookings);
  const json::value* found = findIn(list, id);
  return found ? std::optional(bookingFromJson(*found)) : std::nullopt;
}

std::optional<PosTransaction> PosStore::findTransaction(std::string_view id) {
  const auto list = records_.readJson(keys::kTransactions);
  const json::value* found = findIn(list, id);
  return found ? std::optional(transactionFromJson(*found)) : std::nullopt;
}

Booking PosStore::addBooking(Booking fields) {
  fields.id = newId();
  // A serial is used up only when the booking arrives without a number; one that already has a
  // number keeps it.
  if (fields.booking_number.empty()) fields.booking_number = generateBookingNumber();
  fields.created_at = now();
  fields.updated_at = fields.created_at;
  addToList(keys::kBookings, toJson(fields), /*atFront=*/true);
  return fields;
}

void PosStore::updateBooking(std::string_view id, const json::object& partial,
                             std::initializer_list<const char*> dropMembers) {
  const std::string updatedAt = now();
  changeById(keys::kBookings, id, [&](json::array&, json::array::iterator it) {
    json::object& booking = it->as_object();
    layOver(booking, partial);
    // A member named here is erased only if the partial change did not supply it. With "a" and "b"
    // to drop and a partial holding just "a", the new "a" stays and the old "b" goes. stable_erase
    // keeps the remaining members in order.
    for (const char* member : dropMembers) {
      if (!partial.contains(member)) booking.stable_erase(member);
    }
    // Set after the overlay, so an "updated_at" inside `partial` cannot win.
    booking["updated_at"] = updatedAt;
  });
}

void PosStore::deleteBooking(std::string_view id) {
  changeById(keys::kBookings, id, [](json::array& list, json::array::iterator it) { list.erase(it); });
}

// ---- customers ----

std::vector<Customer> PosStore::getCustomers() {
  return readAll<Customer>(keys::kCustomers, customerFromJson);
}

// Updates the first customer that shares the phone or, ignoring case, the name, and appends a new
// customer when there is none. An address alone is not enough to store anything.
void PosStore::upsertCustomer(const std::string& name, const std::string& phone,
                              const std::string& address, const json::object& buyerTax) {
  const auto keepBuyerTax = [&](json::object& customer) {
    for (const char* member : {"gstin", "state"}) {
      const json::value* v = buyerTax.if_contains(member);
      if (v != nullptr && v->is_string() && !v->get_string().empty()) customer[member] = *v;
    }
  };
  if (isBlank(name) && isBlank(phone)) return;
  json::array list = listForChange(keys::kCustomers);
  for (auto& element : list) {
    const Customer stored = customerFromJson(element);
    // The empty checks stop a field left blank from matching stored customers that also lack it.
    const bool samePhone = !phone.empty() && stored.phone == phone;
    const bool sameName = !name.empty() && sameIgnoringCase(stored.name, name);
    if (!samePhone && !sameName) continue;
    json::object& customer = element.as_object();
    customer["name"] = name;
    customer["phone"] = phone;
    customer["address"] = address;
    keepBuyerTax(customer);
    writeList(keys::kCustomers, std::move(list));
    return;
  }
  Customer added;
  added.id = newId();
  added.name = name;
  added.phone = phone;
  added.address = address;
  json::object record = toJson(added);
  keepBuyerTax(record);
  list.push_back(std::move(record));
  writeList(keys::kCustomers, std::move(list));
}

// ---- numbering: the date parts and the counter come from one reading of the clock ----

int64_t PosStore::takeSerial(const std::string& key) {
  // The record holds the last serial given out: a stored 41 returns 42 and leaves 42 behind. Each
  // call therefore uses up a number, even if its caller later drops the result.
  const int64_t serial = readCounter(records_.readRecord(key)) + 1;
  (void)records_.writeRecord(key, std::to_string(serial));  // logged by the record store
  return serial;
}

std::string PosStore::generateInvoiceNumber() {
  const InvoiceConfig config = getInvoiceConfig();
  const auto local = services().clock.toLocal(services().clock.nowMillis());
  // The same local time picks the counter and fills the template. Two readings around midnight
  // could take a serial from one period and print the date of the next.
  const std::string key = invoiceCounterKey(config.scope, local);
  return formatInvoiceNumber(config.template_, takeSerial(key), local);
}

std::string PosStore::peekNextInvoiceNumber(const std::optional<InvoiceConfig>& given) {
  // A given configuration lets a caller preview a template or scope that has not been saved.
  const InvoiceConfig config = given ? *given : getInvoiceConfig();
  const auto local = services().clock.toLocal(services().clock.nowMillis());
  // Computes the serial as takeSerial does but writes nothing, so repeated peeks do not advance
  // the counter.
  const int64_t serial = readCounter(records_.readRecord(invoiceCounterKey(config.scope, local))) + 1;
  return formatInvoiceNumber(config.template_, serial, local);
}

std::string PosStore::generateBookingNumber() {
  const auto local = services().clock.toLocal(services().clock.nowMillis());
  return formatBookingNumber(takeSerial(bookingCounterKey(local)), local);
}

}  // namespace qv::pos
