// Building the A4 invoice of a 100-line sale (target: under 5 ms), and the thermal receipt.
#include <benchmark/benchmark.h>

#include "core/pos/documents.h"

namespace {

using namespace qv::pos;

// Varies the lines so that optional markup gets built too: 34 carry a description, 10 are
// services, 6 have an overridden price, and quantities cycle through 1, 1.5, 2 and 2.5. The markup
// characters in the customer's name give the escaping something to replace.
PosTransaction hundredLineSale() {
  PosTransaction t;
  t.invoice_number = "20250102-INV-0100";
  t.date = "02/01/2025";
  t.time = "18:20:00";
  t.customer = {"Ravi & Sons <Wholesale>", "9876543210", "12 MG Road, Bengaluru", {}};
  double total = 0;
  for (int i = 0; i < 100; ++i) {
    SaleLine line;
    line.id = "item-" + std::to_string(i);
    line.name = "Catalogue item number " + std::to_string(i);
    line.sku = "SKU-" + std::to_string(1000 + i);
    line.icon = "\U0001F4E6";
    line.description = i % 3 == 0 ? "Stoneware, hand glazed" : "";
    line.kind = i % 10 == 0 ? "service" : "product";
    line.price = 10.5 + i;
    line.quantity = 1 + (i % 4) * 0.5;
    line.price_overridden = i % 17 == 0 ? std::optional<bool>(true) : std::nullopt;
    total += line.price * line.quantity;
    t.items.push_back(line);
  }
  t.subtotal = t.total = t.received = total;
  t.notes = "Deliver to the back door";
  return t;
}

void BM_A4InvoiceHundredLines(benchmark::State& state) {
  const PosTransaction sale = hundredLineSale();
  ReceiptConfig config;
  config.show_signature = true;
  const TaxSettings tax;
  size_t bytes = 0;
  for (auto _ : state) {
    // The view is rebuilt on each pass, so the time covers saleDocument as well as the HTML. The
    // logo is a data URL with an accepted prefix; a refused source would leave the image out.
    const std::string html = buildPageDocument(saleDocument(sale, tax), config, "A4", "data:image/png;base64,AAAA");
    bytes = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  state.counters["html_kB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_A4InvoiceHundredLines)->Unit(benchmark::kMillisecond);

void BM_ThermalInvoiceHundredLines(benchmark::State& state) {
  const PosTransaction sale = hundredLineSale();
  const ReceiptConfig config;
  // Handing the size to DoNotOptimize keeps the result in use, so the compiler cannot drop the
  // build.
  for (auto _ : state) benchmark::DoNotOptimize(buildThermalInvoice(sale, config, "").size());
}
BENCHMARK(BM_ThermalInvoiceHundredLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
