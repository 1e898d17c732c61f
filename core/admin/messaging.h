// The three messaging channel records (e-mail, SMS, WhatsApp). Nothing sends messages: the
// records only keep a provider and its credentials ready, and every one of them is loaded and
// stored with `enabled` false. The secrets in them (passwords, API keys) are stored encrypted
// like every record, in the strict profile: a value that does not decrypt reads as absent and
// stays, and a write storage refuses is reported rather than retried.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>

#include "core/storage/record_store.h"

namespace qv::admin {

enum class MessagingChannel { Email, Sms, WhatsApp };
bool messagingChannelFrom(std::string_view text, MessagingChannel& channel);
const char* messagingKey(MessagingChannel channel);  // qv_msg_email, qv_msg_sms, qv_msg_whatsapp

inline constexpr double kDefaultSmtpPort = 587;
inline constexpr size_t kSenderIdLength = 6;

boost::json::object messagingDefaults(MessagingChannel channel);

// The stored record over its defaults, `enabled` false; the defaults when nothing readable is
// stored.
boost::json::object loadMessagingChannel(storage::RecordStore& records, MessagingChannel channel);

struct MessagingSave {
  bool ok = false;
  boost::json::object record;  // the stored record (the new working copy), when ok
  std::string reason;
};

// The loaded record with the working copy laid over it and `enabled` false. Members of another
// provider stay: changing the provider hides them, it does not clear them.
MessagingSave saveMessagingChannel(storage::RecordStore& records, MessagingChannel channel,
                                   const boost::json::object& working);

// The sender ID field: upper case, at most 6 characters.
std::string senderIdFromInput(std::string_view typed);
// The SMTP port field: the integer prefix of the text, 587 when there is none or it is 0.
double smtpPortFromInput(std::string_view typed);

}  // namespace qv::admin
