/*
 * Turns what is typed or picked in a settings panel into usable values, and saves one section of
 * the settings at a time. The small helpers are pure: they parse a prefix, map a name to an enum
 * or build a message, and they leave the output parameter untouched when a name is unknown. The
 * save checks the tax rate first, then writes through the store inside a write batch, and the
 * result of the commit decides between success and refusal.
 */
#include "core/admin/settings_rules.h"

#include <algorithm>
#include <cmath>

#include "core/pos/pos_json.h"
#include "core/storage/record_store.h"

namespace qv::admin {
namespace json = boost::json;

namespace {

bool isJsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<double> integerPrefix(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isJsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t digitsStart = i;
  // Summing in a double means a very long run of digits loses precision or becomes infinity
  // instead of wrapping round.
  double value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  if (i == digitsStart) return std::nullopt;
  return negative ? -value : value;
}

double backupIntervalFromInput(std::string_view typed) {
  const std::optional<double> minutes = integerPrefix(typed);
  // A typed "-0" gives -0.0, which compares equal to 0 and takes the default, while "-5" passes
  // here and is raised to 1 below.
  if (!minutes || *minutes == 0) return kDefaultBackupIntervalMinutes;
  return std::max(1.0, *minutes);
}

bool imageFieldFrom(std::string_view text, ImageField& field) {
  if (text == "logo") field = ImageField::Logo;
  else if (text == "signature") field = ImageField::Signature;
  else return false;
  return true;
}

std::optional<std::string> imageSizeRefusal(ImageField field, double bytes) {
  if (field == ImageField::Logo) {
    // The comparison is strict, so an image of exactly the limit is accepted.
    if (bytes > kMaxLogoBytes) return "Pick an image under 300 KB.";
  } else if (bytes > kMaxSignatureBytes) {
    return "Pick an image under 200 KB.";
  }
  return std::nullopt;
}

bool settingsSectionFrom(std::string_view text, SettingsSection& section) {
  static constexpr std::pair<std::string_view, SettingsSection> kNames[] = {
      {"business", SettingsSection::Business}, {"visibility", SettingsSection::Visibility},
      {"backup", SettingsSection::Backup},     {"receipt", SettingsSection::Receipt},
      {"numbering", SettingsSection::Numbering}, {"tax", SettingsSection::Tax}};
  for (const auto& [name, value] : kNames) {
    if (text == name) {
      section = value;
      return true;
    }
  }
  return false;
}

std::string invoiceNumberWarning(std::string_view preview) {
  const bool plain = std::all_of(preview.begin(), preview.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/';
  });
  std::string warning;
  if (preview.size() > 16) {
    warning = "Longer than 16 characters (" + std::to_string(preview.size()) +
              "): a GST tax invoice number may have at most 16.";
  }
  if (!plain) {
    if (!warning.empty()) warning += " ";
    warning += "Only letters, digits, \"-\" and \"/\" may appear in a GST tax invoice number.";
  }
  return warning;
}

SettingsSave saveSettingsSection(pos::PosStore& store, SettingsSection section,
                                 const json::object& copy) {
  json::object checked = copy;
  if (section == SettingsSection::Tax && copy.contains("rate")) {
    const json::value& rate = copy.at("rate");
    const std::optional<double> value =
        rate.is_string() ? pos::readDecimal(rate.get_string()) : pos::numberOf(&rate);
    // NaN is neither below 0 nor above 100, so the finite test is what keeps it out; 0 and 100
    // themselves pass.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > 100) {
      return {false, {}, {}, std::string(kTaxRateRefusal)};
    }
    // The rate is replaced by a number, so typed text such as " 12.5 " is stored as 12.5.
    checked["rate"] = pos::jsonNumber(*value);
  }
  // The batch opens only after the rate check, so a refusal returns before any store call is made.
  storage::WriteBatch batch(store.records());
  SettingsSave out;
  switch (section) {
    case SettingsSection::Business:
    case SettingsSection::Visibility:
    case SettingsSection::Backup:
      (void)store.saveAppSettings(copy);
      // The record is read back before the commit, so it reaches the caller only if the commit
      // below succeeds.
      out.record = store.getAppSettingsJson();
      out.message = section == SettingsSection::Business     ? "Business settings saved"
                    : section == SettingsSection::Visibility ? "Visibility settings saved"
                                                             : "Backup settings saved";
      break;
    case SettingsSection::Receipt:
      (void)store.saveReceiptConfig(copy);
      out.record = store.getReceiptConfigJson();
      out.message = "Receipt config saved";
      break;
    case SettingsSection::Numbering:
      (void)store.saveInvoiceConfig(copy);
      out.record = store.getInvoiceConfigJson();
      out.message = "Invoice numbering saved";
      break;
    case SettingsSection::Tax:
      (void)store.saveTaxSettings(checked);
      out.record = store.getTaxSettingsJson();
      out.message = "Tax settings saved";
      break;
  }
  // The results of the single saves are dropped above; the commit alone tells whether storage kept
  // them, and a failure returns an empty record and message.
  if (!batch.commit().ok) {
    return {false, {}, {}, "Not saved: storage is full or unavailable. Your changes are still in the form."};
  }
  out.ok = true;
  return out;
}

}  // namespace qv::admin
