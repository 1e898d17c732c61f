// The point of sale's store: settings, catalogue, customers, sales, bookings and the
// serial counters, each a JSON document under its own key in the record store.
//
// Every operation reads the stored value afresh (the record store remembers parsed values
// by their exact stored text, so a re-read of an unchanged value costs no decryption).
// Writes that cannot be stored are logged by the record store and otherwise ignored here,
// as the store's callers expect; an operation that must know (checkout) wraps its calls in
// a storage::WriteBatch and checks the commit.
#pragma once

#include <boost/json.hpp>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/pos/records.h"
#include "core/storage/record_store.h"

namespace qv::pos {

namespace keys {
inline constexpr const char* kAppSettings = "qv_ticket_settings";
inline constexpr const char* kProducts = "qv_pos_products";
inline constexpr const char* kServices = "qv_pos_services";
inline constexpr const char* kTransactions = "qv_pos_transactions";
inline constexpr const char* kBookings = "qv_pos_drafts";
inline constexpr const char* kCustomers = "qv_pos_customers";
inline constexpr const char* kReceiptConfig = "qv_pos_receipt_config";
inline constexpr const char* kInvoiceConfig = "qv_pos_invoice_config";
inline constexpr const char* kTaxSettings = "qv_tax_settings";
}  // namespace keys

struct StockChange {
  std::string id;
  double quantity = 0;
};

class PosStore {
 public:
  explicit PosStore(storage::RecordStore& records);

  storage::RecordStore& records() { return records_; }
  platform::Services& services() { return records_.services(); }

  // ---- settings: the defaults overlaid with what is stored ----
  boost::json::object getAppSettingsJson();
  AppSettings getAppSettings() { return appSettingsFromJson(getAppSettingsJson()); }
  AppSettings saveAppSettings(const boost::json::object& partial);
  boost::json::object getReceiptConfigJson();
  ReceiptConfig getReceiptConfig() { return receiptConfigFromJson(getReceiptConfigJson()); }
  ReceiptConfig saveReceiptConfig(const boost::json::object& partial);
  boost::json::object getInvoiceConfigJson();
  InvoiceConfig getInvoiceConfig() { return invoiceConfigFromJson(getInvoiceConfigJson()); }
  InvoiceConfig saveInvoiceConfig(const boost::json::object& partial);
  boost::json::object getTaxSettingsJson();
  TaxSettings getTaxSettings() { return taxSettingsFromJson(getTaxSettingsJson()); }
  TaxSettings saveTaxSettings(const boost::json::object& partial);
  // The defaults, as the screens show them before the stored records are read.
  boost::json::object defaultAppSettings() const { return defaultAppSettingsJson(builtAt_); }

  // ---- lists, as stored (an empty list when absent or unreadable) ----
  boost::json::array listJson(const char* key);

  std::vector<Product> getProducts();
  void saveProducts(boost::json::array products);
  Product addProduct(const boost::json::object& fields);
  void updateProduct(std::string_view id, const boost::json::object& partial);
  void deleteProduct(std::string_view id);
  std::optional<Product> adjustProductStock(std::string_view id, double signedQuantity);
  void deductStock(const std::vector<StockChange>& lines);

  std::vector<Service> getServices();
  void saveServices(boost::json::array services);
  Service addService(const boost::json::object& fields);
  void updateService(std::string_view id, const boost::json::object& partial);
  void deleteService(std::string_view id);

  std::vector<PosTransaction> getTransactions();
  // How many sales are stored, without converting or copying them.
  size_t transactionCount();
  // Gives a new id and created_at = now, and stores it first.
  PosTransaction addTransaction(PosTransaction fields);
  void replaceTransaction(std::string_view id, const PosTransaction& transaction);
  std::optional<PosTransaction> findTransaction(std::string_view id);

  std::vector<Booking> getBookings();
  std::optional<Booking> findBooking(std::string_view id);
  Booking addBooking(Booking fields);
  // `dropMembers` are removed after the overlay (optional members a new save leaves out).
  void updateBooking(std::string_view id, const boost::json::object& partial,
                     std::initializer_list<const char*> dropMembers = {});
  void deleteBooking(std::string_view id);

  std::vector<Customer> getCustomers();
  // `buyerTax` holds the buyer's "gstin" and "state" when the counter took them; a non-empty
  // one is kept on the customer record, an empty one leaves the stored value alone.
  void upsertCustomer(const std::string& name, const std::string& phone,
                      const std::string& address, const boost::json::object& buyerTax = {});

  // ---- numbering ----
  std::string generateInvoiceNumber();
  std::string peekNextInvoiceNumber(const std::optional<InvoiceConfig>& config = std::nullopt);
  std::string generateBookingNumber();

  std::string now() const;  // ISO-8601 UTC with milliseconds
  std::string newId();

 private:
  boost::json::object settingsJson(const char* key, boost::json::object defaults);
  boost::json::object saveSettings(const char* key, boost::json::object current,
                                   const boost::json::object& partial);
  void writeList(const char* key, boost::json::array list);
  // The stored list to be changed and written back (the store's parse, not a copy).
  boost::json::array listForChange(const char* key);
  template <class Record, class Convert>
  std::vector<Record> readAll(const char* key, Convert convert);
  // Applies `change` to the element whose "id" is `id` and stores the list (also unchanged).
  template <class Change>
  void changeById(const char* key, std::string_view id, Change change);
  boost::json::object addToList(const char* key, boost::json::object record, bool atFront);
  // The element of a stored list whose "id" is `id` (read in place, not copied).
  static const boost::json::value* findIn(const std::shared_ptr<const boost::json::value>& list,
                                          std::string_view id);
  int64_t takeSerial(const std::string& key);

  storage::RecordStore& records_;
  std::string builtAt_;
};

}  // namespace qv::pos
