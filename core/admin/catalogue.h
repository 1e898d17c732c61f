// The Products and Services screens' rules: what each list row shows, the editor's checks and
// the record it writes (laid over the stored item), the opening-stock journal of a new tracked
// product, deletion, export, templates and applying an import preview.
//
// Every operation takes and returns JSON as the views hold it; the number fields of the
// editor arrive as the typed text and are read the way the page reads them.
#pragma once

#include <boost/json.hpp>

#include "core/admin/catalogue_csv.h"
#include "core/pos/store.h"

namespace qv::admin {

// "products" / "services" (anything else is refused by the facade).
bool catalogueKindFrom(std::string_view text, CatalogueKind& kind);

// The screen: title line, card title, empty text, currency symbol, global tax rate and one
// row per item in stored order (with the stored record, for the editor).
boost::json::object catalogueScreen(pos::PosStore& store, CatalogueKind kind);

// The editor's live notes for the working copy: `openingValue` for a new tracked product with
// opening quantity and cost above 0, `margin` for an existing one with cost and price.
// Form members: id (editing), price, cost_price and qty (typed texts), track_stock.
boost::json::object catalogueEditorNotes(const boost::json::object& form,
                                         std::string_view currencySymbol);

// Saves the editor's working copy. Form members: id (absent for a new item), name, sku, icon,
// description, and the typed texts price, tax_rate (empty: not set), and for products
// track_stock, qty (opening or current quantity; null when not typed), cost_price, low_stock.
// Answers {ok, message} or {ok:false, reason} (reason empty: nothing to say, the dialog stays).
boost::json::object saveCatalogueItem(pos::PosStore& store, CatalogueKind kind,
                                      const boost::json::object& form);

// {ok, message}: "Deleted " + name for products, no message for services.
boost::json::object deleteCatalogueItem(pos::PosStore& store, CatalogueKind kind,
                                        std::string_view id);

// {fileName, text, message}: the whole list as CSV, named by the current UTC time.
boost::json::object exportCatalogue(pos::PosStore& store, CatalogueKind kind);
// {fileName, text}.
boost::json::object catalogueTemplate(CatalogueKind kind);

// The preview of a chosen file as the view shows it, plus `replaceQuestion` (the confirmation
// of "Replace All" with the current count). Args: `size` (bytes), then `text` once the view
// has read the file, or `readError` when reading failed. A size above the limit is refused
// before the file is read; a size within it without text answers {needsText: true}.
boost::json::object previewCatalogueImport(pos::PosStore& store, CatalogueKind kind,
                                           const boost::json::object& args);

// Applies a preview (as previewCatalogueImport returned it) in "merge" or "replace" mode.
// {ok, message} or {ok:false, reason} when storage refused the list.
boost::json::object applyCatalogueImport(pos::PosStore& store, CatalogueKind kind,
                                         std::string_view mode,
                                         const boost::json::object& preview);

}  // namespace qv::admin
