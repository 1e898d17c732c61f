// The Settings area: the administrator sign-in and credential forms, the panel's settings
// saves and input rules, and the messaging channel records. No operation answers a password
// or its hash.
#include <stdexcept>

#include "core/admin/credentials.h"
#include "core/admin/messaging.h"
#include "core/admin/settings_rules.h"
#include "core/wasm/arguments.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {

namespace json = boost::json;

admin::AdminCredentials& credentials() {
  static admin::AdminCredentials auth(recordStore());
  return auth;
}

json::object toJson(const admin::CredentialChange& change) {
  if (!change.ok) return {{"ok", false}, {"reason", change.reason}};
  return {{"ok", true}, {"message", change.message}};
}

admin::MessagingChannel channelArg(const json::value& args) {
  admin::MessagingChannel channel;
  if (!admin::messagingChannelFrom(textArg(args, "channel"), channel)) {
    throw std::invalid_argument("channel must be \"email\", \"sms\" or \"whatsapp\"");
  }
  return channel;
}

}  // namespace

// ---- sign-in ----

// → {authenticated, mustChange}: the signed-in test run when the Settings page opens.
QV_OPERATION(isAdminAuthenticated) {
  const bool authenticated = credentials().isAdminAuthenticated();
  return json::object{{"authenticated", authenticated},
                      {"mustChange", authenticated && credentials().hasDefaultAdminCredentials()}};
}

// {username, password, remember} → {ok, mustChange} | {ok:false, reason}
QV_OPERATION(verifyAdminLogin) {
  if (!credentials().verifyAdminLogin(textArg(args, "username"), textArg(args, "password"),
                                      boolArg(args, "remember"))) {
    return json::object{{"ok", false}, {"reason", "Invalid username or password"}};
  }
  return json::object{{"ok", true}, {"mustChange", credentials().hasDefaultAdminCredentials()}};
}

QV_OPERATION(hasDefaultAdminCredentials) {
  return json::object{{"value", credentials().hasDefaultAdminCredentials()}};
}

QV_OPERATION(adminLogout) {
  credentials().adminLogout();
  return json::object{{"ok", true}};
}

// {username, password, confirmation} → {ok} | {ok:false, reason}
QV_OPERATION(setInitialAdminCredentials) {
  return toJson(credentials().setInitialCredentials(
      textArg(args, "username"), textArg(args, "password"), textArg(args, "confirmation")));
}

// {current, username, password, confirmation} → {ok, message} | {ok:false, reason}
QV_OPERATION(changeAdminCredentials) {
  return toJson(credentials().changeCredentials(textArg(args, "current"), textArg(args, "username"),
                                                textArg(args, "password"),
                                                textArg(args, "confirmation")));
}

// ---- the panel ----

// The panel's data load: the three settings records and the stored user name.
QV_OPERATION(loadSettingsPanel) {
  pos::PosStore store(recordStore());
  return json::object{{"settings", store.getAppSettingsJson()},
                      {"receipt", store.getReceiptConfigJson()},
                      {"numbering", store.getInvoiceConfigJson()},
                      {"tax", store.getTaxSettingsJson()},
                      {"username", credentials().getAdminCredentials().username}};
}

// {section: business|visibility|backup|receipt|numbering|tax, copy} →
// {ok, record, message} | {ok:false, reason}
QV_OPERATION(saveSettingsSection) {
  admin::SettingsSection section;
  if (!admin::settingsSectionFrom(textArg(args, "section"), section)) {
    throw std::invalid_argument("unknown settings section");
  }
  pos::PosStore store(recordStore());
  const admin::SettingsSave saved = admin::saveSettingsSection(store, section, objectArg(args, "copy"));
  if (!saved.ok) return json::object{{"ok", false}, {"reason", saved.reason}};
  return json::object{{"ok", true}, {"record", saved.record}, {"message", saved.message}};
}

// {text} → {warning}: the numbering card's note on a preview that cannot be a tax invoice
// number (empty when it can).
QV_OPERATION(invoiceNumberWarning) {
  return json::object{{"warning", admin::invoiceNumberWarning(textArg(args, "text"))}};
}

// {text} → {minutes}
QV_OPERATION(backupIntervalFromInput) {
  return json::object{{"minutes", admin::backupIntervalFromInput(textArg(args, "text"))}};
}

// {field: logo|signature, size} → {ok} | {ok:false, reason}
QV_OPERATION(checkImageSize) {
  admin::ImageField field;
  if (!admin::imageFieldFrom(textArg(args, "field"), field)) {
    throw std::invalid_argument("field must be \"logo\" or \"signature\"");
  }
  const json::value* size = argsObject(args).if_contains("size");
  const double bytes = size != nullptr && size->is_number() ? size->to_number<double>() : 0;
  if (auto refusal = admin::imageSizeRefusal(field, bytes)) {
    return json::object{{"ok", false}, {"reason", *refusal}};
  }
  return json::object{{"ok", true}};
}

// ---- messaging ----

QV_OPERATION(loadMessagingChannels) {
  auto& records = recordStore();
  return json::object{
      {"email", admin::loadMessagingChannel(records, admin::MessagingChannel::Email)},
      {"sms", admin::loadMessagingChannel(records, admin::MessagingChannel::Sms)},
      {"whatsapp", admin::loadMessagingChannel(records, admin::MessagingChannel::WhatsApp)}};
}

// {channel, record} → {ok, record} | {ok:false, reason}
QV_OPERATION(saveMessagingChannel) {
  const admin::MessagingSave saved =
      admin::saveMessagingChannel(recordStore(), channelArg(args), objectArg(args, "record"));
  if (!saved.ok) return json::object{{"ok", false}, {"reason", saved.reason}};
  return json::object{{"ok", true}, {"record", saved.record}};
}

// {text} → {text}
QV_OPERATION(senderIdFromInput) {
  return json::object{{"text", admin::senderIdFromInput(textArg(args, "text"))}};
}

// {text} → {port}
QV_OPERATION(smtpPortFromInput) {
  return json::object{{"port", admin::smtpPortFromInput(textArg(args, "text"))}};
}

}  // namespace qv::wasm
