// Loaded by WebKit into the web process: gives the program's pages `window.quovaneHostStorage`, a
// synchronous key-value storage (getItem, setItem, removeItem, keys) over the durable SQLite
// engine, with the same behaviour the record store expects of local storage. setItem returns
// only after the change is committed to disk; past the quota or on a full disk it throws an
// error named "QuotaExceededError", as local storage does when it is full.
#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <string>
#include <vector>

#include "durable_store.h"
#include "jsc_text.h"

namespace {

using qv::host::DurableStore;
using qv::host::jscText;

constexpr const char* kMovedMarker = "local-storage-moved";
constexpr const char* kOwnScheme = "quovane:";

std::unique_ptr<DurableStore> store;

// Records an earlier version kept in the web view's local storage move into the engine once,
// before the first read through it. Left for the next access if local storage cannot be read.
void moveLocalStorageOnce(JSCContext* context) {
  static bool done = false;
  if (done || !store->isOpen()) return;
  if (store->hasMarker(kMovedMarker)) {
    done = true;
    return;
  }
  JSCValue* pairs = jsc_context_evaluate(context, R"JS((() => {
      try {
        const out = [];
        for (let i = 0; i < localStorage.length; i++) {
          const key = localStorage.key(i);
          out.push(key, localStorage.getItem(key));
        }
        return out;
      } catch (e) { return null; }
    })())JS", -1);
  if (jsc_value_is_array(pairs)) {
    JSCValue* lengthValue = jsc_value_object_get_property(pairs, "length");
    const int length = jsc_value_to_int32(lengthValue);
    g_object_unref(lengthValue);
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i + 1 < length; i += 2) {
      JSCValue* key = jsc_value_object_get_property_at_index(pairs, i);
      JSCValue* value = jsc_value_object_get_property_at_index(pairs, i + 1);
      entries.emplace_back(jscText(key), jscText(value));
      g_object_unref(key);
      g_object_unref(value);
    }
    done = store->importOnce(kMovedMarker, entries);
  }
  g_object_unref(pairs);
}

JSCContext* currentContext() {
  JSCContext* context = jsc_context_get_current();
  moveLocalStorageOnce(context);
  return context;
}

JSCValue* getItem(JSCValue* key, gpointer) {
  JSCContext* context = currentContext();
  auto value = store->get(jscText(key));
  if (!value) return jsc_value_new_null(context);
  GBytes* bytes = g_bytes_new(value->data(), value->size());
  JSCValue* result = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return result;
}

void throwIfFailed(JSCContext* context, const DurableStore::SetResult& result) {
  if (result.status == DurableStore::SetStatus::QuotaExceeded)
    jsc_context_throw_with_name(context, "QuotaExceededError", result.message.c_str());
  else if (!result.ok())
    jsc_context_throw(context, result.message.c_str());
}

void setItem(JSCValue* key, JSCValue* value, gpointer) {
  JSCContext* context = currentContext();
  throwIfFailed(context, store->set(jscText(key), jscText(value)));
}

void removeItem(JSCValue* key, gpointer) {
  JSCContext* context = currentContext();
  throwIfFailed(context, store->remove(jscText(key)));
}

JSCValue* keys(gpointer) {
  JSCContext* context = currentContext();
  std::vector<std::string> list = store->keys();
  std::vector<const char*> strv;
  for (const auto& key : list) strv.push_back(key.c_str());
  strv.push_back(nullptr);
  return jsc_value_new_array_from_strv(context, strv.data());
}

void defineFunction(JSCContext* context, JSCValue* object, const char* name, GCallback callback,
                    GType returns, guint parameters) {
  JSCValue* function =
      parameters == 2
          ? jsc_value_new_function(context, name, callback, nullptr, nullptr, returns, 2,
                                   JSC_TYPE_VALUE, JSC_TYPE_VALUE)
      : parameters == 1
          ? jsc_value_new_function(context, name, callback, nullptr, nullptr, returns, 1, JSC_TYPE_VALUE)
          : jsc_value_new_function(context, name, callback, nullptr, nullptr, returns, 0);
  jsc_value_object_define_property_data(object, name, JSC_VALUE_PROPERTY_ENUMERABLE, function);
  g_object_unref(function);
}

void exposeStore(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  const char* uri = webkit_frame_get_uri(frame);
  // Without the database the page keeps local storage rather than lose its writes.
  if (!store->isOpen() || !webkit_frame_is_main_frame(frame) || !uri ||
      !g_str_has_prefix(uri, kOwnScheme))
    return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
  defineFunction(context, object, "getItem", G_CALLBACK(getItem), JSC_TYPE_VALUE, 1);
  defineFunction(context, object, "setItem", G_CALLBACK(setItem), G_TYPE_NONE, 2);
  defineFunction(context, object, "removeItem", G_CALLBACK(removeItem), G_TYPE_NONE, 1);
  defineFunction(context, object, "keys", G_CALLBACK(keys), JSC_TYPE_VALUE, 0);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, "quovaneHostStorage", JSC_VALUE_PROPERTY_ENUMERABLE, object);
  g_object_unref(global);
  g_object_unref(object);
  g_object_unref(context);
}

}  // namespace

// The host passes "(st)": the database file and the quota in bytes.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension*, const GVariant* userData) {
  const gchar* path = nullptr;
  guint64 quota = qv::host::kDefaultStoreQuota;
  g_variant_get(const_cast<GVariant*>(userData), "(&st)", &path, &quota);
  gchar* folder = g_path_get_dirname(path);
  g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  store = std::make_unique<DurableStore>(path, quota);
  if (!store->isOpen()) g_warning("[storage] durable storage unavailable: %s", store->error().c_str());
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(exposeStore), nullptr);
}
