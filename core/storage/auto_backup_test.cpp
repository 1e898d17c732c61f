#include "core/storage/auto_backup.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/platform/calendar.h"
#include "core/platform/json_text.h"
#include "core/platform/test_services.h"
#include "core/pos/store.h"

namespace qv::storage {
namespace {
namespace json = boost::json;

// The order of the members matters: store is built on env's services and backups keeps a reference
// to store.
struct AutoBackupTest : ::testing::Test {
  platform::TestServices env;
  RecordStore store{env.services()};
  AutoBackups backups{store};

  // Stores the application settings record exactly as given (no defaults laid under it).
  void storeSettings(std::string_view text) { ASSERT_TRUE(store.writeRecord("qv_ticket_settings", std::string(text))); }
  // Read through PosStore, so it shows what the code under test sees, defaults included, and not
  // the bare text given to storeSettings.
  json::object settings() { return pos::PosStore(store).getAppSettingsJson(); }
};

TEST_F(AutoBackupTest, IntervalFromTheStoredSettings) {
  struct Case {
    const char* stored;
    double minutes;
  };
  // A stored null hides the default minutes, and that is the only way the days get a say: 2 days
  // then give 2880. Values below 1, including 0 and -5, are raised to 1.
  const Case cases[] = {
      {R"({})", 1},
      {R"({"auto_backup_interval_minutes":60})", 60},
      {R"({"auto_backup_interval_minutes":null,"auto_backup_interval_days":2})", 2880},
      {R"({"auto_backup_interval_days":2})", 1},  // minutes come from the defaults
      {R"({"auto_backup_interval_minutes":null,"auto_backup_interval_days":0})", 1},
      {R"({"auto_backup_interval_minutes":null})", 1},
      {R"({"auto_backup_interval_minutes":0})", 1},
      {R"({"auto_backup_interval_minutes":-5})", 1},
      {R"({"auto_backup_interval_minutes":0.5})", 1},
      {R"({"auto_backup_interval_minutes":1440})", 1440},
  };
  for (const auto& c : cases) {
    // Puts the row's settings into any failure message, as all rows share the same check.
    SCOPED_TRACE(c.stored);
    storeSettings(c.stored);
    EXPECT_EQ(autoBackupIntervalMinutes(settings()), c.minutes);
  }
}

TEST_F(AutoBackupTest, FileNamesAndPaths) {
  const int64_t at = platform::epochMillisOf(2025, 1, 31, 10, 5, 42, 123);
  // An offset of 330 minutes makes this 15:35 on the same day, so the UTC and the local date agree
  // in the table below.
  const auto local = platform::localDateTimeAt(at, 330);
  struct Case {
    const char* folder;
    double interval;
    const char* path;
  };
  // 1439 and 1440 sit on either side of the switch from minute names to day names. The folders
  // cover trailing separators of both kinds and the choice between "\" and "/".
  const Case cases[] = {
      {"D:\\Backups\\", 60, "D:\\Backups\\quovane-backup-2025-01-31T10-05.json"},
      {"/home/u/bk/", 60, "/home/u/bk/quovane-backup-2025-01-31T10-05.json"},
      {"D:\\Backups", 1439, "D:\\Backups\\quovane-backup-2025-01-31T10-05.json"},
      {"D:\\Backups\\\\//", 1440, "D:\\Backups/quovane-backup-2025-01-31.json"},  // a "/" chooses "/"
      {"C:\\Users/shop", 2880, "C:\\Users/shop/quovane-backup-2025-01-31.json"},
      {"/home/u/bk", 1440, "/home/u/bk/quovane-backup-2025-01-31.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(joinBackupPath(c.folder, backupFileName(at, local, c.interval)), c.path);
  }
  // From a day up the stamp is the local date, not the UTC one.
  const int64_t evening = platform::epochMillisOf(2025, 1, 31, 20, 0);
  // 20:00 UTC plus 5:30 is 01:30 on 1 February local time.
  EXPECT_EQ(backupFileName(evening, platform::localDateTimeAt(evening, 330), 1440),
            "quovane-backup-2025-02-01.json");
  // The same moment with a shorter interval keeps the UTC date, so here the two forms name
  // different days.
  EXPECT_EQ(backupFileName(evening, platform::localDateTimeAt(evening, 330), 60),
            "quovane-backup-2025-01-31T20-00.json");
}

TEST_F(AutoBackupTest, IsoTimes) {
  EXPECT_EQ(parseIsoTime("2025-01-31T10:05:42.123Z"), platform::epochMillisOf(2025, 1, 31, 10, 5, 42, 123));
  // 15:35:42 less the offset of 5:30 is 10:05:42 UTC; without a fraction the milliseconds are 0.
  EXPECT_EQ(parseIsoTime("2025-01-31T15:35:42+05:30"), platform::epochMillisOf(2025, 1, 31, 10, 5, 42));
  EXPECT_EQ(parseIsoTime("2025-01-31"), platform::epochMillisOf(2025, 1, 31));
  // In turn: too short, no digits, a month out of range, text after the zone, and a "T" with no
  // hour behind it.
  for (const char* bad : {"", "yesterday", "2025-13-01T00:00:00Z", "2025-01-31T10:05:42Zjunk", "2025-01-31T"}) {
    EXPECT_FALSE(parseIsoTime(bad)) << bad;
  }
}

TEST_F(AutoBackupTest, TheCheckRulesInOrder) {
  const std::string now = platform::isoTimestamp(env.clock.nowMillis());
  // The clock's start in the minute form, since the rows without an interval of their own fall
  // back to 1 minute.
  const std::string fileNow = "quovane-backup-2026-01-15T05-00.json";
  struct Case {
    const char* name;
    AutoBackupRuntime runtime;
    std::string stored;
    std::string target;  // empty: skipped
  };
  // The rows follow the order of the checks. 59 s is 0.98 minutes and is not due, while 60 s is
  // exactly 1 and is. The daily row lies 25 hours back, 1500 minutes against 1440, and takes the
  // date form of the name.
  const Case cases[] = {
      {"plain browser", {false, false}, R"({"auto_backup_enabled":true,"backup_path":"/bk"})", ""},
      {"off", {true, false}, R"({"backup_path":"/bk"})", ""},
      {"no folder on the desktop", {true, false}, R"({"auto_backup_enabled":true,"backup_path":"   "})", ""},
      {"no folder on mobile", {false, true}, R"({"auto_backup_enabled":true})", fileNow},
      // The folder the "Open" button opens: blanks around it are not part of the path.
      {"due", {true, false}, R"({"auto_backup_enabled":true,"backup_path":" /bk/ "})", "/bk/" + fileNow},
      {"written 59 s ago", {true, false},
       R"({"auto_backup_enabled":true,"backup_path":"/bk","last_auto_backup_at":"2026-01-15T04:59:01.000Z"})", ""},
      {"written 60 s ago", {true, false},
       R"({"auto_backup_enabled":true,"backup_path":"/bk","last_auto_backup_at":"2026-01-15T04:59:00.000Z"})",
       "/bk/" + fileNow},
      {"an unreadable last time counts as none", {true, false},
       R"({"auto_backup_enabled":true,"backup_path":"/bk","last_auto_backup_at":"soon"})", "/bk/" + fileNow},
      {"last time in the future (clock set back)", {true, false},
       R"({"auto_backup_enabled":true,"backup_path":"/bk","last_auto_backup_at":"2026-01-15T06:00:00.000Z"})", ""},
      {"daily, written yesterday evening", {true, false},
       R"({"auto_backup_enabled":true,"backup_path":"D:\\bk","auto_backup_interval_minutes":1440,)"
       R"("last_auto_backup_at":"2026-01-14T04:00:00.000Z"})",
       "D:\\bk\\quovane-backup-2026-01-15.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeSettings(c.stored);
    const auto plan = backups.planAutoBackup(c.runtime);
    EXPECT_EQ(plan.due, !c.target.empty());
    EXPECT_EQ(plan.target, c.target);
    // A plan carries either a target or a reason for skipping, never both and never neither.
    EXPECT_EQ(plan.skipped.empty(), plan.due);
  }
}

TEST_F(AutoBackupTest, AFutureLastTimeHoldsBackupsUntilThatTimePlusTheInterval) {
  storeSettings(R"({"auto_backup_enabled":true,"backup_path":"/bk","auto_backup_interval_minutes":60,)"
                R"("last_auto_backup_at":"2026-01-15T07:00:00.000Z"})");
  // One second short of 07:00 plus 60 minutes: 59.98 minutes have passed, so nothing is due. The
  // next second reaches 60.
  env.clock.set(platform::epochMillisOf(2026, 1, 15, 7, 59, 59));
  EXPECT_FALSE(backups.planAutoBackup({true, false}).due);
  env.clock.set(platform::epochMillisOf(2026, 1, 15, 8, 0));
  EXPECT_TRUE(backups.planAutoBackup({true, false}).due);
}

TEST_F(AutoBackupTest, MinuteTicksAfterAWriteGiveAFileEverySecondTick) {
  storeSettings(R"({"auto_backup_enabled":true,"backup_path":"/bk"})");
  std::vector<std::string> written;
  // Six checks, at 05:00 to 05:05. A write at 05:00 is stamped 05:00:00.300, so at 05:01 only 59.7
  // s have passed, less than the 1 minute interval. At 05:02 it is 119.7 s and the next file is
  // due.
  for (int tick = 0; tick < 6; ++tick) {
    if (const auto plan = backups.planAutoBackup({true, false}); plan.due) {
      env.clock.advance(300);  // the write takes a moment; the stamp follows it
      backups.recordWritten(plan.target);
      written.push_back(plan.target);
      // Taken back so that the checks stay on whole minutes; otherwise the delay would add up and
      // shift the later ticks.
      env.clock.advance(-300);
    }
    env.clock.advance(kAutoBackupCheckMillis);
  }
  EXPECT_EQ(written, (std::vector<std::string>{"/bk/quovane-backup-2026-01-15T05-00.json",
                                               "/bk/quovane-backup-2026-01-15T05-02.json",
                                               "/bk/quovane-backup-2026-01-15T05-04.json"}));
}

TEST_F(AutoBackupTest, OutcomesAreKeptAndOnlyASuccessStampsTheLastBackupTime) {
  storeSettings(R"({"auto_backup_enabled":true,"backup_path":"/bk"})");
  // With no status stored, `failing` is the only member, as it is worked out on reading.
  EXPECT_EQ(backups.autoBackupStatus(), (json::object{{"failing", false}}));

  backups.recordFailed("Payload too large (50 MiB limit)");
  // Neither the stored settings nor the defaults hold the stamp, so its absence shows that the
  // failure did not write it.
  EXPECT_FALSE(settings().contains("last_auto_backup_at"));
  auto status = backups.autoBackupStatus();
  EXPECT_EQ(status.at("last_failure_reason"), "Payload too large (50 MiB limit)");
  EXPECT_EQ(status.at("last_failure_at"), "2026-01-15T05:00:00.000Z");
  EXPECT_EQ(status.at("failing"), true);
  EXPECT_TRUE(backups.planAutoBackup({true, false}).due);  // tried again at the next check

  // Makes the success later than the failure; `failing` compares the two stamps, and equal ones
  // would not show which came last.
  env.clock.advance(kAutoBackupCheckMillis);
  backups.recordWritten("/bk/quovane-backup-2026-01-15T05-01.json");
  EXPECT_EQ(settings().at("last_auto_backup_at"), "2026-01-15T05:01:00.000Z");
  // The backup stamp is saved like any other settings change, so updated_at moves with it.
  EXPECT_EQ(settings().at("updated_at"), "2026-01-15T05:01:00.000Z");
  status = backups.autoBackupStatus();
  EXPECT_EQ(status.at("last_success_path"), "/bk/quovane-backup-2026-01-15T05-01.json");
  EXPECT_EQ(status.at("last_failure_reason"), "Payload too large (50 MiB limit)");  // still shown
  EXPECT_EQ(status.at("failing"), false);
}

TEST_F(AutoBackupTest, BackupFileIsIndentedInOrderAndHoldsNoCredentials) {
  // A login and an invoice configuration that must stay out of the file, and between them a drafts
  // record that must go in, under the name pos_bookings.
  ASSERT_TRUE(store.writeRecord("qv_admin_auth", R"({"username":"owner","password":"s3cret-pass"})"));
  ASSERT_TRUE(store.writeRecord("qv_pos_drafts", R"([{"id":"b1","items":[]}])"));
  ASSERT_TRUE(store.writeRecord("qv_pos_invoice_config", R"({"template":"INV-{SEQ:4}"})"));
  std::string text;
  backups.writeBackupFile(text);

  const json::object document = json::parse(text).as_object();
  std::vector<std::string> names;
  // Boost.JSON objects keep the order in which members were read, so this list also checks the
  // order in the file. Credit notes and day closes are not in it because they are empty here.
  for (const auto& member : document) names.emplace_back(member.key());
  EXPECT_EQ(names, (std::vector<std::string>{"timestamp", "schema", "app_settings", "pos_products",
                                             "pos_services", "pos_transactions", "pos_bookings", "customers",
                                             "receipt_config", "tax_settings", "acc_groups", "acc_ledgers",
                                             "acc_vouchers", "acc_settings"}));
  EXPECT_EQ(document.at("schema"), "quovane-backup-v2");
  EXPECT_EQ(document.at("pos_bookings"), json::parse(R"([{"id":"b1","items":[]}])"));
  // The whole text is searched, not just the member names, so a credential copied into any section
  // would be found.
  EXPECT_EQ(text.find("s3cret-pass"), std::string::npos);
  EXPECT_EQ(text.find("owner"), std::string::npos);
  EXPECT_EQ(text.find("INV-{SEQ:4}"), std::string::npos);
  EXPECT_TRUE(text.starts_with("{\n  \"timestamp\": \"2026-01-15T05:00:00.000Z\",\n  \"schema\": "));
  // Checks the nesting: two more spaces for each level, and an empty list kept on one line as [].
  EXPECT_NE(text.find("\n  \"pos_bookings\": [\n    {\n      \"id\": \"b1\",\n      \"items\": []\n    }\n  ],"),
            std::string::npos);
  EXPECT_NE(text.find("\n  \"pos_products\": [],\n"), std::string::npos);
  // The file ends with the closing brace, with no line break after it.
  EXPECT_TRUE(text.ends_with("\n  }\n}"));
}

// In the desktop program a writer reading the engine itself appends the lists held in rows.
// Done as that writer does (the list indented after its name; an optional one left out when
// empty), the pieces give the core's own file; a list with a value under its key (one not
// moved to rows yet) stays in the text.
TEST_F(AutoBackupTest, PiecesLeaveTheListsHeldInRowsToTheWriter) {
  // Lets this storage hold lists in rows; the two lists written through the store next are to be
  // held that way.
  env.local.supportListRows(true);
  ASSERT_TRUE(store.writeRecord("qv_pos_transactions", R"([{"id":"s2","total":10.5},{"id":"s1","lines":[1,2]}])"));
  ASSERT_TRUE(store.writeRecord("qv_pos_credit_notes", R"([{"id":"c1"}])"));
  // Goes around the record store so that the value stays under its key. The vouchers must
  // therefore be part of the text and not show up in leftToWriter.
  ASSERT_TRUE(env.local.setItem("qv_acc_vouchers", R"([{"id":"v1"}])").ok());  // an older version's value
  const auto pieces = backups.backupFilePieces();  // first: a read moves the value to rows
  std::string whole;
  // The clock has not moved since the pieces were made, so both carry the same timestamp and can
  // be compared whole.
  backups.writeBackupFile(whole);

  std::string joined;
  std::vector<std::string> leftToWriter;
  for (const auto& piece : pieces) {
    // A piece without a list name is finished text and is copied as it is.
    if (piece.rowsOf.empty()) {
      joined += piece.text;
      continue;
    }
    // The "?" marks an optional list, so the check at the end covers both the name and the flag.
    leftToWriter.push_back(piece.rowsOf + (piece.optional ? "?" : ""));
    const auto list = store.readJson(piece.rowsOf);
    // Must come before piece.text is added: that text holds the list's name, which has to go along
    // with an empty list.
    if (piece.optional && (!list || list->as_array().empty())) continue;
    joined += piece.text;
    // A required list that was never stored is written as []; the drafts and customers take this
    // way.
    platform::appendIndentedJsonText(joined, list ? *list : json::array(), 2, 1);
  }
  EXPECT_EQ(joined, whole);
  // The day closes are listed though none were stored: the pieces name the list, and leaving it
  // out when empty is up to the writer.
  EXPECT_EQ(leftToWriter, (std::vector<std::string>{"qv_pos_transactions", "qv_pos_drafts", "qv_pos_customers",
                                                    "qv_pos_credit_notes?", "qv_pos_day_closes?"}));
}

}  // namespace
}  // namespace qv::storage
