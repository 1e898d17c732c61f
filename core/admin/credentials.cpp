/*
 * Hashes, stores and checks the administrator's password, and decides whether a window counts as
 * signed in. Each credential check starts from a fresh read of the record, classified into one of
 * four forms, and that form selects how the password is compared. A successful sign-in sets a
 * session flag and may write a remember token; later checks look at the flag first and fall back
 * to the token. Both credential forms end in one shared routine that validates the input and then
 * replaces the whole record. The record and the token go through the record store, while the flag
 * lives in session storage.
 */
#include "core/admin/credentials.h"

#include <algorithm>

#include "core/admin/catalogue_csv.h"
#include "core/storage/key_catalogue.h"
#include "core/storage/text_codec.h"
#include "build_config.h"

namespace qv::admin {
namespace json = boost::json;

namespace {

// These two sizes apply to new hashes only; a stored hash is checked with the salt and length
// found in its record.
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Stored parameters are read back within these bounds: a record cannot make a sign-in run
// for minutes or derive nothing.
constexpr double kMaxIterations = 100'000'000;

// The requested length sets how many bytes are derived: 32 for a new hash, the stored hash's own
// size for a check.
std::vector<uint8_t> derive(platform::Crypto& crypto, std::string_view password,
                            const std::vector<uint8_t>& salt, uint32_t iterations, size_t length) {
  std::vector<uint8_t> out(length);
  crypto.pbkdf2HmacSha256(password, salt.data(), salt.size(), iterations, out.data(), out.size());
  return out;
}

// Differences are gathered with OR, so a bit once set stays set and the loop has no early exit.
// Both buffers must hold `length` bytes.
bool constantTimeEqualBytes(const uint8_t* a, const uint8_t* b, size_t length) {
  uint8_t difference = 0;
  for (size_t i = 0; i < length; ++i) difference |= static_cast<uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

std::string defaultPassword() { return std::string(build_config::default_admin_password); }

}  // namespace

PasswordHash hashPassword(platform::Services& services, std::string_view password,
                          uint32_t iterations) {
  PasswordHash out;
  out.iterations = iterations;
  // The salt must have its full size before the fill, which writes into existing bytes, and must
  // be filled before the derivation reads it.
  out.salt.resize(kSaltBytes);
  services.random.fill(out.salt.data(), out.salt.size());
  out.hash = derive(services.crypto, password, out.salt, iterations, kHashBytes);
  return out;
}

bool verifyPassword(platform::Crypto& crypto, const PasswordHash& stored, std::string_view password) {
  // Without this test an empty hash would match every password: zero bytes would be derived and
  // compared, leaving the difference at 0.
  if (stored.hash.empty()) return false;
  const std::vector<uint8_t> derived =
      derive(crypto, password, stored.salt, stored.iterations, stored.hash.size());
  // The lengths agree because the derivation was asked for exactly stored.hash.size() bytes.
  return constantTimeEqualBytes(derived.data(), stored.hash.data(), derived.size());
}

// Salt and hash are raw bytes that may include zeros or invalid UTF-8, so they are passed with
// explicit sizes and stored as Base64. The member names must stay in step with
// passwordHashFromJson.
json::object toJson(const PasswordHash& hash) {
  return {{"algorithm", kPasswordAlgorithm},
          {"iterations", hash.iterations},
          {"salt", storage::base64Encode(std::string_view(
                       reinterpret_cast<const char*>(hash.salt.data()), hash.salt.size()))},
          {"hash", storage::base64Encode(std::string_view(
                       reinterpret_cast<const char*>(hash.hash.data()), hash.hash.size()))}};
}

std::optional<PasswordHash> passwordHashFromJson(const json::value& v) {
  const json::object* o = v.if_object();
  if (o == nullptr) return std::nullopt;
  const json::value* algorithm = o->if_contains("algorithm");
  const json::value* iterations = o->if_contains("iterations");
  const json::value* salt = o->if_contains("salt");
  const json::value* hash = o->if_contains("hash");
  if (algorithm == nullptr || !algorithm->is_string() || algorithm->get_string() != kPasswordAlgorithm)
    return std::nullopt;
  if (iterations == nullptr || !iterations->is_number() || salt == nullptr || !salt->is_string() ||
      hash == nullptr || !hash->is_string())
    return std::nullopt;
  // Reading as double accepts any JSON number form, so 600000 and 6e5 give the same count. A
  // double holds every uint32_t value exactly.
  const double count = iterations->to_number<double>();
  // The range is tested first because converting an out-of-range double to uint32_t is undefined.
  // Writing it as a negated "inside" test also refuses NaN. The second half refuses fractions:
  // 1000.5 converts to 1000, which differs.
  if (!(count >= 1 && count <= kMaxIterations) || count != static_cast<double>(static_cast<uint32_t>(count)))
    return std::nullopt;
  PasswordHash out;
  out.iterations = static_cast<uint32_t>(count);
  // The hash may be 16 to 64 bytes, wider than the 32 written here, but never so short that a
  // chance match becomes likely. An empty salt is refused too.
  if (!storage::base64Decode(salt->get_string(), out.salt) ||
      !storage::base64Decode(hash->get_string(), out.hash) || out.salt.empty() ||
      out.hash.size() < 16 || out.hash.size() > 64)
    return std::nullopt;
  return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  // Every byte of the longer text is visited whatever the contents.
  const size_t length = std::max(a.size(), b.size());
  // Unequal lengths must count by themselves, since the shorter text is padded with zeros below:
  // "a" followed by a zero byte would otherwise equal "a".
  uint8_t difference = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < length; ++i) {
    const auto x = static_cast<uint8_t>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<uint8_t>(i < b.size() ? b[i] : 0);
    difference |= static_cast<uint8_t>(x ^ y);
  }
  return difference == 0;
}

// Counts from the bytes alone and expects valid UTF-8. "é" (C3 A9) gives 1, as its second byte is
// a continuation; "😀" (F0 9F 98 80) gives 2, because its lead byte passes both tests.
size_t utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<uint8_t>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // a lead byte starts a code point
    if ((byte & 0xF8) == 0xF0) ++units;  // four-byte sequences are surrogate pairs
  }
  return units;
}

// ---- the credential record ----

AdminCredentials::AdminCredentials(storage::RecordStore& records, uint32_t iterations)
    : records_(records), services_(records.services()), iterations_(iterations) {}

// The result starts out as the defaults, so each early return of `out` before a form is set means
// Default. A missing record, one that is not an object and one without a text username all end
// there.
StoredCredentials AdminCredentials::getAdminCredentials() {
  StoredCredentials out;
  out.username = std::string(kDefaultUsername);
  out.plainPassword = defaultPassword();
  const auto stored = records_.readJson(keys::kAdminAuth);
  const json::object* o = stored ? stored->if_object() : nullptr;
  const json::value* username = o != nullptr ? o->if_contains("username") : nullptr;
  if (username == nullptr || !username->is_string()) return out;
  // The hash is looked for before the plain password, so a record with both members is judged by
  // its hash alone.
  if (const json::value* hash = o->if_contains("password_hash")) {
    out.username = std::string(username->get_string());
    // The default password placed here at the start must not travel on with a hashed or unusable
    // record.
    out.plainPassword.clear();
    out.hash = passwordHashFromJson(*hash);
    // A hash this program cannot read signs nobody in, rather than falling back to the
    // defaults.
    out.form = out.hash ? StoredCredentials::Form::Hashed : StoredCredentials::Form::Unusable;
    return out;
  }
  const json::value* password = o->if_contains("password");
  if (password == nullptr || !password->is_string()) return out;
  out.form = StoredCredentials::Form::Plain;
  out.username = std::string(username->get_string());
  out.plainPassword = std::string(password->get_string());
  return out;
}

// The record is built anew and written whole, so a plain "password" member in an older record
// disappears with the write.
bool AdminCredentials::saveAdminCredentials(std::string_view username, std::string_view password) {
  json::object record{{"username", username},
                      {"password_hash", toJson(hashPassword(services_, password, iterations_))}};
  return records_.writeJson(keys::kAdminAuth, std::move(record));
}

bool AdminCredentials::passwordMatches(const StoredCredentials& stored, std::string_view password) {
  switch (stored.form) {
    case StoredCredentials::Form::Hashed:
      // Dereferencing is valid because getAdminCredentials sets Hashed only when the optional
      // holds a value.
      return verifyPassword(services_.crypto, *stored.hash, password);
    case StoredCredentials::Form::Unusable:
      return false;
    // Default and Plain share this branch, since both carry their password in plainPassword.
    default:
      return constantTimeEquals(password, stored.plainPassword);
  }
}

// ---- sign-in, session and token ----

bool AdminCredentials::verifyAdminLogin(std::string_view username, std::string_view password,
                                        bool remember) {
  const StoredCredentials stored = getAdminCredentials();
  // Both are compared whatever the first answer, so the time taken does not tell which failed.
  const bool nameMatches = constantTimeEquals(username, stored.username);
  const bool passwordOk = passwordMatches(stored, password);
  if (!nameMatches || !passwordOk) return false;

  (void)services_.session.setItem(storage::keys::kAdminSession, "1");
  if (remember) {
    // Millisecond times are far below 2^53, so the double keeps them exact.
    const double expires = static_cast<double>(services_.clock.nowMillis() + kRememberTokenLifetimeMs);
    (void)records_.writeJson(keys::kAdminToken, json::object{{"expires", expires}});
  }
  // An old plain record is replaced by its hash now that the password is known to be right;
  // one holding the defaults stays, and the forced replacement follows instead.
  if (stored.form == StoredCredentials::Form::Plain && !hasDefaultAdminCredentials()) {
    (void)saveAdminCredentials(stored.username, password);
  }
  // The results of the writes above are dropped, so a refused rewrite does not turn a right
  // password into a failed sign-in; the plain record stays and the next sign-in tries again.
  return true;
}

bool AdminCredentials::isAdminAuthenticated() {
  // The flag settles the answer without looking at the token, so a window already signed in stays
  // so after the token expires.
  if (services_.session.getItem(storage::keys::kAdminSession) == std::optional<std::string>("1")) {
    return true;
  }
  const auto text = records_.readRecord(keys::kAdminToken);
  if (!text) return false;  // absent, or a value that does not decrypt (left in place)
  // With an error code, parse reports malformed text here instead of throwing, and such a token
  // falls through to the removal below.
  std::error_code error;
  const json::value token = json::parse(*text, error);
  const json::object* o = error ? nullptr : token.if_object();
  const json::value* expires = o != nullptr ? o->if_contains("expires") : nullptr;
  // The comparison is strict, so a token whose time equals the clock has expired. A valid token is
  // not extended by being used.
  if (expires != nullptr && expires->is_number() &&
      static_cast<double>(services_.clock.nowMillis()) < expires->to_number<double>()) {
    (void)services_.session.setItem(storage::keys::kAdminSession, "1");
    return true;
  }
  records_.removeRecord(keys::kAdminToken);  // removed and the mirror told
  return false;
}

// Unusable gives false, because the defaults do not sign in while such a record exists. A plain
// record counts only if both name and password are the defaults.
bool AdminCredentials::hasDefaultAdminCredentials() {
  const StoredCredentials stored = getAdminCredentials();
  if (stored.form == StoredCredentials::Form::Default) return true;
  return stored.form == StoredCredentials::Form::Plain && stored.username == kDefaultUsername &&
         stored.plainPassword == defaultPassword();
}

void AdminCredentials::adminLogout() {
  (void)services_.session.removeItem(storage::keys::kAdminSession);
  // If the token stayed, the next isAdminAuthenticated call would find it and set the flag again.
  records_.removeRecord(keys::kAdminToken);
}

// ---- the two forms ----

CredentialChange AdminCredentials::saveChecked(std::string_view username,
                                               std::string_view newPassword,
                                               std::string_view confirmation,
                                               std::string_view shortPasswordText,
                                               std::string successMessage) {
  // Only the name is trimmed, and the trimmed form is what gets saved. Sign-in does not trim, so
  // the name must then be typed without the outer spaces.
  const std::string_view trimmed = trimText(username);
  if (trimmed.empty()) return {false, "Username cannot be empty", {}};
  // The checks run in a fixed order and the first failure is the one reported: name, length, then
  // confirmation.
  if (utf16Length(newPassword) < kMinimumPasswordLength) return {false, std::string(shortPasswordText), {}};
  if (newPassword != confirmation) return {false, "Passwords do not match", {}};
  if (!saveAdminCredentials(trimmed, newPassword)) {
    return {false, "The new credentials could not be saved (storage is full or unavailable).", {}};
  }
  return {true, {}, std::move(successMessage)};
}

CredentialChange AdminCredentials::setInitialCredentials(std::string_view username,
                                                         std::string_view newPassword,
                                                         std::string_view confirmation) {
  return saveChecked(username, newPassword, confirmation, "Password must be at least 6 characters", {});
}

CredentialChange AdminCredentials::changeCredentials(std::string_view currentPassword,
                                                     std::string_view username,
                                                     std::string_view newPassword,
                                                     std::string_view confirmation) {
  // This comes before any look at the new values, so a wrong current password hides other
  // mistakes. While the defaults apply, the default password is the current one; with an unusable
  // record no password passes.
  if (!passwordMatches(getAdminCredentials(), currentPassword)) {
    return {false, "Current password is incorrect", {}};
  }
  return saveChecked(username, newPassword, confirmation,
                     "New password must be at least 6 characters",
                     "✓ Credentials updated successfully");
}

}  // namespace qv::admin
