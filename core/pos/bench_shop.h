// The shop the native benchmarks measure against: ten stock-tracked products and `sales`
// recorded two-line sales (all of them today, by the test clock), each with the sales voucher
// and the cost journal it posted, on the in-memory storage with real OpenSSL encryption.
// Benchmarks only.
#pragma once

#include <string>

#include "core/accounting/records.h"
#include "core/accounting/store.h"
#include "core/platform/test_services.h"
#include "core/pos/store.h"

namespace qv::pos::bench {

inline SaleLine productLine(int i, double quantity) {
  SaleLine line;
  line.id = "product-" + std::to_string(i);
  line.name = "Product " + std::to_string(i);
  line.sku = "SKU-" + std::to_string(1000 + i);
  line.price = 10 + i * 1.25;
  line.icon = "📦";
  line.track_stock = true;
  line.cost_price = 5 + i * 0.5;
  line.current_qty = 1e9;
  line.quantity = quantity;
  line.kind = "product";
  line.cost_at_sale = line.cost_price;
  return line;
}

struct Shop {
  platform::TestServices env;
  storage::RecordStore records{env.services()};
  PosStore store{records};
  accounting::AccountingStore book{records};
  std::string newestSale;  // the id of the last sale recorded

  // `firstLineQuantity`: how many units each sale's first line sold (a return benchmark
  // takes one back on every run). `listRows`: the storage keeps the growing lists as rows, as
  // the desktop engine does.
  explicit Shop(int sales, double firstLineQuantity = 2, bool listRows = false) {
    namespace json = boost::json;
    env.local.supportListRows(listRows);
    json::array products;
    for (int i = 0; i < 10; ++i) products.push_back(toJson(static_cast<const Product&>(productLine(i, 0))));
    store.saveProducts(std::move(products));
    (void)book.seedDefaultsIfNeeded();

    json::array transactions;
    json::array vouchers;
    for (int n = 0; n < sales; ++n) {
      PosTransaction sale;
      sale.id = store.newId();
      sale.created_at = "2026-01-15T04:00:00.000Z";
      sale.invoice_number = "20260115-INV-" + std::to_string(n + 1);
      sale.date = "15/01/2026";
      sale.time = "09:30:00";
      sale.items = {productLine(n % 10, firstLineQuantity), productLine((n + 3) % 10, 1)};
      sale.subtotal = sale.total = sale.received = 100;
      sale.total_qty = firstLineQuantity + 1;
      sale.customer.name = "Customer " + std::to_string(n % 50);
      sale.customer.phone = std::to_string(9000000000LL + n % 50);
      transactions.insert(transactions.begin(), toJson(sale));

      accounting::Voucher sales, cogs;
      sales.id = store.newId();
      sales.type = "sales";
      sales.number = "POS-" + sale.invoice_number;
      sales.date = "2026-01-15";
      sales.narration = "POS " + sale.invoice_number + " — " + sale.customer.name;
      sales.entries = {{"led-cash", 100, "debit", {}}, {"led-sales", 100, "credit", {}}};
      sales.source = "pos";
      sales.source_ref = sale.id;
      sales.created_at = sale.created_at;
      cogs = sales;
      cogs.id = store.newId();
      cogs.type = "journal";
      cogs.number += "-COGS";
      cogs.entries = {{"led-cogs", 40, "debit", {}}, {"led-stock", 40, "credit", {}}};
      cogs.source_ref = sale.id + ":cogs";
      vouchers.insert(vouchers.begin(), accounting::toJson(sales));
      vouchers.insert(vouchers.begin(), accounting::toJson(cogs));
      newestSale = sale.id;
    }
    (void)records.writeJson(keys::kTransactions, std::move(transactions));
    (void)records.writeJson(accounting::ACC_VOUCHERS_KEY, std::move(vouchers));
  }
};

}  // namespace qv::pos::bench
