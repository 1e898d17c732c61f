/*
 * Checks the messaging records through a RecordStore over the test platform services, and the two
 * input functions on plain strings. The record tests put data in through the store, through
 * saveMessagingChannel or straight into local storage, then look at what loads and what is stored.
 * GoogleTest builds a new fixture object per test, so no record carries over from one to the next.
 */
#include "core/admin/messaging.h"

#include <gtest/gtest.h>

#include "core/platform/test_services.h"

namespace qv::admin {
namespace {

namespace json = boost::json;

struct MessagingTest : ::testing::Test {
  // Declared before records, which is built from env.services(): members are initialised in
  // declaration order.
  platform::TestServices env;
  storage::RecordStore records{env.services()};
  // Reads through readRecord and not loadMessagingChannel, which would force `enabled` to false
  // and hide what was really written.
  json::object stored(MessagingChannel channel) {
    return json::parse(*records.readRecord(messagingKey(channel))).as_object();
  }
};

TEST_F(MessagingTest, NothingStoredLoadsTheDefaults) {
  EXPECT_EQ(loadMessagingChannel(records, MessagingChannel::Email), messagingDefaults(MessagingChannel::Email));
  EXPECT_EQ(loadMessagingChannel(records, MessagingChannel::Email).at("port").to_number<double>(), 587);
  EXPECT_EQ(loadMessagingChannel(records, MessagingChannel::Sms).at("templates"), json::array());
}

TEST_F(MessagingTest, EnabledIsFalseWhenLoadedAndWhenSaved) {
  ASSERT_TRUE(records.writeRecord("qv_msg_sms", R"({"enabled":true,"provider":"msg91","apiKey":"k1"})"));
  const json::object loaded = loadMessagingChannel(records, MessagingChannel::Sms);
  EXPECT_EQ(loaded.at("enabled"), false);
  EXPECT_EQ(loaded.at("apiKey"), "k1");
  EXPECT_EQ(loaded.at("senderId"), "");  // defaults fill what the record lacks

  json::object working = loaded;
  // Loading has already made this false, so setting it to true tests the save on its own.
  working["enabled"] = true;
  const MessagingSave saved = saveMessagingChannel(records, MessagingChannel::Sms, working);
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.record.at("enabled"), false);
  EXPECT_EQ(stored(MessagingChannel::Sms).at("enabled"), false);
}

TEST_F(MessagingTest, ChangingTheProviderKeepsTheFieldsTypedForTheOther) {
  json::object working = loadMessagingChannel(records, MessagingChannel::Email);
  working["provider"] = "smtp";
  working["host"] = "smtp.example.net";
  // Only provider is overwritten; host stays in the working copy and has to reach the stored
  // record.
  working["provider"] = "sendgrid";
  working["apiKey"] = "SG.key";
  ASSERT_TRUE(saveMessagingChannel(records, MessagingChannel::Email, working).ok);
  const json::object record = stored(MessagingChannel::Email);
  EXPECT_EQ(record.at("provider"), "sendgrid");
  EXPECT_EQ(record.at("host"), "smtp.example.net");
  EXPECT_EQ(record.at("apiKey"), "SG.key");
  // The stored value is encrypted: the secret is not in the stored text.
  EXPECT_EQ(env.local.getItem("qv_msg_email")->find("SG.key"), std::string::npos);
}

TEST_F(MessagingTest, ValuesThatDoNotDecryptLoadAsDefaultsAndStay) {
  // Written past the RecordStore as plain text, so the store cannot decrypt it; loading must give
  // the default and leave the text alone.
  ASSERT_TRUE(env.local.setItem("qv_msg_whatsapp", R"({"provider":"wati"})").ok());
  EXPECT_EQ(loadMessagingChannel(records, MessagingChannel::WhatsApp).at("provider"), "");
  EXPECT_EQ(env.local.getItem("qv_msg_whatsapp"), R"({"provider":"wati"})");
}

TEST_F(MessagingTest, RefusedWriteIsReportedAndKeepsTheStoredRecord) {
  json::object working = loadMessagingChannel(records, MessagingChannel::WhatsApp);
  working["apiKey"] = "first";
  ASSERT_TRUE(saveMessagingChannel(records, MessagingChannel::WhatsApp, working).ok);
  working["apiKey"] = "second, longer than the first";
  // Filled only after the first save has succeeded, so there is an older record that the refused
  // write could damage.
  env.local.fillUp();
  const MessagingSave saved = saveMessagingChannel(records, MessagingChannel::WhatsApp, working);
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(stored(MessagingChannel::WhatsApp).at("apiKey"), "first");
  // The refused value stands for a credential, so the failure must not put it in the log.
  EXPECT_FALSE(env.log.contains("second"));
}

TEST(MessagingInputs, SenderIdIsUpperCaseAndSixCharactersAtMost) {
  EXPECT_EQ(senderIdFromInput("abcde12"), "ABCDE1");
  EXPECT_EQ(senderIdFromInput("qv"), "QV");
  EXPECT_EQ(senderIdFromInput(""), "");
  EXPECT_EQ(senderIdFromInput("₹abcdefg"), "₹ABCDE");  // counted in characters, not bytes
}

TEST(MessagingInputs, SmtpPortIsTheIntegerPrefixOr587) {
  const std::pair<std::string_view, double> cases[] = {{"", 587}, {"0", 587}, {"x", 587}, {"25", 25}, {"465abc", 465}};
  for (const auto& [typed, port] : cases) EXPECT_EQ(smtpPortFromInput(typed), port) << typed;
}

}  // namespace
}  // namespace qv::admin
