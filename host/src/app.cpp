#include "app.h"

#include <build_config.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "assets.h"
#include "command_queue.h"
#include "commands.h"
#include "content_policy.h"
#include "data_dir.h"
#include "durable_store.h"
#include "jsc_text.h"
#include "print_pdf.h"
#ifdef QV_TEST_HOOKS
#include "test_hooks.h"
#endif

namespace qv::host {
namespace {

constexpr const char* kScheme = "quovane";
constexpr const char* kEntryUri = "quovane://app/";
constexpr const char* kChannelName = "quovaneHost";
constexpr const char* kPrintChannelName = "quovanePrint";
constexpr int kWidth = 1400, kHeight = 860, kMinWidth = 1024, kMinHeight = 680;

// Gives the page `window.quovaneHost.invoke(name, args)`: a promise of the command's result
// that rejects with the command's error text; and `printPdf(base64)`, which prints a PDF
// through the system's print dialog (a promise of "printed" or "cancelled"). Injected as a
// user script, so the page policy needs no extra source for it.
constexpr const char* kChannelScript = R"JS((() => {
  const channel = window.webkit.messageHandlers.quovaneHost;
  const printer = window.webkit.messageHandlers.quovanePrint;
  const plainError = (error) => {
    throw typeof error === 'string' ? error : (error && error.message) || String(error);
  };
  const invoke = (name, args = {}) => channel.postMessage({ name, args }).catch(plainError);
  const printPdf = (base64) => printer.postMessage(String(base64)).catch(plainError);
  Object.defineProperty(window, 'quovaneHost', { value: Object.freeze({ invoke, printPdf }) });
})();)JS";

constexpr const char* kNotFoundPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Not found</title>"
    "</head><body><h1>Not found</h1><p>No such page in this program.</p></body></html>";

#ifdef QV_TEST_HOOKS
std::unique_ptr<Platform> hostPlatform() { return test_hooks::withProgramPathOverride(makeSystemPlatform()); }
std::string testScript() { return test_hooks::pageScript(); }
#else
std::unique_ptr<Platform> hostPlatform() { return makeSystemPlatform(); }
std::string testScript() { return {}; }  // the program users run takes no test switches
#endif

struct App {
  std::unique_ptr<Platform> platform = hostPlatform();
  HostCommands commands{*platform};
  // The migration finishes on the worker before it takes up the first command.
  CommandQueue queue{[this] { migrateOlderFiles(*platform); }};
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  guint closeDeadline = 0;  // the grace timer of a close in progress, 0 when none
};

// ---- embedded UI under the program's own scheme ----

void respond(WebKitURISchemeRequest* request, std::string body, const char* contentType,
             const std::string& policy, int status) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer s) { delete static_cast<std::string*>(s); },
                                             owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, contentType);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", contentType);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serveEmbeddedFile(WebKitURISchemeRequest* request, gpointer) {
  gchar* path = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
  auto file = lookupAsset(path ? path : "/");
  g_free(path);
  if (file)
    respond(request, std::move(file->content), file->contentType.c_str(), file->policy, 200);
  else
    respond(request, kNotFoundPage, "text/html; charset=utf-8", std::string(kBasePolicy), 404);
}

// ---- command channel ----

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  CommandReply result;
};

gboolean deliverReply(gpointer data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  const CommandReply& result = pending->result;
  if (result.failed()) {
    webkit_script_message_reply_return_error_message(pending->reply, result.text.c_str());
  } else {
    JSCValue* value = nullptr;
    if (result.kind == CommandReply::Kind::Text) {
      GBytes* bytes = g_bytes_new(result.text.data(), result.text.size());
      value = jsc_value_new_string_from_bytes(pending->context, bytes);
      g_bytes_unref(bytes);
    } else if (result.kind == CommandReply::Kind::Null) {
      value = jsc_value_new_null(pending->context);
    } else {
      value = jsc_value_new_undefined(pending->context);
    }
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
  }
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  return G_SOURCE_REMOVE;
}

// Checks a request against the command table: its arguments, or the channel's refusal.
Expected<CommandArgs> readRequest(JSCValue* message, std::string& name) {
  if (!jsc_value_is_object(message)) return Error{std::string(kMalformedRequest)};
  JSCValue* nameValue = jsc_value_object_get_property(message, "name");
  bool nameIsText = jsc_value_is_string(nameValue);
  if (nameIsText) name = jscText(nameValue);
  g_object_unref(nameValue);
  if (!nameIsText) return Error{std::string(kMalformedRequest)};
  const CommandSpec* spec = findCommand(name);
  if (!spec) return Error{unknownCommandError(name)};

  JSCValue* args = jsc_value_object_get_property(message, "args");
  bool argsUsable = jsc_value_is_object(args) || jsc_value_is_undefined(args);
  CommandArgs result;
  std::string refusal = argsUsable ? "" : std::string(kMalformedRequest);
  for (auto argument : spec->arguments) {
    if (!refusal.empty()) break;
    JSCValue* value = jsc_value_is_object(args)
                          ? jsc_value_object_get_property(args, std::string(argument).c_str())
                          : nullptr;
    if (value && jsc_value_is_string(value)) result.emplace(argument, jscText(value));
    else refusal = argumentError(name, argument);
    if (value) g_object_unref(value);
  }
  g_object_unref(args);
  if (!refusal.empty()) return Error{refusal};
  return result;
}

gboolean onCommand(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   App* app) {
  std::string name;
  auto args = readRequest(message, name);
  if (!args.ok()) {
    webkit_script_message_reply_return_error_message(reply, args.error().c_str());
    return TRUE;
  }
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), {}};
  app->queue.post([app, pending, name, args = args.value()] {
    pending->result = app->commands.dispatch(name, args);
    g_main_context_invoke(nullptr, deliverReply, pending);
  });
  return TRUE;
}

// ---- printing ----

struct PendingPrint {
  App* app;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string pdf;
};

// Runs after the message handler has returned: the print dialog runs a loop of its own.
gboolean runPrint(gpointer data) {
  std::unique_ptr<PendingPrint> pending(static_cast<PendingPrint*>(data));
  const PrintOutcome outcome = printPdfBytes(GTK_WINDOW(pending->app->window), pending->pdf);
  if (outcome.ok) {
    JSCValue* value = jsc_value_new_string(pending->context, outcome.text.c_str());
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(pending->reply, outcome.text.c_str());
  }
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  return G_SOURCE_REMOVE;
}

// The page hands over the PDF as Base64 text.
gboolean onPrint(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 App* app) {
  if (!jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "Expected the PDF as Base64 text");
    return TRUE;
  }
  const std::string base64 = jscText(message);
  gsize length = 0;
  guchar* bytes = g_base64_decode(base64.c_str(), &length);
  auto* pending = new PendingPrint{app, webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))),
                                   std::string(reinterpret_cast<const char*>(bytes), length)};
  g_free(bytes);
  g_idle_add(runPrint, pending);
  return TRUE;
}

// ---- downloads, closing ----

gboolean chooseDownloadDestination(WebKitDownload* download, gchar* suggestedName, App* app) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Save File", GTK_WINDOW(app->window), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, suggestedName);
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    gchar* uri = gtk_file_chooser_get_uri(chooser);
    webkit_download_set_allow_overwrite(download, TRUE);  // the dialog asked already
    webkit_download_set_destination(download, uri);
    g_free(uri);
  } else {
    webkit_download_cancel(download);
  }
  g_object_unref(dialog);
  return TRUE;
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, App* app) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(chooseDownloadDestination), app);
}

// Closing the window: the page gets to store its close snapshot first. The web view's own
// close (before-unload handlers) does not serve for it: it gives the page 50 ms and then goes
// anyway, and a snapshot of a large store takes longer. So the host calls the page's close hook
// and waits for its answer, then closes the web view as usual; all of it within kCloseGraceMs.
// Every write the page made is on disk when the hook returns, and a page that hangs loses
// nothing by being left behind.
constexpr guint kCloseGraceMs = 5000;
constexpr const char* kCloseHookScript =
    "typeof window.quovaneBeforeClose === 'function' ? (window.quovaneBeforeClose(), true) : false";

void closeWindow(App* app) {
  if (app->closeDeadline != 0) g_source_remove(app->closeDeadline);
  app->closeDeadline = 0;
  if (app->window) gtk_widget_destroy(app->window);
  app->window = nullptr;
}

gboolean onCloseDeadline(gpointer data) {
  auto* app = static_cast<App*>(data);
  app->closeDeadline = 0;
  std::fprintf(stderr, "%s: the page did not finish closing within %u ms; closing anyway\n",
               std::string(build_config::product_name).c_str(), kCloseGraceMs);
  closeWindow(app);
  return G_SOURCE_REMOVE;
}

void onCloseHookDone(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error) {
    std::fprintf(stderr, "%s: the page's close hook failed: %s\n",
                 std::string(build_config::product_name).c_str(), error->message);
    g_error_free(error);
  }
  // Then the ordinary close, so the page's before-unload handlers run as on any close; the
  // "close" signal ends it (the deadline still stands).
  webkit_web_view_try_close(WEBKIT_WEB_VIEW(view));
}

void beginClose(App* app) {
  if (app->closeDeadline != 0 || !app->window) return;  // a close is already under way
  app->closeDeadline = g_timeout_add(kCloseGraceMs, onCloseDeadline, app);
  webkit_web_view_evaluate_javascript(app->view, kCloseHookScript, -1, nullptr, nullptr, nullptr,
                                      onCloseHookDone, app);
}

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, App* app) {
  beginClose(app);
  return TRUE;
}

gboolean onTerminateSignal(gpointer data) {
  beginClose(static_cast<App*>(data));
  return G_SOURCE_CONTINUE;
}

// The web view's close went through (or the page closed itself).
void onViewClose(WebKitWebView*, App* app) { closeWindow(app); }

// ---- building the window ----

// The web process extension beside the program gives the pages the durable storage engine,
// kept with the rest of the web view's data, and writes the data file from it.
void startStorageEngine(WebKitWebContext* context, const gchar* webviewDataDir, const Platform& platform) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  const std::string extensions = (self.parent_path() / "web-extensions").string();
  gchar* database = g_build_filename(webviewDataDir, "quovane-store.sqlite", nullptr);
  guint64 quota = kDefaultStoreQuota;
  if (const char* configured = std::getenv("QV_STORE_QUOTA_BYTES"); configured && *configured)
    quota = g_ascii_strtoull(configured, nullptr, 10);
  auto dataDirectory = resolveDataDirectory(platform);
  const std::string dataFile =
      dataDirectory.ok() ? (dataDirectory.value() / std::string(kDataFileName)).string() : "";
  webkit_web_context_set_web_extensions_directory(context, extensions.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(sts)", database, quota, dataFile.c_str()));
  g_free(database);
}

WebKitWebContext* createWebContext(App* app) {
  // The page's own storage (local storage, IndexedDB) lives in a per-user folder of its own,
  // apart from the data directory, and persists across starts.
  std::string appId(build_config::app_identifier);
  gchar* dataDir = g_build_filename(g_get_user_data_dir(), appId.c_str(), "webview", nullptr);
  gchar* cacheDir = g_build_filename(g_get_user_cache_dir(), appId.c_str(), nullptr);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", dataDir, "base-cache-directory", cacheDir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  startStorageEngine(context, dataDir, *app->platform);
  g_free(dataDir);
  g_free(cacheDir);

  webkit_web_context_register_uri_scheme(context, kScheme, serveEmbeddedFile, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), app);
  return context;
}

WebKitUserContentManager* createContentManager(App* app, const std::string& extraScript) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kChannelName).c_str(),
                   G_CALLBACK(onCommand), app);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannelName,
                                                                         nullptr);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kPrintChannelName).c_str(),
                   G_CALLBACK(onPrint), app);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kPrintChannelName,
                                                                         nullptr);
  auto addScript = [content](const char* source, WebKitUserScriptInjectionTime when) {
    WebKitUserScript* script = webkit_user_script_new(
        source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  addScript(kChannelScript, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  if (!extraScript.empty()) addScript(extraScript.c_str(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
  return content;
}

void buildWindow(App* app) {
  const std::string extraScript = testScript();
  WebKitWebContext* context = createWebContext(app);
  WebKitUserContentManager* content = createContentManager(app, extraScript);
  // The pages are plain two-dimensional forms and lists, which the CPU paints as fast as the GPU
  // would; without the GPU's compositing (and GDK's GL, runApp) the program does not load and
  // set up the graphics driver at every start (0.2-0.4 s), and no driver fault can blank the
  // window.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-write-console-messages-to-stdout", !extraScript.empty(),
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  app->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                           "user-content-manager", content, "settings", settings,
                                           nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  app->window = GTK_WIDGET(window);
  gtk_widget_set_name(app->window, "main");
  gtk_window_set_role(window, "main");
  gtk_window_set_title(window, std::string(build_config::product_name).c_str());
  gtk_window_set_default_size(window, kWidth, kHeight);
  GdkGeometry limits{};
  limits.min_width = kMinWidth;
  limits.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_decorated(window, TRUE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(app->view));

  g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), app);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(app->view, "close", G_CALLBACK(onViewClose), app);
  g_unix_signal_add(SIGTERM, onTerminateSignal, app);
  g_unix_signal_add(SIGINT, onTerminateSignal, app);

  webkit_web_view_load_uri(app->view, kEntryUri);
  gtk_widget_show_all(app->window);
  gtk_window_present(window);
}

}  // namespace

int runApp(int argc, char** argv) {
  GError* error = nullptr;
  // The window draws the pages without the GPU (see buildWindow), so GDK need not set up GL for
  // its visuals either: that loaded the driver at every start. A choice made in the environment
  // stands.
  g_setenv("GDK_GL", "disable", FALSE);
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &error)) {
    std::fprintf(stderr, "%s: %s\n", std::string(build_config::product_name).c_str(),
                 error ? error->message : "cannot open the display");
    if (error) g_error_free(error);
    return 1;
  }
  g_set_prgname(std::string(build_config::app_identifier).c_str());
  g_set_application_name(std::string(build_config::product_name).c_str());
  {
    App app;
    buildWindow(&app);
    gtk_main();
  }  // the command queue finishes any command still in hand
  return 0;
}

}  // namespace qv::host
