/*
 * Exercises password hashing, sign-in, the remember token and both credential forms against
 * in-memory test services with a clock the tests move by hand. The fixture shares one set of
 * services between a record store and the object under test, so a test can plant a record, act,
 * and then inspect what was stored. Values planted through the record store are readable to the
 * program, while values put straight into local storage stand for ones it cannot read. Dropping
 * the session flag plays the part of opening a new window, since record and token stay behind.
 */
#include "core/admin/credentials.h"

#include <gtest/gtest.h>

#include "build_config.h"
#include "core/platform/test_services.h"

namespace qv::admin {
namespace {

namespace json = boost::json;

// Most cases run at a low work factor; the stored parameters decide what a check costs, and
// one test checks the production factor is the one written.
constexpr uint32_t kFastIterations = 1000;
// Taken from the build configuration, so the tests follow whatever default the build sets. One
// test splices it into JSON text unescaped, so it must not contain a quote or a backslash.
const std::string kDefaultPassword(build_config::default_admin_password);

// Declaration order matters: the store is built from the services and the object under test from
// the store, and members are constructed from top to bottom.
struct CredentialsTest : ::testing::Test {
  platform::TestServices env;
  storage::RecordStore records{env.services()};
  AdminCredentials auth{records, kFastIterations};

  // A failed ASSERT leaves only this helper; the calling test carries on with its next statement.
  void putRecord(const char* key, std::string_view text) {
    ASSERT_TRUE(records.writeRecord(key, std::string(text)));
  }
  // No readable record gives an empty object, on which a later at() throws and so fails the test.
  json::object storedAuth() {
    const auto text = records.readRecord(keys::kAdminAuth);
    return text ? json::parse(*text).as_object() : json::object();
  }
  // The key is spelled out here, so these tests also notice if the program's session key changes.
  bool sessionSet() { return env.session.getItem("qv_admin_session") == std::optional<std::string>("1"); }
  void newWindow() { (void)env.session.removeItem("qv_admin_session"); }
};

TEST(PasswordHash, VerifiesTheRightPasswordOnlyAndReadsBackItsParameters) {
  platform::TestServices env;
  const PasswordHash hash = hashPassword(env.services(), "correct horse", kFastIterations);
  EXPECT_TRUE(verifyPassword(env.crypto, hash, "correct horse"));
  // Each near miss differs in one way: a missing last letter, an added space, another case,
  // nothing at all.
  for (std::string_view wrong : {"correct hors", "correct horse ", "Correct horse", ""}) {
    EXPECT_FALSE(verifyPassword(env.crypto, hash, wrong)) << wrong;
  }
  // The round trip must return the same bytes, because a salt altered by even one bit would derive
  // another hash and lock the owner out.
  const auto back = passwordHashFromJson(json::value(toJson(hash)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->iterations, kFastIterations);
  EXPECT_EQ(back->salt, hash.salt);
  EXPECT_EQ(back->hash, hash.hash);
  EXPECT_EQ(back->salt.size(), 16u);
  EXPECT_EQ(back->hash.size(), 32u);
  EXPECT_TRUE(verifyPassword(env.crypto, *back, "correct horse"));

  // Another salt each time, so equal passwords do not give equal records.
  EXPECT_NE(hashPassword(env.services(), "correct horse", kFastIterations).salt, hash.salt);

  // A hash of another algorithm or with impossible parameters is not one.
  for (std::string_view text :
       {R"({"algorithm":"md5","iterations":1000,"salt":"AAAA","hash":"AAAAAAAAAAAAAAAAAAAAAA=="})",
        R"({"algorithm":"pbkdf2-sha256","iterations":0,"salt":"AAAA","hash":"AAAAAAAAAAAAAAAAAAAAAA=="})",
        R"({"algorithm":"pbkdf2-sha256","iterations":1e12,"salt":"AAAA","hash":"AAAAAAAAAAAAAAAAAAAAAA=="})",
        R"({"algorithm":"pbkdf2-sha256","iterations":1000,"salt":"AAAA","hash":"AA=="})"}) {
    // Each text is meant to fail on one point: the algorithm name, a count of 0, a count of 1e12
    // against the limit of 100,000,000, and a hash of one byte where at least 16 are needed.
    EXPECT_FALSE(passwordHashFromJson(json::parse(text))) << text;
  }
}

TEST_F(CredentialsTest, SavedRecordHoldsTheHashAtTheProductionWorkFactorAndNoPassword) {
  // Built without a work factor, so the header's default applies, unlike the fixture's `auth` with
  // 1000.
  AdminCredentials production(records);
  ASSERT_TRUE(production.saveAdminCredentials("owner", "s3cret-pass"));
  const json::object record = storedAuth();
  EXPECT_EQ(record.at("username"), "owner");
  EXPECT_FALSE(record.contains("password"));
  EXPECT_EQ(record.at("password_hash").at("algorithm"), "pbkdf2-sha256");
  EXPECT_EQ(record.at("password_hash").at("iterations").to_number<double>(), kPasswordIterations);
  // Searches the text as the store reads it back, so a password left under any member name would
  // be found, not just one under "password".
  EXPECT_EQ(records.readRecord(keys::kAdminAuth)->find("s3cret-pass"), std::string::npos);
  // A check reads the parameters from the record, whatever the instance's own factor.
  EXPECT_TRUE(auth.verifyAdminLogin("owner", "s3cret-pass", false));
  EXPECT_FALSE(auth.verifyAdminLogin("owner", "s3cret-pasS", false));
}

TEST_F(CredentialsTest, DefaultsApplyWhileNothingReadableIsStored) {
  EXPECT_TRUE(auth.hasDefaultAdminCredentials());
  EXPECT_EQ(auth.getAdminCredentials().username, "admin");
  // Put into local storage directly, past the record store, so that reading the record fails and
  // the defaults take over.
  ASSERT_TRUE(env.local.setItem(keys::kAdminAuth, "not a stored value").ok());
  EXPECT_TRUE(auth.hasDefaultAdminCredentials());
  // Signing in on the defaults has the form Default, not Plain, so the rewrite to a hash does not
  // start and the unreadable value survives.
  EXPECT_TRUE(auth.verifyAdminLogin("admin", kDefaultPassword, false));
  // No record is written for the defaults.
  EXPECT_EQ(env.local.getItem(keys::kAdminAuth), "not a stored value");
}

TEST_F(CredentialsTest, SignInComparesBothTextsExactly) {
  struct Case {
    std::string username, password;
    bool signsIn;
  };
  // No record exists in this test, so each pair is compared with the defaults. Outer spaces and
  // letter case both count, as sign-in neither trims nor folds.
  const Case cases[] = {{"admin", kDefaultPassword, true},  {"Admin", kDefaultPassword, false},
                        {" admin", kDefaultPassword, false}, {"admin ", kDefaultPassword, false},
                        {"admin", kDefaultPassword + " ", false}, {"admin", "", false},
                        {"", "", false}};
  for (const Case& c : cases) {
    // The first case signs in and sets the flag. Without clearing it, the refused cases would find
    // it still set and sessionSet() would mislead.
    newWindow();
    EXPECT_EQ(auth.verifyAdminLogin(c.username, c.password, false), c.signsIn)
        << "'" << c.username << "' / '" << c.password << "'";
    EXPECT_EQ(sessionSet(), c.signsIn) << c.username;
  }
}

TEST_F(CredentialsTest, OldPlainRecordSignsInOnceAndIsRewrittenHashed) {
  putRecord(keys::kAdminAuth, R"({"username":"owner","password":"s3cret-pass"})");
  EXPECT_FALSE(auth.hasDefaultAdminCredentials());
  EXPECT_FALSE(auth.verifyAdminLogin("owner", "wrong-pass", false));
  EXPECT_EQ(storedAuth().at("password"), "s3cret-pass");  // a failed sign-in changes nothing

  // The matching plain password triggers the rewrite within this same call, so the record read
  // next already holds the hash.
  EXPECT_TRUE(auth.verifyAdminLogin("owner", "s3cret-pass", false));
  const json::object record = storedAuth();
  EXPECT_FALSE(record.contains("password"));
  EXPECT_EQ(record.at("username"), "owner");
  EXPECT_TRUE(record.contains("password_hash"));
  // From here the password is checked by deriving from the stored salt, which proves that the
  // rewritten record works and not merely that it exists.
  newWindow();
  EXPECT_TRUE(auth.verifyAdminLogin("owner", "s3cret-pass", false));
  EXPECT_FALSE(auth.verifyAdminLogin("owner", "s3cret-pas", false));
}

TEST_F(CredentialsTest, PlainRecordHoldingTheDefaultsStaysForTheForcedReplacement) {
  // As a snapshot taken before any password was set writes it back.
  putRecord(keys::kAdminAuth, R"({"username":"admin","password":")" + kDefaultPassword + R"("})");
  EXPECT_TRUE(auth.verifyAdminLogin("admin", kDefaultPassword, false));
  // Had the sign-in hashed this record, its form would be Hashed and this call would return false,
  // so the forced replacement would no longer be asked for.
  EXPECT_TRUE(auth.hasDefaultAdminCredentials());
  EXPECT_EQ(storedAuth().at("password").as_string(), kDefaultPassword);
}

TEST_F(CredentialsTest, UnreadableHashSignsNobodyIn) {
  // The object names another algorithm and lacks the other members, so it yields no hash and the
  // record becomes Unusable.
  putRecord(keys::kAdminAuth, R"({"username":"owner","password_hash":{"algorithm":"scrypt"}})");
  // False here does not mean that someone can sign in: an unusable record is not the defaults, and
  // the next two lines show that neither the default pair nor the record's own name gets in.
  EXPECT_FALSE(auth.hasDefaultAdminCredentials());
  EXPECT_FALSE(auth.verifyAdminLogin("admin", kDefaultPassword, false));
  // An empty password is tried because the plain password is cleared for such a record; comparing
  // against that would let it match.
  EXPECT_FALSE(auth.verifyAdminLogin("owner", "", false));
}

TEST_F(CredentialsTest, RememberTokenLastsTwentyFourHoursFromItsSignInAndExpiresAtExactlyNow) {
  // Read before signing in, so the expected expiry is this value plus 86,400,000 ms.
  const int64_t signedInAt = env.clock.nowMillis();
  ASSERT_TRUE(auth.verifyAdminLogin("admin", kDefaultPassword, true));
  EXPECT_EQ(json::parse(*records.readRecord(keys::kAdminToken)).at("expires").to_number<double>(),
            static_cast<double>(signedInAt + kRememberTokenLifetimeMs));

  // A later sign-in without the box leaves the token as it was.
  env.clock.advance(3'600'000);
  newWindow();
  ASSERT_TRUE(auth.verifyAdminLogin("admin", kDefaultPassword, false));
  // A renewed token would expire 3,600,000 ms later, at signedInAt + 90,000,000.
  EXPECT_EQ(json::parse(*records.readRecord(keys::kAdminToken)).at("expires").to_number<double>(),
            static_cast<double>(signedInAt + kRememberTokenLifetimeMs));

  // A new window one millisecond before expiry opens signed in, and its flag outlives the token.
  newWindow();
  // This is 86,399,999 ms after the sign-in, the last millisecond at which the token is still
  // valid.
  env.clock.set(signedInAt + kRememberTokenLifetimeMs - 1);
  EXPECT_TRUE(auth.isAdminAuthenticated());
  EXPECT_TRUE(sessionSet());
  env.clock.advance(1);
  // The clock now equals the expiry time, yet the flag set by the previous check answers before
  // the token is read.
  EXPECT_TRUE(auth.isAdminAuthenticated());

  // At exactly the expiry time it is expired and removed, with the mirror told.
  newWindow();
  // Only growth of the count is checked, so the test does not depend on how many notifications one
  // removal causes.
  const int changesBefore = env.notifier.count;
  EXPECT_FALSE(auth.isAdminAuthenticated());
  EXPECT_FALSE(env.local.getItem(keys::kAdminToken));
  EXPECT_GT(env.notifier.count, changesBefore);
}

TEST_F(CredentialsTest, MalformedTokensAreRemovedAndUndecryptableOnesStay) {
  // One text for each way of being malformed: not JSON, an expiry that is not a number, no expiry,
  // and JSON that is not an object.
  for (std::string_view text : {"not json", R"({"expires":"tomorrow"})", "{}", "[1]"}) {
    putRecord(keys::kAdminToken, text);
    EXPECT_FALSE(auth.isAdminAuthenticated()) << text;
    EXPECT_FALSE(env.local.getItem(keys::kAdminToken)) << text;
  }
  // Stored past the record store, so readRecord returns nothing and the check ends before it
  // reaches the removal. The value must stay byte for byte.
  ASSERT_TRUE(env.local.setItem(keys::kAdminToken, "U2FsdGVkX1+garbage").ok());
  EXPECT_FALSE(auth.isAdminAuthenticated());
  EXPECT_EQ(env.local.getItem(keys::kAdminToken), "U2FsdGVkX1+garbage");
}

TEST_F(CredentialsTest, LogoutEndsTheSessionAndRemovesTheToken) {
  // Remember is on, so there is both a flag and a token for the logout to remove.
  ASSERT_TRUE(auth.verifyAdminLogin("admin", kDefaultPassword, true));
  const int changesBefore = env.notifier.count;
  auth.adminLogout();
  EXPECT_FALSE(sessionSet());
  EXPECT_FALSE(env.local.getItem(keys::kAdminToken));
  EXPECT_GT(env.notifier.count, changesBefore);
  // This would be true if the token had survived, since a valid token signs the window in again.
  EXPECT_FALSE(auth.isAdminAuthenticated());
}

TEST_F(CredentialsTest, ForcedReplacementChecksInOrderAndStoresTheTrimmedName) {
  struct Case {
    std::string username, password, confirmation, reason;
  };
  // Rows break several rules at once to fix the order of the checks. The first has no name, a
  // short password and a wrong confirmation, and the name is reported; the third is short and
  // unconfirmed, and the length is reported. The emoji password has 7 UTF-8 bytes but 5 units, so
  // counting bytes would let it through.
  const Case refused[] = {
      {"", "abc", "xyz", "Username cannot be empty"},
      {" \t ", "abcdef", "abcdef", "Username cannot be empty"},
      {"owner", "abcde", "xyz", "Password must be at least 6 characters"},
      {"owner", "a😀cd", "a😀cd", "Password must be at least 6 characters"},  // 5 UTF-16 units
      {"owner", "abcdef", "abcdeF", "Passwords do not match"},
  };
  for (const Case& c : refused) {
    const CredentialChange change = auth.setInitialCredentials(c.username, c.password, c.confirmation);
    EXPECT_FALSE(change.ok) << c.reason;
    EXPECT_EQ(change.reason, c.reason);
  }
  // Still true, so none of the refused attempts wrote a record.
  EXPECT_TRUE(auth.hasDefaultAdminCredentials());

  ASSERT_TRUE(auth.setInitialCredentials("  owner  ", "ab😀cd", "ab😀cd").ok);  // 6 units
  EXPECT_FALSE(auth.hasDefaultAdminCredentials());
  EXPECT_EQ(storedAuth().at("username"), "owner");
  // The form trimmed the name before saving, but sign-in compares it as typed, so the padded name
  // fails.
  EXPECT_FALSE(auth.verifyAdminLogin("  owner  ", "ab😀cd", false));
  EXPECT_TRUE(auth.verifyAdminLogin("owner", "ab😀cd", false));
}

TEST_F(CredentialsTest, SecurityTabChecksTheCurrentPasswordFirst) {
  // Moves off the defaults first, so that the current password checked below comes from a hashed
  // record.
  ASSERT_TRUE(auth.setInitialCredentials("owner", "first-pass", "first-pass").ok);
  struct Case {
    std::string current, username, password, confirmation, reason;
  };
  // The first row is wrong in every field, and only the current password is reported. The others
  // reach the later checks once it is right, with the length message worded for this form.
  const Case refused[] = {
      {"wrong", "", "", "", "Current password is incorrect"},
      {"First-pass", "owner", "second-pass", "second-pass", "Current password is incorrect"},
      {"first-pass", "  ", "", "", "Username cannot be empty"},
      {"first-pass", "owner", "12345", "12345", "New password must be at least 6 characters"},
      {"first-pass", "owner", "123456", "1234567", "Passwords do not match"},
  };
  for (const Case& c : refused) {
    const CredentialChange change = auth.changeCredentials(c.current, c.username, c.password, c.confirmation);
    EXPECT_FALSE(change.ok) << c.reason;
    EXPECT_EQ(change.reason, c.reason);
  }
  const CredentialChange done = auth.changeCredentials("first-pass", " boss ", "123456", "123456");
  ASSERT_TRUE(done.ok);
  EXPECT_EQ(done.message, "✓ Credentials updated successfully");
  EXPECT_TRUE(auth.verifyAdminLogin("boss", "123456", false));
  // There is one record, so saving the new pair leaves nothing of the old one to sign in with.
  EXPECT_FALSE(auth.verifyAdminLogin("owner", "first-pass", false));
}

TEST_F(CredentialsTest, ChangeStorageRefusesIsReportedAndTheOldCredentialsStay) {
  ASSERT_TRUE(auth.setInitialCredentials("owner", "first-pass", "first-pass").ok);
  // Set up after the first save, so the refusal meets the write made by the change and not the one
  // that stores the old credentials.
  env.local.failWrite(1);
  const CredentialChange change = auth.changeCredentials("first-pass", "owner", "second-pass", "second-pass");
  EXPECT_FALSE(change.ok);
  // Only the presence of a reason is checked, which leaves its wording free to change.
  EXPECT_FALSE(change.reason.empty());
  EXPECT_TRUE(auth.verifyAdminLogin("owner", "first-pass", false));
}

TEST(ConstantTimeEquals, ComparesWholeTexts) {
  EXPECT_TRUE(constantTimeEquals("", ""));
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("ab", "abc"));
  // The explicit length keeps the zero byte in the text. Zero padding makes the bytes agree, so
  // only the length difference tells the two apart.
  EXPECT_FALSE(constantTimeEquals(std::string_view("a\0", 2), "a"));
}

}  // namespace
}  // namespace qv::admin
