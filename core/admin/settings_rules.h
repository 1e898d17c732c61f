// The Settings panel's rules: what its number and image inputs become, and the saves of the
// settings, receipt and numbering copies with an honest outcome (a save storage refused is
// reported, never shown as saved).
#pragma once

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "core/pos/store.h"

namespace qv::admin {

inline constexpr double kDefaultBackupIntervalMinutes = 1440;
inline constexpr double kMaxLogoBytes = 300'000;
inline constexpr double kMaxSignatureBytes = 200'000;

// The integer a page reads from the start of typed text (leading blanks, a sign, digits);
// nothing when the text does not begin with one.
std::optional<double> integerPrefix(std::string_view text);

// "Backup Interval (minutes)": the integer prefix, 1440 when there is none or it is 0, at
// least 1.
double backupIntervalFromInput(std::string_view typed);

enum class ImageField { Logo, Signature };
bool imageFieldFrom(std::string_view text, ImageField& field);
// The alert for a chosen image of `bytes` bytes, or nothing when it may be used.
std::optional<std::string> imageSizeRefusal(ImageField field, double bytes);

// The panel's save buttons. The three settings-copy buttons store the same record and differ
// only in their message.
enum class SettingsSection { Business, Visibility, Backup, Receipt, Numbering, Tax };
bool settingsSectionFrom(std::string_view text, SettingsSection& section);

struct SettingsSave {
  bool ok = false;
  boost::json::object record;  // the stored record, when ok
  std::string message;         // the badge, when ok
  std::string reason;          // when not ok
};

// Lays `copy` over the stored record of the section (as the record's own save does) and
// reports whether storage kept it. The tax copy's `rate` may arrive as typed text; a rate that
// is not a number from 0 to 100 is refused and nothing is stored.
inline constexpr std::string_view kTaxRateRefusal = "Tax rate must be a number from 0 to 100.";

// "Preview: " warnings of the numbering card: a number longer than 16 characters, or one
// holding characters other than letters, digits, "-" and "/", cannot be a tax invoice's
// serial number. Empty when the preview is fine.
std::string invoiceNumberWarning(std::string_view preview);

SettingsSave saveSettingsSection(pos::PosStore& store, SettingsSection section,
                                 const boost::json::object& copy);

}  // namespace qv::admin
