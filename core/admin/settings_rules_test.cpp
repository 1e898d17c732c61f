#include "core/admin/settings_rules.h"

#include <gtest/gtest.h>

#include "core/platform/test_services.h"

namespace qv::admin {
namespace {

namespace json = boost::json;

TEST(SettingsRules, BackupIntervalTakesTheIntegerPrefixWithinItsBounds) {
  const std::pair<std::string_view, double> cases[] = {
      {"abc", 1440}, {"0", 1440}, {"", 1440}, {"-", 1440}, {"-5", 1},  {"-0", 1440},
      {"90.9", 90},  {"60", 60},  {" 15", 15}, {"1", 1},   {"12abc", 12}, {"1e3", 1}};
  for (const auto& [typed, minutes] : cases) {
    EXPECT_EQ(backupIntervalFromInput(typed), minutes) << "'" << typed << "'";
  }
}

TEST(SettingsRules, ImageSizeLimitsAreInclusive) {
  EXPECT_FALSE(imageSizeRefusal(ImageField::Logo, 300'000));
  EXPECT_EQ(imageSizeRefusal(ImageField::Logo, 300'001), "Pick an image under 300 KB.");
  EXPECT_FALSE(imageSizeRefusal(ImageField::Signature, 200'000));
  EXPECT_EQ(imageSizeRefusal(ImageField::Signature, 200'001), "Pick an image under 200 KB.");
}

struct SettingsSaveTest : ::testing::Test {
  platform::TestServices env;
  storage::RecordStore records{env.services()};
  pos::PosStore store{records};
};

TEST_F(SettingsSaveTest, EachSettingsButtonStoresTheWholeCopyWithItsOwnMessage) {
  json::object copy = store.getAppSettingsJson();
  copy["header_title"] = "Sunrise Cafe";
  copy["show_services"] = false;
  const SettingsSave saved = saveSettingsSection(store, SettingsSection::Visibility, copy);
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.message, "Visibility settings saved");
  EXPECT_EQ(store.getAppSettingsJson().at("header_title"), "Sunrise Cafe");
  EXPECT_EQ(store.getAppSettingsJson().at("show_services"), false);
  EXPECT_EQ(saved.record.at("header_title"), "Sunrise Cafe");

  EXPECT_EQ(saveSettingsSection(store, SettingsSection::Business, copy).message, "Business settings saved");
  EXPECT_EQ(saveSettingsSection(store, SettingsSection::Backup, copy).message, "Backup settings saved");
  json::object numbering = store.getInvoiceConfigJson();
  numbering["template"] = "";
  EXPECT_EQ(saveSettingsSection(store, SettingsSection::Numbering, numbering).message, "Invoice numbering saved");
  EXPECT_EQ(store.getInvoiceConfigJson().at("template"), "");  // stored as typed, even empty
  EXPECT_EQ(saveSettingsSection(store, SettingsSection::Receipt, store.getReceiptConfigJson()).message,
            "Receipt config saved");
}

TEST_F(SettingsSaveTest, SaveStorageRefusesIsReportedAndChangesNothing) {
  json::object receipt = store.getReceiptConfigJson();
  receipt["shop_name"] = "Before";
  ASSERT_TRUE(saveSettingsSection(store, SettingsSection::Receipt, receipt).ok);
  receipt["shop_name"] = "After, a much longer name than before";
  env.local.fillUp();
  const SettingsSave saved = saveSettingsSection(store, SettingsSection::Receipt, receipt);
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(saved.reason.empty());
  EXPECT_EQ(store.getReceiptConfigJson().at("shop_name"), "Before");
}

}  // namespace
}  // namespace qv::admin
