// FIX on the fake file system: the directory check and TALWORTH.CFG, the
// repairs of every record, the rule-file list and the failures that stop it.
#include "commands/fix.h"

#include <gtest/gtest.h>

#include "base/log.h"

#include "db/database.h"
#include "db/records.h"
#include "db/test_session.h"
#include "platform/fake.h"

namespace commands {
namespace {

// Runs FIX against an in-memory platform and checks what it leaves behind in files, session and
// console. A test builds records with echo(), adjusts the session or queues keys, and calls open()
// to store and index them before run_fixes(). Results are then read back from the fake files,
// through stored() for records, so that a repair made only in memory would not pass. The record
// length here serves both as the stride between stored records and as a unit for the disk-space
// budget.
constexpr size_t kRec = db::v3echo::kEncodedLength;

// Puts one year into all three dates and starts with a nonzero warning count, so a date that FIX
// misses or a count it leaves alone shows up in the checks.
db::v3echo echo(const char* tag, int year = 2001, const char* rule = "") {
  db::v3echo e;
  e.version = 3;
  db::set_text(e.areatag, tag);
  db::set_text(e.RuleFile, rule);
  e.update.da_year = e.creation.da_year = e.deletion.da_year = static_cast<int16_t>(year);
  e.Warnings = 3;
  return e;
}

class FixTest : public ::testing::Test {
 protected:
  // Makes the five directories beforehand, so the directory check has nothing to ask unless a test
  // changes a path. The paths end in no, one or two backslashes on purpose, to cover each form
  // that must come out with exactly one.
  FixTest() {
    reset_state();
    for (const char* d : {"MAIL", "RCVD", "FILES", "SECURE", "RULES"}) p.fs.make_directory(d);
    db::set_text(session.cfg.mailpath, "MAIL");
    db::set_text(session.cfg.rcvdpath, "RCVD\\\\");
    db::set_text(session.cfg.filespath, "FILES\\");
    db::set_text(session.cfg.secure, "SECURE");
    db::set_text(session.cfg.rulepath, "RULES\\");
    db::set_text(session.cfg.database, "BRINDLE.DAT");
  }
  ~FixTest() override { reset_state(); }

  // An ASSERT that fails here leaves only this helper, not the test that called it.
  void open(const std::vector<db::v3echo>& records) {
    std::string data;
    for (const auto& r : records) data += db::encoded(r);
    p.fs.add_file("BRINDLE.DAT", data);
    session.db.open("BRINDLE.DAT", true);
    ASSERT_TRUE(session.db.is_open());
    ASSERT_EQ(db::build_index(session.db, test_echo), 0);
  }
  // Decodes record n from the bytes in the file, at offset n * kRec. Nothing checks the range, so
  // n must be below the number of records stored.
  db::v3echo stored(size_t n) {
    std::string data = *p.fs.contents("BRINDLE.DAT");
    db::v3echo e;
    db::decode(reinterpret_cast<const uint8_t*>(data.data() + n * kRec), e);
    return e;
  }
  platform::FakePlatform p;
};

// A TALWORTH.CFG that cannot be written whole stays as it was, and the run
// says so instead of ending as if it had been saved.
TEST_F(FixTest, AFullDiskKeepsTheOldTalworthCfgAndSaysSo) {
  p.fs.add_file("TALWORTH.CFG", "old settings");
  open({echo("FOO")});
  // Set after open(), so that the limit falls on what FIX itself writes.
  p.fs.fail_writes_after(100);
  run_fixes(session);
  EXPECT_EQ(p.fs.contents("TALWORTH.CFG"), "old settings");
  EXPECT_FALSE(p.fs.contents("TALWORTH.NCF"));
  EXPECT_NE(p.console.output().find("Can't write TALWORTH.NCF: No space left on device"),
            std::string::npos);
  EXPECT_TRUE(base::write_failed());
}

TEST_F(FixTest, PathsEndInOneBackslashAndGoToTalworthCfgOnly) {
  p.fs.add_file("BRINDLE.CFG", "untouched");
  open({echo("FOO")});
  EXPECT_EQ(run_fixes(session), 0);
  auto saved = p.fs.contents("TALWORTH.CFG");
  ASSERT_TRUE(saved);
  // decode() is given a pointer but no length, so the size has to be right before the bytes are
  // decoded.
  ASSERT_EQ(saved->size(), db::Config::kEncodedLength);
  db::Config c;
  db::decode(reinterpret_cast<const uint8_t*>(saved->data()), c);
  EXPECT_EQ(db::text(c.mailpath), "MAIL\\");
  EXPECT_EQ(db::text(c.rcvdpath), "RCVD\\");
  EXPECT_EQ(db::text(c.filespath), "FILES\\");
  EXPECT_EQ(db::text(c.secure), "SECURE\\");
  EXPECT_EQ(db::text(c.rulepath), "RULES\\");
  // The repaired paths must be in the running session too, not just in the saved file.
  EXPECT_EQ(c, session.cfg);
  EXPECT_EQ(*p.fs.contents("BRINDLE.CFG"), "untouched");
  std::string shown = p.console.output();
  EXPECT_NE(shown.find("\nRunning FIX: Checking for backslash on path names"), std::string::npos);
  EXPECT_NE(shown.find("\nRunning FIX: Creating list of rule files (RULES\\FILES.BBS)"),
            std::string::npos);
}

TEST_F(FixTest, MissingDirectoryIsOfferedAndCreated) {
  db::set_text(session.cfg.mailpath, "NEWMAIL");
  open({echo("FOO")});
  // One key is enough: the other four directories exist, so only NEWMAIL raises a question.
  p.console.type("y");
  EXPECT_EQ(run_fixes(session), 0);
  EXPECT_TRUE(p.fs.is_directory("NEWMAIL"));
  EXPECT_EQ(db::text(session.cfg.mailpath), "NEWMAIL\\");
  EXPECT_NE(p.console.output().find("Directory NEWMAIL not found. "), std::string::npos);
}

TEST_F(FixTest, RecordsAreTrimmedWidenedAndWarningsCleared) {
  struct Case {
    const char* tag;
    int year;
    const char* want_tag;
    int want_year;
  } cases[] = {
      {"FOO  ", 99, "FOO", 1999},
      {"   ", 0, "", 2000},
      {"BAR", 1979, "BAR", 2079},
      {"BAZ", 1999, "BAZ", 1999},
      {"A B ", 2026, "A B", 2026},
  };
  std::vector<db::v3echo> records;
  for (const auto& c : cases) {
    db::v3echo e = echo(c.tag, c.year);
    db::set_text(e.Mod[0].name, "Jo Mod  ");
    // Slot 2 is filled while slot 1 is left alone, so trimming that stopped after the first
    // moderator would be caught.
    db::set_text(e.Mod[2].name, "Co Mod ");
    db::set_text(e.Msgr.name, "Max ");
    db::set_text(e.ShortDesc, "Title  ");
    records.push_back(e);
  }
  open(records);
  ASSERT_EQ(run_fixes(session), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].tag);
    db::v3echo e = stored(i);
    EXPECT_EQ(db::text(e.areatag), cases[i].want_tag);
    EXPECT_EQ(e.update.da_year, cases[i].want_year);
    EXPECT_EQ(e.creation.da_year, cases[i].want_year);
    EXPECT_EQ(e.deletion.da_year, cases[i].want_year);
    EXPECT_EQ(e.Warnings, 0);
    EXPECT_EQ(db::text(e.Mod[0].name), "Jo Mod");
    EXPECT_EQ(db::text(e.Mod[2].name), "Co Mod");
    EXPECT_EQ(db::text(e.Msgr.name), "Max");
    EXPECT_EQ(db::text(e.ShortDesc), "Title");
  }
  // The trimmed tag is found at once, not only after the next start.
  EXPECT_EQ(db::find_echo(session.db, test_echo, "foo"), 0);
}

TEST_F(FixTest, RuleFilesAreListedOnEveryRun) {
  // NONE and FAR must give no line in the list, and LONGNAME.RULES appears as the 12 characters
  // LONGNAME.RUL.
  open({echo("FOO", 2001, "FOO.RUL"), echo("NONE"), echo("FAR", 2001, "..\\AUTOEXEC.BAT"),
        echo("LONGNAME", 2001, "LONGNAME.RULES"), echo("BAD\r\nEVIL.EXE", 2001, "B.RUL")});
  ASSERT_EQ(run_fixes(session), 0);
  // A line break in a tag stays inside its line.
  const std::string once =
      "\r\nFOO.RUL       Rules for FOO echo"
      "\r\nLONGNAME.RUL  Rules for LONGNAME echo"
      "\r\nB.RUL         Rules for BAD  EVIL.EXE echo";
  EXPECT_EQ(*p.fs.contents("RULES\\FILES.BBS"), once);
  ASSERT_EQ(run_fixes(session), 0);
  // A second run appends to the list instead of replacing it. Each line begins with its line
  // break, so the two runs join cleanly.
  EXPECT_EQ(*p.fs.contents("RULES\\FILES.BBS"), once + once);
}

TEST_F(FixTest, FailuresEndWithOne) {
  // No database open.
  EXPECT_EQ(run_fixes(session), 1);

  // A full disk part-way: the records before it stay repaired.
  open({echo("ONE ", 99), echo("TWO ", 99), echo("THREE ", 99)});
  // Room for the configuration and exactly one record: ONE is written, the write of TWO fails, and
  // THREE is never reached, so it keeps its trailing blank.
  p.fs.fail_writes_after(static_cast<int64_t>(db::Config::kEncodedLength + kRec));
  EXPECT_EQ(run_fixes(session), 1);
  EXPECT_EQ(db::text(stored(0).areatag), "ONE");
  EXPECT_EQ(stored(0).update.da_year, 1999);
  EXPECT_EQ(db::text(stored(2).areatag), "THREE ");
}

}  // namespace
}  // namespace commands
