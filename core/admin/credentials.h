// The one administrator account: its credential record, the sign-in, the per-window session
// flag, the 24-hour remember token, the two credential forms and sign-out.
//
// The password is never kept recoverably. The record holds a salted PBKDF2-HMAC-SHA256 hash
// with its parameters, so the work factor can be raised later without losing old records:
//
//   {"username":"owner","password_hash":{"algorithm":"pbkdf2-sha256","iterations":600000,
//                                         "salt":"<Base64>","hash":"<Base64>"}}
//
// A record in the older plain form {"username","password"} still signs in and is rewritten
// hashed at that sign-in. Nothing stored means the default credentials: "admin" and the
// build configuration's default password, which no form accepts (it is shorter than the
// minimum), so only an absent or a plain record can hold it.
//
//   admin::AdminCredentials auth(store);
//   if (auth.verifyAdminLogin("owner", typed, /*remember=*/true)) ...
#pragma once

#include <boost/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/record_store.h"

namespace qv::admin {

namespace keys {
inline constexpr const char* kAdminAuth = "qv_admin_auth";    // credential record
inline constexpr const char* kAdminToken = "qv_admin_token";  // remember token {"expires"}
}  // namespace keys

inline constexpr std::string_view kDefaultUsername = "admin";
inline constexpr int64_t kRememberTokenLifetimeMs = 86'400'000;
inline constexpr size_t kMinimumPasswordLength = 6;  // UTF-16 code units, as the page counts
// OWASP's recommended work factor for PBKDF2-HMAC-SHA256 (2023).
inline constexpr uint32_t kPasswordIterations = 600'000;
inline constexpr std::string_view kPasswordAlgorithm = "pbkdf2-sha256";

struct PasswordHash {
  uint32_t iterations = kPasswordIterations;
  std::vector<uint8_t> salt;  // 16 random bytes
  std::vector<uint8_t> hash;  // 32 bytes
};

// A new hash of `password` under a fresh random salt.
PasswordHash hashPassword(platform::Services& services, std::string_view password,
                          uint32_t iterations = kPasswordIterations);
// Derives afresh with the stored parameters and compares in constant time.
bool verifyPassword(platform::Crypto& crypto, const PasswordHash& stored, std::string_view password);
boost::json::object toJson(const PasswordHash& hash);
// Nothing when the member is not a complete hash of the known algorithm.
std::optional<PasswordHash> passwordHashFromJson(const boost::json::value& v);

// Equal texts, compared in time that depends only on their lengths.
bool constantTimeEquals(std::string_view a, std::string_view b);
// The length a page would count (UTF-16 code units) of UTF-8 text.
size_t utf16Length(std::string_view utf8);

// The credential record as read: hashed, the old plain form, or the defaults.
struct StoredCredentials {
  enum class Form { Default, Plain, Hashed, Unusable };
  Form form = Form::Default;
  std::string username;
  std::string plainPassword;         // Default and Plain
  std::optional<PasswordHash> hash;  // Hashed
};

// The outcome of a credential form: `reason` is the text the form shows when `ok` is false.
struct CredentialChange {
  bool ok = false;
  std::string reason;
  std::string message;  // on success: what the form shows (empty for the forced dialog)
};

class AdminCredentials {
 public:
  explicit AdminCredentials(storage::RecordStore& records,
                            uint32_t iterations = kPasswordIterations);

  // The stored record, or the defaults when nothing readable is stored.
  StoredCredentials getAdminCredentials();
  // Writes {username, password_hash} hashed; false when storage refused the record.
  [[nodiscard]] bool saveAdminCredentials(std::string_view username, std::string_view password);

  // Exact comparison of both texts. On a match: the session flag, the remember token when
  // asked (an existing token is left alone otherwise), and a plain record rewritten hashed.
  bool verifyAdminLogin(std::string_view username, std::string_view password, bool remember);
  // The session flag, else an unexpired remember token (which then sets the flag); an
  // expired or malformed token is removed.
  bool isAdminAuthenticated();
  // True while the record is absent, unreadable, or a plain record holding the defaults.
  bool hasDefaultAdminCredentials();
  void adminLogout();

  // "Set a Secure Password": the forced replacement of the default credentials.
  CredentialChange setInitialCredentials(std::string_view username, std::string_view newPassword,
                                         std::string_view confirmation);
  // The Security tab's "Update Credentials", which first checks the current password.
  CredentialChange changeCredentials(std::string_view currentPassword, std::string_view username,
                                     std::string_view newPassword, std::string_view confirmation);

 private:
  bool passwordMatches(const StoredCredentials& stored, std::string_view password);
  CredentialChange saveChecked(std::string_view username, std::string_view newPassword,
                               std::string_view confirmation, std::string_view shortPasswordText,
                               std::string successMessage);

  storage::RecordStore& records_;
  platform::Services& services_;
  uint32_t iterations_;
};

}  // namespace qv::admin
