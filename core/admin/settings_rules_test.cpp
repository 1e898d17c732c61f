/*
 * Checks the parsing and limit helpers with tables of inputs, and the section saves against a
 * store built over test platform services. The save tests read a stored record as JSON, change
 * some keys, save it and read the store again, so they compare the stored state and not only the
 * returned result. One test fills storage between two saves to force a refusal.
 */
#include "core/admin/settings_rules.h"

#include <gtest/gtest.h>

#include "core/platform/test_services.h"

namespace qv::admin {
namespace {

namespace json = boost::json;

TEST(SettingsRules, BackupIntervalTakesTheIntegerPrefixWithinItsBounds) {
  // "90.9", "12abc" and "1e3" stop at the first character that is not a digit, giving 90, 12 and
  // 1; "-5" parses but is raised to the minimum of 1.
  const std::pair<std::string_view, double> cases[] = {
      {"abc", 1440}, {"0", 1440}, {"", 1440}, {"-", 1440}, {"-5", 1},  {"-0", 1440},
      {"90.9", 90},  {"60", 60},  {" 15", 15}, {"1", 1},   {"12abc", 12}, {"1e3", 1}};
  for (const auto& [typed, minutes] : cases) {
    EXPECT_EQ(backupIntervalFromInput(typed), minutes) << "'" << typed << "'";
  }
}

TEST(SettingsRules, ImageSizeLimitsAreInclusive) {
  // An empty optional converts to false, so this expects no refusal at exactly the limit; one byte
  // more gives the message.
  EXPECT_FALSE(imageSizeRefusal(ImageField::Logo, 300'000));
  EXPECT_EQ(imageSizeRefusal(ImageField::Logo, 300'001), "Pick an image under 300 KB.");
  EXPECT_FALSE(imageSizeRefusal(ImageField::Signature, 200'000));
  EXPECT_EQ(imageSizeRefusal(ImageField::Signature, 200'001), "Pick an image under 200 KB.");
}

// The members are built in this order because each is constructed from the one above it, and
// GoogleTest makes a new fixture object for each test.
struct SettingsSaveTest : ::testing::Test {
  platform::TestServices env;
  storage::RecordStore records{env.services()};
  pos::PosStore store{records};
};

TEST_F(SettingsSaveTest, EachSettingsButtonStoresTheWholeCopyWithItsOwnMessage) {
  json::object copy = store.getAppSettingsJson();
  copy["header_title"] = "Sunrise Cafe";
  copy["show_services"] = false;
  // The title goes in through the visibility button to show that the section does not filter which
  // keys are stored.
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
  // The new name is longer, so storing it needs more room than the value already there.
  receipt["shop_name"] = "After, a much longer name than before";
  env.local.fillUp();
  const SettingsSave saved = saveSettingsSection(store, SettingsSection::Receipt, receipt);
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(saved.reason.empty());
  EXPECT_EQ(store.getReceiptConfigJson().at("shop_name"), "Before");
}

TEST_F(SettingsSaveTest, TheTaxCopyIsStoredWithItsRateReadAndABadRateRefused) {
  json::object copy = store.getTaxSettingsJson();
  copy["enabled"] = true;
  copy["rate"] = " 12.5 ";  // the field's text
  copy["gst_split"] = true;
  SettingsSave saved = saveSettingsSection(store, SettingsSection::Tax, copy);
  ASSERT_TRUE(saved.ok) << saved.reason;
  EXPECT_EQ(saved.message, "Tax settings saved");
  EXPECT_EQ(store.getTaxSettings().rate, 12.5);
  EXPECT_TRUE(store.getTaxSettings().enabled);
  EXPECT_EQ(store.getTaxSettingsJson().at("gst_split"), true);
  EXPECT_EQ(saved.record, store.getTaxSettingsJson());

  // Covers text that is no number, empty text, a value on either side of the range, an exponent
  // too large for a double, and null.
  for (const json::value bad : {json::value("abc"), json::value(""), json::value(-1), json::value(100.5),
                                json::value("1e400"), json::value(nullptr)}) {
    copy["rate"] = bad;
    // The changed label is a witness: if a refused copy were stored, the label would no longer
    // read "GST".
    copy["label"] = "VAT";
    saved = saveSettingsSection(store, SettingsSection::Tax, copy);
    EXPECT_FALSE(saved.ok) << bad;
    EXPECT_EQ(saved.reason, kTaxRateRefusal) << bad;
    EXPECT_EQ(store.getTaxSettings().label, "GST") << bad;  // nothing stored
  }
  copy["rate"] = 0;  // zero-rated is a rate
  EXPECT_TRUE(saveSettingsSection(store, SettingsSection::Tax, copy).ok);
}

TEST(SettingsRules, InvoiceNumberWarningAtSixteenCharactersAndForOtherCharacters) {
  const struct {
    const char* preview;
    const char* warning;
  } cases[] = {
      {"261215/INV/0001", ""},
      {"1234567890ABCDEF", ""},  // exactly 16
      {"20261215-INV-0001", "Longer than 16 characters (17): a GST tax invoice number may have at most 16."},
      {"INV_0001", "Only letters, digits, \"-\" and \"/\" may appear in a GST tax invoice number."},
      {"INV 0001 2026 12 15",
       "Longer than 16 characters (19): a GST tax invoice number may have at most 16. "
       "Only letters, digits, \"-\" and \"/\" may appear in a GST tax invoice number."},
  };
  for (const auto& c : cases) EXPECT_EQ(invoiceNumberWarning(c.preview), c.warning) << c.preview;
}

}  // namespace
}  // namespace qv::admin
