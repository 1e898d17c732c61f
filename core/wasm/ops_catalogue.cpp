// The Products and Services screens of the Accounts area. Every operation takes
// {kind: "products" | "services", ...} and answers the screen's JSON (see core/admin/catalogue.h).
#include "core/admin/catalogue.h"
#include "core/wasm/arguments.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {

namespace json = boost::json;

admin::CatalogueKind kindArg(const json::value& args) {
  admin::CatalogueKind kind;
  if (!admin::catalogueKindFrom(textArg(args, "kind"), kind)) {
    throw std::invalid_argument("kind must be \"products\" or \"services\"");
  }
  return kind;
}

}  // namespace

// {kind} → the list screen.
QV_OPERATION(catalogueScreen) {
  pos::PosStore store(recordStore());
  return admin::catalogueScreen(store, kindArg(args));
}

// {form, symbol} → {openingValue?, margin?}
QV_OPERATION(catalogueEditorNotes) {
  return admin::catalogueEditorNotes(objectArg(args, "form"), textArg(args, "symbol"));
}

// {kind, form} → {ok, message} | {ok:false, reason}
QV_OPERATION(saveCatalogueItem) {
  pos::PosStore store(recordStore());
  return admin::saveCatalogueItem(store, kindArg(args), objectArg(args, "form"));
}

// {kind, id} → {ok, message}
QV_OPERATION(deleteCatalogueItem) {
  pos::PosStore store(recordStore());
  return admin::deleteCatalogueItem(store, kindArg(args), textArg(args, "id"));
}

// {kind} → {fileName, text, message}
QV_OPERATION(exportCatalogue) {
  pos::PosStore store(recordStore());
  return admin::exportCatalogue(store, kindArg(args));
}

// {kind} → {fileName, text}
QV_OPERATION(catalogueTemplate) { return admin::catalogueTemplate(kindArg(args)); }

// {kind, size, text? | readError?} → preview | {needsText:true}
QV_OPERATION(previewCatalogueImport) {
  pos::PosStore store(recordStore());
  return admin::previewCatalogueImport(store, kindArg(args), argsObject(args));
}

// {kind, mode: "merge" | "replace", preview} → {ok, message} | {ok:false, reason}
QV_OPERATION(applyCatalogueImport) {
  pos::PosStore store(recordStore());
  return admin::applyCatalogueImport(store, kindArg(args), textArg(args, "mode"),
                                     objectArg(args, "preview"));
}

}  // namespace qv::wasm
