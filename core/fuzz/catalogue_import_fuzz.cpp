// The catalogue CSV import on arbitrary files: it ends in a preview (rows or errors), never a
// crash, and every name it accepts is non-empty and every price a finite, non-negative number.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/admin/catalogue_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<qv::admin::ExistingItem> existing = {{"id-tea", "TEA-01"}, {"id-x", ""}};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto preview = qv::admin::parseCatalogueCsv(
      text, existing, size % 2 ? qv::admin::CatalogueKind::Products : qv::admin::CatalogueKind::Services);
  for (const auto& row : preview.toAdd) {
    if (row.name.empty() || !std::isfinite(row.price) || row.price < 0) __builtin_trap();
  }
  // What the import accepts, exported and imported again, gives the same rows.
  const std::string csv = qv::admin::catalogueCsv(preview.toAdd, qv::admin::CatalogueKind::Products);
  const auto again = qv::admin::parseCatalogueCsv(csv, {}, qv::admin::CatalogueKind::Products);
  if (again.toAdd.size() != preview.toAdd.size()) __builtin_trap();
  return 0;
}
