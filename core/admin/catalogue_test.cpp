/*
 * Tests the operations behind the product and service screens: saving an editor form, the list
 * view, editor notes, export, delete and CSV import. Tests seed a shop through its store, call an
 * operation with JSON arguments and compare the JSON returned or stored, as text. Saving a product
 * may also post an opening stock journal, which is read back through the accounting store over the
 * same records. Import takes two calls: a preview is built from the file, then handed to the apply
 * step.
 */
#include "core/admin/catalogue.h"

#include <gtest/gtest.h>

#include "core/accounting/store.h"
#include "core/platform/calendar.h"
#include "core/platform/json_text.h"
#include "core/platform/test_services.h"
#include "core/storage/record_store.h"

namespace qv::admin {
namespace {

namespace json = boost::json;

// Members are built in the order they are declared: records needs env, and store and book need
// records, so moving one up would use an object that does not exist yet. Because store and book
// share records, a journal posted while saving through store shows up in book.
struct Shop {
  platform::TestServices env;
  storage::RecordStore records{env.services()};
  pos::PosStore store{records};
  accounting::AccountingStore book{records};

  json::array products() { return store.listJson(pos::keys::kProducts); }
  json::array services() { return store.listJson(pos::keys::kServices); }
  // Reads the list again on each call and returns a copy, so a test can erase the random id
  // without changing what is stored. An index past the end throws.
  json::object product(std::size_t i) { return products().at(i).as_object(); }
  json::object save(const json::object& form) {
    return saveCatalogueItem(store, CatalogueKind::Products, form);
  }
};

json::object parse(std::string_view text) { return json::parse(text).as_object(); }
// Comparing text also pins the order of members, which comparing two JSON objects would ignore.
std::string text(const json::value& v) { return platform::toJsonText(v); }

// A new product's editor form with every field as the dialog sends it.
json::object newProductForm(json::object overrides = {}) {
  // Typed fields are strings even where they hold numbers, and a null qty means the quantity was
  // not touched. Having no id makes this a new product. Overrides replace values by name and can
  // add members such as id or hsn.
  json::object form{{"name", "Tea"},       {"sku", ""},         {"price", "10"},
                    {"icon", ""},          {"description", ""}, {"tax_rate", ""},
                    {"track_stock", false}, {"qty", nullptr},   {"cost_price", ""},
                    {"low_stock", ""}};
  pos::layOver(form, overrides);
  return form;
}

TEST(ProductEditor, ChecksStopAtTheFirstFailure) {
  struct Case {
    const char* form;
    const char* reason;
  };
  // The first form breaks two rules, blank name and negative price, and must report just the name.
  // A cost of 0 and the unreadable abc are refused alike.
  const Case cases[] = {
      {R"({"name":"   ","price":"-1"})", "Product name is required."},
      {R"({"price":"-0.01"})", "Selling price cannot be negative."},
      {R"({"track_stock":true,"qty":"10","cost_price":"0"})",
       "Cost price is required when stock tracking is on (used for COGS & margins)."},
      {R"({"track_stock":true,"qty":"10","cost_price":"abc"})",
       "Cost price is required when stock tracking is on (used for COGS & margins)."},
  };
  for (const Case& c : cases) {
    Shop shop;
    EXPECT_EQ(text(shop.save(newProductForm(parse(c.form)))),
              text(json::object{{"ok", false}, {"reason", c.reason}}))
        << c.form;
    EXPECT_TRUE(shop.products().empty());
  }
}

TEST(ProductEditor, ANewTrackedProductPostsItsOpeningStockOnTheLocalDate) {
  Shop shop;
  // 20:00 UTC is already the next day at UTC+05:30.
  shop.env.clock.set(platform::epochMillisOf(2026, 3, 31, 20, 0));
  const json::object result = shop.save(newProductForm(parse(
      R"({"name":" Masala Tea ","sku":"T-1","price":"25.5","icon":"🍵","description":"  hot  ",
          "tax_rate":"5","track_stock":true,"qty":"2.5","cost_price":"40","low_stock":"0"})")));
  EXPECT_EQ(text(result),
            R"({"ok":true,"message":"Product saved · Stock-in-Hand journal posted"})");

  json::object stored = shop.product(0);
  // The id differs on each run: it is copied here for the voucher number, then erased so the rest
  // can be compared exactly.
  const std::string id(stored["id"].as_string());
  stored.erase("id");
  // The name keeps its outer spaces while the description is trimmed. The quantity fills both
  // opening_qty and current_qty, and an alert level of 0 is not stored.
  EXPECT_EQ(text(stored),
            R"({"name":" Masala Tea ","sku":"T-1","price":25.5,"icon":"🍵","description":"hot",)"
            R"("tax_rate":5,"track_stock":true,"cost_price":40,"opening_qty":2.5,"current_qty":2.5})");

  const auto vouchers = shop.book.getVouchers();
  // The local time is 01:30 on 1 April, hence the date. The amount is 2.5 × 40 = 100, and the
  // untrimmed name causes the double spaces in the narration.
  ASSERT_EQ(vouchers.size(), 1u);
  EXPECT_EQ(vouchers[0].number, "OPEN-" + id.substr(0, 8));
  EXPECT_EQ(vouchers[0].date, "2026-04-01");
  EXPECT_EQ(vouchers[0].narration, "Opening stock —  Masala Tea  (2.5 × 40.00)");
  ASSERT_EQ(vouchers[0].entries.size(), 2u);
  EXPECT_EQ(vouchers[0].entries[0].amount, 100);
  EXPECT_FALSE(shop.book.getLedgers().empty()) << "the chart was seeded for the posting";
}

TEST(ProductEditor, NoJournalWithoutTrackingQuantityOrCost) {
  // A quantity of 0 and an untouched one both leave nothing to post. A tracked product without a
  // cost is not listed, because the form check refuses it before saving.
  const char* forms[] = {
      R"({"track_stock":false,"qty":"10","cost_price":"40"})",
      R"({"track_stock":true,"qty":"0","cost_price":"40"})",
      R"({"track_stock":true,"qty":null,"cost_price":"40"})",
  };
  for (const char* form : forms) {
    Shop shop;
    EXPECT_EQ(text(shop.save(newProductForm(parse(form)))),
              R"({"ok":true,"message":"Product saved"})")
        << form;
    EXPECT_TRUE(shop.book.getVouchers().empty()) << form;
  }
  Shop shop;
  shop.save(newProductForm(parse(R"({"track_stock":false,"qty":"10","cost_price":"40"})")));
  json::object stored = shop.product(0);
  stored.erase("id");
  // With tracking off, the typed quantity and cost are not stored at all.
  EXPECT_EQ(text(stored), R"({"name":"Tea","sku":"","price":10,"icon":"📦","description":"",)"
                          R"("track_stock":false})");
}

TEST(ProductEditor, EditingLaysTheRecordOverTheStoredItem) {
  Shop shop;
  // No form here carries supplier, so its survival shows that a save keeps members it was not
  // given.
  shop.store.saveProducts(json::parse(
      R"([{"id":"p1","name":"Tea","sku":"T","price":10,"icon":"☕","description":"",
           "tax_rate":5,"track_stock":true,"cost_price":4,"opening_qty":8,"current_qty":6,
           "low_stock":3,"supplier":"kept"}])").as_array());

  // Emptied override and alert, tracking off: the stored values stay, tracking is off.
  EXPECT_EQ(text(shop.save(newProductForm(parse(
                R"({"id":"p1","name":"Tea","price":"12","icon":"☕"})")))),
            R"({"ok":true,"message":"Product saved"})");
  // Blank fields act in two ways: an empty SKU replaces the stored T, but an empty tax rate, cost
  // and alert leave 5, 4 and 3 in place. Turning tracking off flips the flag and leaves the stock
  // figures 8 and 6 alone.
  EXPECT_EQ(text(shop.product(0)),
            R"({"id":"p1","name":"Tea","sku":"","price":12,"icon":"☕","description":"",)"
            R"("tax_rate":5,"track_stock":false,"cost_price":4,"opening_qty":8,"current_qty":6,)"
            R"("low_stock":3,"supplier":"kept"})");

  // Tracking on again with a typed current quantity: the stock is set, no journal is posted,
  // and the opening quantity stays.
  shop.save(newProductForm(parse(
      R"({"id":"p1","name":"Tea","price":"12","track_stock":true,"qty":"7","cost_price":"4.5",
          "low_stock":"2"})")));
  json::object after = shop.product(0);
  EXPECT_EQ(text(after["opening_qty"]), "8");
  EXPECT_EQ(text(after["current_qty"]), "7");
  EXPECT_EQ(text(after["cost_price"]), "4.5");
  EXPECT_EQ(text(after["low_stock"]), "2");
  EXPECT_TRUE(shop.book.getVouchers().empty());

  // An untouched quantity keeps the stored stock.
  shop.save(newProductForm(parse(R"({"id":"p1","track_stock":true,"cost_price":"4.5"})")));
  EXPECT_EQ(text(shop.product(0)["current_qty"]), "7");
}

TEST(ProductEditor, TrackingANeverTrackedProductStartsFromItsOpeningQuantity) {
  Shop shop;
  shop.store.saveProducts(
      json::parse(R"([{"id":"p1","name":"Tea","sku":"","price":10,"icon":"☕","description":""}])")
          .as_array());
  shop.save(newProductForm(parse(R"({"id":"p1","track_stock":true,"cost_price":"3"})")));
  // The quantity is untouched and the item has no stored figure to fall back on, so both start at
  // 0, which leaves nothing to post.
  EXPECT_EQ(text(shop.product(0)["opening_qty"]), "0");
  EXPECT_EQ(text(shop.product(0)["current_qty"]), "0");
  EXPECT_TRUE(shop.book.getVouchers().empty());
}

TEST(ProductEditor, AFailedOpeningStockPostIsLoggedAndTheProductStays) {
  Shop shop;
  // The number counts writes, so it depends on the order in which a save works: an extra write
  // before the journal would move the failure to another step.
  shop.env.local.failWrite(4);  // product, groups and ledgers are stored; the journal is not
  // The product is stored before the posting begins, so the save still reports success. The
  // message lacks its journal part, and the failure goes to the log.
  EXPECT_EQ(text(shop.save(newProductForm(
                parse(R"({"track_stock":true,"qty":"3","cost_price":"2"})")))),
            R"({"ok":true,"message":"Product saved"})");
  EXPECT_EQ(shop.products().size(), 1u);
  EXPECT_TRUE(shop.env.log.contains("Opening stock post failed:"));
}

TEST(CatalogueEditor, AWriteStorageRefusesIsReportedNotShownAsSaved) {
  Shop shop;
  shop.env.local.fillUp();
  EXPECT_EQ(text(shop.save(newProductForm())),
            R"({"ok":false,"reason":"The catalogue could not be saved: storage is full or unavailable."})");
  EXPECT_TRUE(shop.products().empty());
}

TEST(ServiceEditor, UnnamedIsIgnoredNegativePriceAcceptedNoStockFields) {
  Shop shop;
  // The refusal carries an empty reason, so the caller has no text to show, unlike the product's
  // message.
  EXPECT_EQ(text(saveCatalogueItem(shop.store, CatalogueKind::Services,
                                   newProductForm(parse(R"({"name":" "})")))),
            R"({"ok":false,"reason":""})");
  EXPECT_EQ(text(saveCatalogueItem(
                shop.store, CatalogueKind::Services,
                newProductForm(parse(R"({"name":"Cut","price":"-5","track_stock":true,"qty":"1",
                                         "cost_price":"2","tax_rate":"0"})")))),
            R"({"ok":true,"message":"Service saved"})");
  json::object stored = shop.services().at(0).as_object();
  stored.erase("id");
  // Stock members are dropped even though the form turns tracking on. A typed tax rate of 0 is
  // stored as a rate of its own, distinct from an empty field.
  EXPECT_EQ(text(stored),
            R"({"name":"Cut","sku":"","price":-5,"icon":"🛠️","description":"","tax_rate":0})");
}

TEST(CatalogueScreen, RowsShowBadgesStockCostAndPrice) {
  Shop shop;
  // The items sit on the edges of the alert rule. Low has 5 in stock at an alert level of 5, so
  // the comparison is inclusive, and Fine at 6 shows none. Out is below zero and needs no alert
  // level; its cost of 0 is not shown. Plain holds 0 but is not tracked, so it gets neither alert
  // nor stock.
  shop.store.saveProducts(json::parse(R"([
      {"id":"a","name":"Low","sku":"L","price":12,"icon":"🍪","description":"d",
       "track_stock":true,"cost_price":4,"current_qty":5,"low_stock":5},
      {"id":"b","name":"Out","sku":"","price":1.5,"icon":"","description":"",
       "track_stock":true,"cost_price":0,"current_qty":-2.5},
      {"id":"c","name":"Plain","sku":"","price":3,"icon":"x","description":"",
       "track_stock":false,"current_qty":0},
      {"id":"d","name":"Fine","sku":"","price":3,"icon":"x","description":"",
       "track_stock":true,"cost_price":1,"current_qty":6,"low_stock":5}])")
                              .as_array());
  json::object screen = catalogueScreen(shop.store, CatalogueKind::Products);
  EXPECT_EQ(text(screen["subtitle"]), R"("4 products · inventory + finance tracking")");
  // The x delimiter is needed because the text holds a closing parenthesis followed by a double
  // quote, which would end a plain raw string early.
  EXPECT_EQ(text(screen["cardTitle"]), R"x("Products (4)")x");
  EXPECT_EQ(text(screen["globalRate"]), R"("18")");
  std::string summary;
  for (json::value& row : screen["rows"].as_array()) {
    json::object shown;
    for (const auto& member : row.as_object()) {
      if (member.key() != "item") shown[member.key()] = member.value();
    }
    summary += text(shown) + "\n";
  }
  // Whole quantities are written bare (5), fractions with two decimals (-2.50).
  EXPECT_EQ(summary,
            R"({"id":"a","name":"Low","icon":"🍪","description":"d","sku":"L","price":"₹12.00","alert":"LOW","stock":"5","cost":"₹4.00"})"
            "\n"
            R"({"id":"b","name":"Out","icon":"📦","description":"","sku":"","price":"₹1.50","alert":"OUT","stock":"-2.50"})"
            "\n"
            R"({"id":"c","name":"Plain","icon":"x","description":"","sku":"","price":"₹3.00"})"
            "\n"
            R"({"id":"d","name":"Fine","icon":"x","description":"","sku":"","price":"₹3.00","stock":"6","cost":"₹1.00"})"
            "\n");

  // The symbol is looked up when a screen is built, so the next call already shows the new one.
  shop.store.saveAppSettings(json::object{{"currency_symbol", "$"}});
  shop.store.saveServices(json::parse(R"([{"id":"s","name":"Cut","sku":"","price":5,"icon":"✂","description":""}])").as_array());
  json::object services = catalogueScreen(shop.store, CatalogueKind::Services);
  EXPECT_EQ(text(services["subtitle"]), R"x("1 service · posted to Service Income (Direct Incomes)")x");
  EXPECT_EQ(text(services["emptyText"]), R"("No services yet. Add your first service above.")");
  EXPECT_EQ(text(services["rows"].at(0).at("price")), R"("$5.00")");
}

TEST(CatalogueEditor, NotesShowOpeningValueForNewAndMarginForExisting) {
  // Without an id the note is about opening stock: 2.5 × 40.1 = 100.25.
  EXPECT_EQ(text(catalogueEditorNotes(
                parse(R"({"track_stock":true,"qty":"2.5","cost_price":"40.1"})"), "₹")),
            R"({"openingValue":"Opening stock value: ₹100.25"})");
  EXPECT_EQ(text(catalogueEditorNotes(
                parse(R"({"track_stock":true,"qty":"0","cost_price":"40"})"), "₹")),
            "{}");
  // With an id the note shows the margin as a share of the selling price: (30 - 20) / 30 = 33.3%.
  // Measured against cost it would be 50%.
  EXPECT_EQ(text(catalogueEditorNotes(
                parse(R"({"id":"p","track_stock":true,"price":"30","cost_price":"20"})"), "₹")),
            R"({"margin":"Margin: ₹10.00 · 33.3%"})");
  EXPECT_EQ(text(catalogueEditorNotes(
                parse(R"({"id":"p","track_stock":false,"price":"30","cost_price":"20"})"), "₹")),
            "{}");
}

TEST(CatalogueList, DeleteExportAndTemplate) {
  Shop shop;
  shop.store.saveProducts(json::parse(
      R"([{"id":"a","name":"Tea, hot","sku":"T","price":10,"icon":"","description":"x"},
          {"id":"b","name":"Vada","sku":"","price":12.5,"icon":"🍘","description":""}])")
                              .as_array());
  shop.env.clock.set(platform::epochMillisOf(2025, 1, 5, 14, 30, 0, 250));
  // The byte-order mark sits in an ordinary literal because raw strings do not process \x escapes.
  // The \r\n in the raw parts are literal backslash sequences, as the serialised JSON spells them.
  EXPECT_EQ(text(exportCatalogue(shop.store, CatalogueKind::Products)),
            R"({"fileName":"products-2025-01-05-14-30-00.csv","text":")" "\xEF\xBB\xBF" R"(SKU,Name,Price,Icon,Description\r\n)"
            R"(T,\"Tea, hot\",10.00,📦,x\r\n,Vada,12.50,🍘,","message":"Exported 2 products"})");
  EXPECT_EQ(text(deleteCatalogueItem(shop.store, CatalogueKind::Products, "a")),
            R"({"ok":true,"message":"Deleted Tea, hot"})");
  EXPECT_EQ(shop.products().size(), 1u);
  EXPECT_EQ(text(catalogueTemplate(CatalogueKind::Services)["fileName"]),
            R"("services-template.csv")");
}

TEST(CatalogueImportApply, MergeUpdatesOnlyTheFileFieldsAndAppendsNewItems) {
  Shop shop;
  shop.store.saveProducts(json::parse(
      R"([{"id":"a","name":"Tea","sku":"TEA","price":10,"icon":"☕","description":"",
           "tax_rate":5,"track_stock":true,"cost_price":4,"opening_qty":3,"current_qty":3},
          {"id":"b","name":"Vada","sku":"V","price":12,"icon":"🍘","description":""}])")
                              .as_array());
  // The row tea matches the stored TEA and becomes an update, NEW an addition, and x has no name.
  // The replace question therefore counts 2 rows from the file, one of each, against 2 stored. The
  // size is passed separately and here differs from the text's length.
  const json::object preview = previewCatalogueImport(
      shop.store, CatalogueKind::Products,
      json::object{{"size", 60}, {"text", "SKU,Name,Price\ntea,Green tea,15\nNEW,Idli,8\nx,,1"}});
  EXPECT_EQ(text(preview.at("errors")), R"(["Row 4: missing name"])");
  EXPECT_EQ(text(preview.at("replaceQuestion")),
            R"("This will DELETE all 2 existing products and replace them with 2 from the CSV. Continue?")");

  EXPECT_EQ(text(applyCatalogueImport(shop.store, CatalogueKind::Products, "merge", preview)),
            R"({"ok":true,"message":"Imported — 1 added, 1 updated"})");
  const json::array list = shop.products();
  ASSERT_EQ(list.size(), 3u);
  // The file's spelling tea replaces TEA. Icon and description are written even though the file
  // has no such columns, so the icon becomes the default. Tax and stock members, which a row
  // cannot carry, stay as stored.
  EXPECT_EQ(text(list[0]),
            R"({"id":"a","name":"Green tea","sku":"tea","price":15,"icon":"📦","description":"",)"
            R"("tax_rate":5,"track_stock":true,"cost_price":4,"opening_qty":3,"current_qty":3})");
  // Vada is not in the file; a merge leaves it in place and puts the new item at the end.
  EXPECT_EQ(text(list[1].at("id")), R"("b")");
  EXPECT_EQ(text(list[2].at("name")), R"("Idli")");
  EXPECT_EQ(list[2].at("id").as_string().size(), 36u);
}

TEST(CatalogueImportApply, ReplaceWithOnlyUpdatesDropsEverythingElseAndGivesNewIds) {
  Shop shop;
  shop.store.saveServices(json::parse(
      R"([{"id":"a","name":"Cut","sku":"C","price":10,"icon":"✂","description":"","tax_rate":5},
          {"id":"b","name":"Wash","sku":"W","price":12,"icon":"🚿","description":""}])")
                              .as_array());
  // With no header the text reads as SKU, Name, Price, and C matches a stored service, so the
  // preview holds one update and no additions.
  const json::object preview = previewCatalogueImport(
      shop.store, CatalogueKind::Services, json::object{{"size", 20}, {"text", "C,Cut deluxe,20"}});
  EXPECT_EQ(text(applyCatalogueImport(shop.store, CatalogueKind::Services, "replace", preview)),
            R"({"ok":true,"message":"Replaced — 1 services imported"})");
  const json::array list = shop.services();
  ASSERT_EQ(list.size(), 1u);
  json::object only = list[0].as_object();
  // Replace builds items from the rows alone, even for a row that matched: the id is new and the
  // old tax rate of 5 is gone.
  EXPECT_NE(only["id"].as_string(), "a");
  only.erase("id");
  EXPECT_EQ(text(only), R"({"name":"Cut deluxe","sku":"C","price":20,"icon":"🛠️","description":""})");
}

TEST(CatalogueHsn, EditorExportAndImportKeepTheCode) {
  Shop shop;
  // The code is trimmed before it is stored. The next form has no hsn member at all, unlike the
  // later edit, whose empty one leaves an empty code in the item.
  ASSERT_TRUE(shop.save(newProductForm({{"sku", "TEA"}, {"hsn", " 0902 "}})).at("ok").as_bool());
  ASSERT_TRUE(shop.save(newProductForm({{"name", "Vada"}})).at("ok").as_bool());
  EXPECT_EQ(text(shop.product(0).at("hsn")), R"("0902")");
  EXPECT_FALSE(shop.product(1).contains("hsn"));  // no code, no member

  const std::string csv(exportCatalogue(shop.store, CatalogueKind::Products).at("text").as_string());
  EXPECT_NE(csv.find("Description,HSN/SAC\r\nTEA,Tea,10.00,📦,,0902\r\n,Vada,10.00,📦,"), std::string::npos) << csv;

  // A file without the column merges without touching the stored code; one with it sets it.
  const auto import = [&](const char* file) {
    const json::object preview = previewCatalogueImport(
        shop.store, CatalogueKind::Products, json::object{{"size", 40}, {"text", file}});
    return applyCatalogueImport(shop.store, CatalogueKind::Products, "merge", preview);
  };
  ASSERT_TRUE(import("SKU,Name,Price\nTEA,Tea,11").at("ok").as_bool());
  EXPECT_EQ(text(shop.product(0).at("hsn")), R"("0902")");
  ASSERT_TRUE(import("SKU,Name,Price,HSN/SAC\nTEA,Tea,11,09024020").at("ok").as_bool());
  EXPECT_EQ(text(shop.product(0).at("hsn")), R"("09024020")");

  // Emptying the editor's field clears a stored code.
  json::object edit = newProductForm({{"sku", "TEA"}, {"hsn", ""}});
  // Without the id the form would add another product instead of changing the first.
  edit["id"] = shop.product(0).at("id");
  ASSERT_TRUE(shop.save(edit).at("ok").as_bool());
  EXPECT_EQ(text(shop.product(0).at("hsn")), R"("")");
}

TEST(CatalogueImportPreview, SizeLimitAndReadFailuresNeedNoText) {
  Shop shop;
  const auto preview = [&](json::object args) {
    return text(previewCatalogueImport(shop.store, CatalogueKind::Products, args).at("errors"));
  };
  // The size alone decides here, so a file over the limit can be refused before its contents are
  // read.
  EXPECT_EQ(preview({{"size", 50 * 1024 * 1024}}),
            R"(["File is too large to import (50.0 MB; the limit is 8 MB)."])");
  EXPECT_EQ(preview({{"readError", "NotReadableError"}}),
            R"(["Failed to read file: NotReadableError"])");
  EXPECT_EQ(preview({{"readError", ""}}), R"(["Failed to read file: unknown error"])");
  // A size within the limit but no text is not an error: the answer asks the caller for the
  // contents, so a preview can take two calls.
  EXPECT_EQ(text(previewCatalogueImport(shop.store, CatalogueKind::Products,
                                        json::object{{"size", 10}})),
            R"({"needsText":true})");
}

}  // namespace
}  // namespace qv::admin
