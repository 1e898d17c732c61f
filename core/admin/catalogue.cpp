/*
 * Carries out the actions of the two catalogue screens on JSON lists held in the store. Each
 * operation picks its list by kind, reads it as a local copy and works on that copy; writes go
 * back through changeList, whose result decides between a success message and a refusal. Saving
 * runs checks, then builds the record, then commits, and only then posts opening stock to the
 * books. Import takes two calls: a preview that changes nothing, and an apply that takes the
 * preview's JSON back and writes the whole list once.
 */
#include "core/admin/catalogue.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "core/accounting/posting.h"
#include "core/accounting/store.h"
#include "core/export/export.h"
#include "core/pos/bill.h"
#include "core/pos/documents.h"
#include "core/storage/record_store.h"

namespace qv::admin {
namespace json = boost::json;

namespace {

constexpr std::string_view kNotStored =
    "The catalogue could not be saved: storage is full or unavailable.";

const char* listKey(CatalogueKind kind) {
  return kind == CatalogueKind::Products ? pos::keys::kProducts : pos::keys::kServices;
}

std::string plural(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// A missing key, a null and a non-string value all read as empty text, so callers cannot tell them
// apart from an empty field.
std::string textOf(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

// Only a JSON true counts; the text "true" reads as false.
bool flagOf(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_bool() && v->get_bool();
}

// A typed number field, read as the page reads it; 0 when it does not read.
double typedNumber(const json::object& form, std::string_view key) {
  const std::optional<double> value = pos::readDecimal(textOf(form, key));
  return value && std::isfinite(*value) ? *value : 0;
}

// An optional typed number: nothing when the field is empty.
std::optional<double> typedOptional(const json::object& form, std::string_view key) {
  // Blank and unreadable differ: white space gives nothing, while text that is not a number gives
  // 0.
  if (trimText(textOf(form, key)).empty()) return std::nullopt;
  return typedNumber(form, key);
}

// A non-empty text id is the one sign of an edit, and it decides between adding and updating
// throughout this code.
bool isEditing(const json::object& form) { return !textOf(form, "id").empty(); }

// One decimal, with halves rounded away from zero before printing: 33.333 becomes 333.33, then
// 333, then "33.3".
std::string fixed1(double x) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", std::round(x * 10) / 10);
  return text;
}

// Returns the first match as a pointer into `list`, so the array must outlive the pointer and stay
// unchanged while it is used.
const json::object* findById(const json::array& list, std::string_view id) {
  for (const json::value& element : list) {
    const json::object* o = element.if_object();
    if (o != nullptr && textOf(*o, "id") == id) return o;
  }
  return nullptr;
}

CatalogueRow rowOf(const json::object& item) {
  CatalogueRow row{textOf(item, "sku"), textOf(item, "name"),
                   pos::numberOf(item.if_contains("price")).value_or(0), textOf(item, "icon"),
                   textOf(item, "description"), std::nullopt};
  // The code is set whenever the key exists, even when empty. An empty code means "clear it" and a
  // missing one means "leave it", and rowJson keeps that difference.
  if (item.contains("hsn")) row.hsn = textOf(item, "hsn");
  return row;
}

json::object rowJson(const CatalogueRow& row) {
  json::object o{{"name", row.name},
                 {"sku", row.sku},
                 {"price", pos::jsonNumber(row.price)},
                 {"icon", row.icon},
                 {"description", row.description}};
  if (row.hsn) o["hsn"] = *row.hsn;  // a file without the column leaves stored codes alone
  return o;
}

// Anything but an object gives a blank row. Passing a value through here and rowJson also strips
// it down to the row's own fields, which applyCatalogueImport relies on.
CatalogueRow rowFromJson(const json::value& v) {
  const json::object* o = v.if_object();
  return o != nullptr ? rowOf(*o) : CatalogueRow{};
}

json::object refused(std::string_view reason) { return {{"ok", false}, {"reason", reason}}; }
json::object done(std::string_view message) { return {{"ok", true}, {"message", message}}; }

// One list row as the screen shows it.
json::object screenRow(const json::object& item, CatalogueKind kind, std::string_view symbol) {
  const pos::Product product = pos::productFromJson(item);
  json::object row{{"id", product.id},
                   {"name", product.name},
                   {"icon", product.icon.empty() ? std::string(defaultIcon(kind)) : product.icon},
                   {"description", product.description},
                   {"sku", product.sku},
                   {"price", pos::formatAmount(product.price, symbol)},
                   {"item", item}};
  // Services and untracked products end here, so their rows carry no alert, stock or cost.
  if (kind != CatalogueKind::Products || !product.tracksStock()) return row;
  const double quantity = product.current_qty.value_or(0);
  std::string_view alert;
  // Running out is tested first, so a product at 0 says OUT even when a low level is set. With
  // low_stock 5, a quantity of 5 is LOW and 6 has no alert; a low_stock of 0 means no level was
  // set.
  if (quantity <= 0) {
    alert = "OUT";
  } else if (product.low_stock && *product.low_stock != 0 && quantity <= *product.low_stock) {
    alert = "LOW";
  }
  if (!alert.empty()) row["alert"] = alert;
  row["stock"] = pos::formatQuantity(quantity);
  if (product.cost_price.value_or(0) != 0) {
    row["cost"] = pos::formatAmount(*product.cost_price, symbol);
  }
  return row;
}

// The record the editor writes (laid over the stored item when editing).
json::object editorRecord(const json::object& form, CatalogueKind kind,
                          const json::object* stored) {
  // A blank icon falls back to the default; a typed one is kept untrimmed. The result is copied
  // into a string within this expression because the typed text is a temporary that ends with it.
  const std::string icon(trimText(textOf(form, "icon")).empty() ? defaultIcon(kind)
                                                                 : textOf(form, "icon"));
  json::object record{{"name", textOf(form, "name")},
                      {"sku", textOf(form, "sku")},
                      {"price", pos::jsonNumber(typedNumber(form, "price"))},
                      {"icon", icon},
                      {"description", std::string(trimText(textOf(form, "description")))}};
  // A blank rate is left out of the record, while a typed "0" is written as a rate of 0.
  if (const auto rate = typedOptional(form, "tax_rate")) record["tax_rate"] = pos::jsonNumber(*rate);
  // The HSN/SAC code: kept when typed; emptying the field clears a stored code.
  const std::string hsn(trimText(textOf(form, "hsn")));
  if (!hsn.empty() || (stored != nullptr && stored->contains("hsn"))) record["hsn"] = hsn;
  if (kind == CatalogueKind::Services) return record;
  // With tracking off only the flag is written; quantities and costs stay out of the record.
  if (!flagOf(form, "track_stock")) {
    record["track_stock"] = false;
    return record;
  }
  const std::optional<pos::Product> before =
      stored != nullptr ? std::optional(pos::productFromJson(*stored)) : std::nullopt;
  // Only a text value counts as typed. A null or missing qty leaves the current stock of an edited
  // product as it was.
  const std::optional<double> typedQty =
      form.contains("qty") && form.at("qty").is_string() ? std::optional(typedNumber(form, "qty"))
                                                         : std::nullopt;
  // A new product's quantity is its opening quantity; an existing one keeps its opening
  // quantity and the typed value sets its stock directly.
  const double opening = before ? before->opening_qty.value_or(0) : typedQty.value_or(0);
  // A new product typed as 20 gets opening 20 and current 20. Editing it later to 7 keeps opening
  // 20 and sets current 7; with no typed quantity the stored current one stays, or the opening one
  // if none is stored.
  const double current =
      before ? typedQty.value_or(before->current_qty.value_or(opening)) : opening;
  record["track_stock"] = true;
  record["cost_price"] = pos::jsonNumber(typedNumber(form, "cost_price"));
  record["opening_qty"] = pos::jsonNumber(opening);
  record["current_qty"] = pos::jsonNumber(current);
  // A level that is blank, zero or negative is left out, so the record holds low_stock only when
  // it is above 0.
  if (const auto low = typedOptional(form, "low_stock"); low && *low > 0) {
    record["low_stock"] = pos::jsonNumber(*low);
  }
  return record;
}

// The first failed check of the product editor, or nothing.
std::optional<std::string_view> productCheck(const json::object& form) {
  if (trimText(textOf(form, "name")).empty()) return "Product name is required.";
  if (typedNumber(form, "price") < 0) return "Selling price cannot be negative.";
  if (flagOf(form, "track_stock") && typedNumber(form, "cost_price") <= 0) {
    return "Cost price is required when stock tracking is on (used for COGS & margins).";
  }
  return std::nullopt;
}

// Seeds the chart and posts the opening stock; a failure is logged and never undoes the save.
bool postOpeningStock(pos::PosStore& store, const pos::Product& product) {
  // The product is already stored when this runs. An exception that got out would make a finished
  // save look failed, so it ends in the log just like a refused post.
  try {
    accounting::AccountingStore book(store.records());
    (void)book.seedDefaultsIfNeeded();
    const accounting::Result posted = accounting::postOpeningStock(
        book, {product.id, product.name, product.opening_qty.value_or(0),
               product.cost_price.value_or(0), std::nullopt});
    if (posted.ok) return true;
    store.services().log.write(platform::LogLevel::Error,
                               "Opening stock post failed: " + posted.reason);
  } catch (const std::exception& e) {
    store.services().log.write(platform::LogLevel::Error,
                               std::string("Opening stock post failed: ") + e.what());
  }
  // The caller uses false only to leave the journal out of its success message.
  return false;
}

// Writes one list through a batch so a refused write is reported, not shown as saved.
template <class Change>
bool changeList(pos::PosStore& store, Change change) {
  // The batch is opened before the change runs so that the change's writes belong to it, and
  // commit is where a storage refusal shows up. Callers must not report success before this
  // returns true.
  storage::WriteBatch batch(store.records());
  change();
  return batch.commit().ok;
}

}  // namespace

bool catalogueKindFrom(std::string_view text, CatalogueKind& kind) {
  // `kind` is assigned only for the two known words; on false it keeps its earlier value.
  if (text == "products") kind = CatalogueKind::Products;
  else if (text == "services") kind = CatalogueKind::Services;
  else return false;
  return true;
}

json::object catalogueScreen(pos::PosStore& store, CatalogueKind kind) {
  const pos::AppSettings settings = store.getAppSettings();
  const std::string symbol = settings.currency_symbol.empty() ? "₹" : settings.currency_symbol;
  const json::array list = store.listJson(listKey(kind));
  json::array rows;
  for (const json::value& element : list) {
    // Elements that are not objects are skipped, and the counts in the titles come from `rows`, so
    // they agree with what is listed.
    if (const json::object* item = element.if_object()) rows.push_back(screenRow(*item, kind, symbol));
  }
  const bool products = kind == CatalogueKind::Products;
  const std::string noun(catalogueNoun(kind));
  const std::string nouns = noun + "s";
  std::string title = nouns;
  // The arithmetic needs a first letter from a to z, which both nouns have: "products" becomes
  // "Products".
  title[0] = static_cast<char>(title[0] - 'a' + 'A');
  const pos::TaxSettings tax = store.getTaxSettings();
  return {{"symbol", symbol},
          {"globalRate", exporting::numberText(tax.rate)},
          {"gstSplit", pos::gst::splitOn(tax)},
          {"title", title},
          {"subtitle", plural(rows.size(), noun) + (products ? " · inventory + finance tracking"
                                                             : " · posted to Service Income (Direct Incomes)")},
          {"cardTitle", title + " (" + std::to_string(rows.size()) + ")"},
          {"emptyText", "No " + nouns + " yet. Add your first " + noun + " above."},
          {"defaultIcon", defaultIcon(kind)},
          {"rows", std::move(rows)}};
}

json::object catalogueEditorNotes(const json::object& form, std::string_view symbol) {
  json::object notes;
  if (!flagOf(form, "track_stock")) return notes;
  const double cost = typedNumber(form, "cost_price");
  // The two notes exclude each other: a new item can only get the opening value, an existing one
  // only the margin.
  if (!isEditing(form)) {
    const double qty = typedNumber(form, "qty");
    // A quantity of 10 at a cost of 25 gives an opening value of 250.
    if (qty > 0 && cost > 0) {
      notes["openingValue"] = "Opening stock value: " + pos::formatAmount(qty * cost, symbol);
    }
    return notes;
  }
  const double price = typedNumber(form, "price");
  // The margin is a share of the price, not of the cost: price 200 and cost 150 give 50 and 25.0%.
  // The test for a zero price also protects the division.
  if (cost != 0 && price != 0) {
    notes["margin"] = "Margin: " + pos::formatAmount(price - cost, symbol) + " · " +
                      fixed1((price - cost) / price * 100) + "%";
  }
  return notes;
}

json::object saveCatalogueItem(pos::PosStore& store, CatalogueKind kind, const json::object& form) {
  const bool products = kind == CatalogueKind::Products;
  if (products) {
    if (const auto failed = productCheck(form)) return refused(*failed);
  } else if (trimText(textOf(form, "name")).empty()) {
    return refused("");  // an unnamed service is simply not saved
  }
  const std::string id = textOf(form, "id");
  // `stored` points into this copy, so the list has to stay alive until the record is built.
  const json::array list = store.listJson(listKey(kind));
  // Null for a new item, and also for an edited id that is no longer in the list.
  const json::object* stored = isEditing(form) ? findById(list, id) : nullptr;
  const json::object record = editorRecord(form, kind, stored);

  // Filled inside the change and read after the commit, because the opening post needs the id and
  // quantities of the product as the store added it.
  pos::Product added;
  const bool saved = changeList(store, [&] {
    if (isEditing(form)) {
      products ? store.updateProduct(id, record) : store.updateService(id, record);
    } else if (products) {
      added = store.addProduct(record);
    } else {
      (void)store.addService(record);
    }
  });
  // Returning here keeps the books untouched when the product itself was not stored.
  if (!saved) return refused(kNotStored);
  if (!products) return done("Service saved");
  // Only a newly added product posts opening stock, so later edits never post it again. Quantity
  // and cost must both be above 0, as otherwise the stock has no value to post.
  const bool opening = !isEditing(form) && added.tracksStock() &&
                       added.opening_qty.value_or(0) > 0 && added.cost_price.value_or(0) > 0;
  if (opening && postOpeningStock(store, added)) {
    return done("Product saved · Stock-in-Hand journal posted");
  }
  return done("Product saved");
}

json::object deleteCatalogueItem(pos::PosStore& store, CatalogueKind kind, std::string_view id) {
  const json::array list = store.listJson(listKey(kind));
  const json::object* item = findById(list, id);
  // An item that is already gone counts as success with nothing to say, so deleting twice does no
  // harm.
  if (item == nullptr) return done("");
  // The message needs the name, so it is taken from the local copy before the item is deleted.
  const std::string name = textOf(*item, "name");
  const bool products = kind == CatalogueKind::Products;
  if (!changeList(store, [&] { products ? store.deleteProduct(id) : store.deleteService(id); })) {
    return refused(kNotStored);
  }
  return done(products ? "Deleted " + name : "");
}

json::object exportCatalogue(pos::PosStore& store, CatalogueKind kind) {
  std::vector<CatalogueRow> rows;
  for (const json::value& element : store.listJson(listKey(kind))) rows.push_back(rowFromJson(element));
  return {{"fileName", exportFileName(kind, store.services().clock.nowMillis())},
          {"text", catalogueCsv(rows, kind)},
          {"message", "Exported " + std::to_string(rows.size()) + " " +
                          std::string(catalogueNoun(kind)) + "s"}};
}

json::object catalogueTemplate(CatalogueKind kind) {
  return {{"fileName", templateFileName(kind)}, {"text", catalogueTemplateCsv(kind)}};
}

json::object importPreviewJson(const ImportPreview& preview, std::size_t currentCount,
                               CatalogueKind kind) {
  json::array toAdd;
  for (const CatalogueRow& row : preview.toAdd) toAdd.push_back(rowJson(row));
  json::array toUpdate;
  for (const CatalogueUpdate& update : preview.toUpdate) {
    toUpdate.push_back(json::object{{"id", update.id}, {"patch", rowJson(update.patch)}});
  }
  json::array errors;
  for (const std::string& error : preview.errors) errors.push_back(json::string(error));
  // Updates count as incoming rows because replacing writes them too: 3 new rows and 2 matches
  // make 5 in the question.
  const std::size_t incoming = preview.toAdd.size() + preview.toUpdate.size();
  const std::string nouns = std::string(catalogueNoun(kind)) + "s";
  // `errorCount` travels beside the messages because it counts every error, while the list of
  // texts is capped.
  return {{"toAdd", std::move(toAdd)},
          {"toUpdate", std::move(toUpdate)},
          {"errors", std::move(errors)},
          {"errorCount", preview.errorCount},
          {"replaceQuestion", "This will DELETE all " + std::to_string(currentCount) +
                                  " existing " + nouns + " and replace them with " +
                                  std::to_string(incoming) + " from the CSV. Continue?"}};
}

json::object previewCatalogueImport(pos::PosStore& store, CatalogueKind kind,
                                    const json::object& args) {
  const json::array list = store.listJson(listKey(kind));
  // A read failure is answered as a normal preview holding one error and no rows, so the view
  // needs no separate path for it.
  if (const json::value* failure = args.if_contains("readError")) {
    ImportPreview preview;
    const std::string message = failure->is_string() ? std::string(failure->get_string()) : "";
    preview.errors.push_back("Failed to read file: " + (message.empty() ? "unknown error" : message));
    preview.errorCount = 1;
    return importPreviewJson(preview, list.size(), kind);
  }
  const std::optional<double> size = pos::numberOf(args.if_contains("size"));
  // The reported size is optional; when it is missing, parseCatalogueCsv still checks the length
  // of the text itself.
  if (size && *size > static_cast<double>(kMaxImportBytes)) {
    return importPreviewJson(tooLargePreview(static_cast<std::size_t>(*size)), list.size(), kind);
  }
  const json::value* text = args.if_contains("text");
  if (text == nullptr || !text->is_string()) return {{"needsText", true}};

  std::vector<ExistingItem> existing;
  existing.reserve(list.size());
  for (const json::value& element : list) {
    if (const json::object* item = element.if_object()) {
      // Matching needs only the id and the SKU, so nothing else of the stored items is handed to
      // the parser.
      existing.push_back({textOf(*item, "id"), textOf(*item, "sku")});
    }
  }
  // A view into `args` rather than a copy of the file; it only has to last through the parse
  // below.
  const std::string_view csv(text->get_string().data(), text->get_string().size());
  return importPreviewJson(parseCatalogueCsv(csv, existing, kind), list.size(), kind);
}

json::object applyCatalogueImport(pos::PosStore& store, CatalogueKind kind, std::string_view mode,
                                  const json::object& preview) {
  // A missing or mistyped member reads as an empty array, so a partial preview applies just the
  // part it has.
  const auto arrayOf = [&](std::string_view key) {
    const json::value* v = preview.if_contains(key);
    return v != nullptr && v->is_array() ? v->get_array() : json::array();
  };
  const json::array toAdd = arrayOf("toAdd");
  const json::array toUpdate = arrayOf("toUpdate");
  const std::string nouns = std::string(catalogueNoun(kind)) + "s";

  // The whole new list is built here and written once: per-item writes would rewrite (and
  // re-encrypt) the list once per row.
  json::array list;
  if (mode == "replace") {
    for (const json::value& row : toAdd) list.push_back(rowJson(rowFromJson(row)));
    // Rows that matched a stored SKU sit in `toUpdate`. Their patches must become items here too,
    // or the new list would lack every row whose SKU was already known.
    for (const json::value& update : toUpdate) {
      const json::object* o = update.if_object();
      list.push_back(rowJson(rowFromJson(o != nullptr && o->contains("patch") ? o->at("patch")
                                                                             : json::value())));
    }
  } else {
    list = store.listJson(listKey(kind));
    // Merging starts from the list as stored now, not as it was at preview time. An update whose
    // id has since disappeared finds no item and changes nothing.
    for (const json::value& update : toUpdate) {
      const json::object* o = update.if_object();
      if (o == nullptr || !o->contains("patch")) continue;
      for (json::value& element : list) {
        json::object* item = element.if_object();
        if (item != nullptr && textOf(*item, "id") == textOf(*o, "id")) {
          // Only the row's own fields are laid over the item, and its id is not among them, so an
          // updated item keeps its identity.
          pos::layOver(*item, rowJson(rowFromJson(o->at("patch"))));
          break;
        }
      }
    }
    // New rows must go on the end, since the id step below finds them by position.
    for (const json::value& row : toAdd) list.push_back(rowJson(rowFromJson(row)));
  }
  // With 10 stored items and 3 new rows the list holds 13, so ids go to positions 10 to 12. In
  // replace mode every item gets a new id, including those that came from updates.
  const std::size_t firstNew = mode == "replace" ? 0 : list.size() - toAdd.size();
  for (std::size_t i = firstNew; i < list.size(); ++i) list[i].as_object()["id"] = store.newId();

  const bool products = kind == CatalogueKind::Products;
  // Counted now because the list is moved away in the write below.
  const std::size_t count = list.size();
  if (!changeList(store, [&] {
        products ? store.saveProducts(std::move(list)) : store.saveServices(std::move(list));
      })) {
    return refused(kNotStored);
  }
  if (mode == "replace") return done("Replaced — " + std::to_string(count) + " " + nouns + " imported");
  return done("Imported — " + std::to_string(toAdd.size()) + " added, " +
              std::to_string(toUpdate.size()) + " updated");
}

}  // namespace qv::admin
