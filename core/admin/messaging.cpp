/*
 * Turns a channel name into an enum value, a storage key and a set of default members, and reads
 * and writes the channel's record through the RecordStore. Loading lays the stored members over
 * the defaults; saving starts from a fresh load and lays the working copy over that, so both share
 * the same layering. The two input functions at the end normalise what is typed into the sender ID
 * and port fields and touch no storage.
 */
#include "core/admin/messaging.h"

#include "core/admin/settings_rules.h"

namespace qv::admin {
namespace json = boost::json;

// The match is case-sensitive; an unknown name answers false and leaves channel as it was.
bool messagingChannelFrom(std::string_view text, MessagingChannel& channel) {
  if (text == "email") channel = MessagingChannel::Email;
  else if (text == "sms") channel = MessagingChannel::Sms;
  else if (text == "whatsapp") channel = MessagingChannel::WhatsApp;
  else return false;
  return true;
}

const char* messagingKey(MessagingChannel channel) {
  switch (channel) {
    case MessagingChannel::Email: return "qv_msg_email";
    case MessagingChannel::Sms: return "qv_msg_sms";
    case MessagingChannel::WhatsApp: return "qv_msg_whatsapp";
  }
  return "";
}

json::object messagingDefaults(MessagingChannel channel) {
  switch (channel) {
    case MessagingChannel::Email:
      return {{"enabled", false},   {"provider", ""},    {"host", ""},
              {"port", kDefaultSmtpPort}, {"secure", true}, {"username", ""},
              {"password", ""},     {"fromAddress", ""}, {"fromName", ""}};
    case MessagingChannel::Sms:
      return {{"enabled", false}, {"provider", ""}, {"apiKey", ""}, {"senderId", ""},
              {"dltPrincipalEntityId", ""}, {"templates", json::array()}};
    case MessagingChannel::WhatsApp:
      return {{"enabled", false},        {"provider", ""},         {"apiKey", ""},
              {"phoneNumberId", ""},     {"businessAccountId", ""}, {"fromNumber", ""},
              {"templates", json::array()}};
  }
  return {};
}

json::object loadMessagingChannel(storage::RecordStore& records, MessagingChannel channel) {
  json::object record = messagingDefaults(channel);
  const auto stored = records.readJson(messagingKey(channel));
  if (stored && stored->is_object()) {
    for (const auto& [name, value] : stored->get_object()) record[name] = value;
  }
  // Set after the overlay, because a stored `enabled` of true would otherwise replace the default.
  record["enabled"] = false;
  return record;
}

MessagingSave saveMessagingChannel(storage::RecordStore& records, MessagingChannel channel,
                                   const json::object& working) {
  // Reloading keeps stored members that the working copy lacks, so leaving a member out does not
  // delete it.
  json::object record = loadMessagingChannel(records, channel);
  for (const auto& [name, value] : working) record[name] = value;
  record["enabled"] = false;
  try {
    if (!records.writeJson(messagingKey(channel), record)) {
      return {false, {}, "Not saved: storage is full or unavailable."};
    }
  } catch (const storage::StorageWriteError&) {
    // The storage's own text is logged by nobody here: it may quote the value.
    return {false, {}, "Not saved: storage is full or unavailable."};
  }
  return {true, std::move(record), {}};
}

std::string senderIdFromInput(std::string_view typed) {
  std::string out;
  size_t characters = 0;
  // Characters are counted by their UTF-8 lead byte, so "₹" is three bytes but one of the six.
  // Only a to z are raised; multi-byte characters pass unchanged.
  for (size_t i = 0; i < typed.size() && characters < kSenderIdLength;) {
    const auto lead = static_cast<unsigned char>(typed[i]);
    const size_t width = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    if (width == 1) {
      out += static_cast<char>(lead >= 'a' && lead <= 'z' ? lead - 'a' + 'A' : lead);
    } else {
      out.append(typed.substr(i, width));
    }
    i += width;
    ++characters;
  }
  return out;
}

double smtpPortFromInput(std::string_view typed) {
  const std::optional<double> port = integerPrefix(typed);
  return port && *port != 0 ? *port : kDefaultSmtpPort;
}

}  // namespace qv::admin
