// The history file: entries as written, the report's selections and the pack.
#include "db/history.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "base/result.h"
#include "db/test_session.h"
#include "platform/fake.h"

namespace {

using db::HistoryEntry;

HistoryEntry entry(int year, int month, int day, const char* tag, const char* action,
                   const char* name) {
  HistoryEntry e;
  e.when.da_year = static_cast<int16_t>(year);
  e.when.da_mon = static_cast<int8_t>(month);
  e.when.da_day = static_cast<int8_t>(day);
  db::set_text(e.tag, tag);
  db::set_text(e.action, action);
  db::set_text(e.name, name);
  return e;
}

std::string bytes_of(const std::vector<HistoryEntry>& entries) {
  std::string s;
  for (const auto& e : entries) {
    uint8_t buf[HistoryEntry::kEncodedLength];
    db::encode(e, buf);
    s.append(reinterpret_cast<char*>(buf), sizeof buf);
  }
  return s;
}

std::vector<HistoryEntry> entries_of(const std::string& s) {
  std::vector<HistoryEntry> v;
  for (size_t at = 0; at + HistoryEntry::kEncodedLength <= s.size();
       at += HistoryEntry::kEncodedLength) {
    HistoryEntry e;
    db::decode(reinterpret_cast<const uint8_t*>(s.data() + at), e);
    v.push_back(e);
  }
  return v;
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    p.clock.set(2026, 12, 23, 10, 0);
  }
  platform::FakePlatform p;
};

TEST_F(HistoryTest, EntryLayout) {
  uint8_t buf[86];
  db::encode(entry(2026, 3, 15, "FOO", "updated", "Jo Moderator"), buf);
  EXPECT_EQ(buf[0] | buf[1] << 8, 2026);
  EXPECT_EQ(buf[2], 15);  // day, then month
  EXPECT_EQ(buf[3], 3);
  EXPECT_STREQ(reinterpret_cast<char*>(buf + 4), "FOO");
  EXPECT_STREQ(reinterpret_cast<char*>(buf + 40), "updated");
  EXPECT_STREQ(reinterpret_cast<char*>(buf + 50), "Jo Moderator");
}

TEST_F(HistoryTest, FirstWriteCreatesTheFileWithItsCreationEntry) {
  db::set_text(test_echo.areatag, "FOO");
  ASSERT_EQ(db::write_history(session.history_file, test_echo, "submit-forwarded", "Jo"), 0);
  auto v = entries_of(*p.fs.contents("TALWORTH.HIS"));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], entry(2026, 12, 23, "History file", "created", "Talworth"));
  // The action word keeps 9 characters.
  EXPECT_EQ(v[1], entry(2026, 12, 23, "FOO", "submit-fo", "Jo"));

  ASSERT_EQ(db::write_history(session.history_file, test_echo, "deleted", "Jo"), 0);
  v = entries_of(*p.fs.contents("TALWORTH.HIS"));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2], entry(2026, 12, 23, "FOO", "deleted", "Jo"));
}

TEST_F(HistoryTest, WriteFailures) {
  // Every failure ends the run, after its report.
  constexpr int kFailed = base::end_run(base::kExitWriteFailed);
  db::set_text(test_echo.areatag, "FOO");
  p.fs.deny_open("TALWORTH.HIS");
  EXPECT_EQ(db::write_history(session.history_file, test_echo, "added", "Jo"), kFailed);

  // A write that stops part-way leaves no half entry behind.
  p.fs = platform::FakeFileSystem();
  std::string before = bytes_of({entry(2026, 1, 1, "History file", "created", "Talworth")});
  p.fs.add_file("TALWORTH.HIS", before);
  p.fs.fail_writes_after(50);
  EXPECT_EQ(db::write_history(session.history_file, test_echo, "added", "Jo"), kFailed);
  EXPECT_EQ(*p.fs.contents("TALWORTH.HIS"), before);

  // A first write that failed leaves an empty file; the next write still
  // begins it with the creation entry.
  p.fs.files.clear();
  p.fs.fail_writes_after(10);
  EXPECT_EQ(db::write_history(session.history_file, test_echo, "added", "Jo"), kFailed);
  p.fs.fail_writes_after(-1);
  EXPECT_EQ(db::write_history(session.history_file, test_echo, "added", "Jo"), 0);
  auto v = entries_of(*p.fs.contents("TALWORTH.HIS"));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(db::text(v[0].action), "created");
}

TEST_F(HistoryTest, APieceOfAnEntryAtTheEndIsDroppedBeforeWriting) {
  db::set_text(test_echo.areatag, "FOO");
  const std::string whole = bytes_of({entry(2026, 1, 1, "History file", "created", "Talworth")});
  p.fs.add_file("TALWORTH.HIS", whole + std::string(40, 'x'));
  ASSERT_EQ(db::write_history(session.history_file, test_echo, "added", "Jo"), 0);
  auto v = entries_of(*p.fs.contents("TALWORTH.HIS"));
  ASSERT_EQ(p.fs.contents("TALWORTH.HIS")->size(), 2 * 86u);
  EXPECT_EQ(v[1], entry(2026, 12, 23, "FOO", "added", "Jo"));
}

TEST_F(HistoryTest, YearsGetFourDigits) {
  for (auto [in, out] : {std::pair{85, 1985}, {3, 2003}, {99, 1999}, {5, 2005}, {1979, 2079},
                         {1980, 1980}, {2026, 2026}})
    EXPECT_EQ(db::normalise_year(in), out) << in;
}

// A small history: two-digit years from old data, a tag that looks like a
// number, and a piece of an entry at the end that must not count.
std::string sample_history() {
  return bytes_of({
             entry(85, 3, 1, "OLD", "added", "Ann"),
             entry(3, 6, 1, "MID", "updated", "Bob"),
             entry(2026, 3, 14, "FOO", "updated", "Jo"),
             entry(2026, 3, 15, "foo", "deleted", "Jo"),
             entry(2026, 7, 1, "3", "added", "Cy"),
         }) +
         std::string(40, 'x');
}

std::string line(const char* tag, const char* action, const char* name, const char* when) {
  return platform::format("\n    %-20.20s was %-9.9s by %-20.20s on %s", tag, action, name, when);
}

TEST_F(HistoryTest, ReportSelections) {
  const std::string kOld = line("OLD", "added", "Ann", "3/1/1985");
  const std::string kMid = line("MID", "updated", "Bob", "6/1/2003");
  const std::string kFoo = line("FOO", "updated", "Jo", "3/14/2026");
  const std::string kFoo2 = line("foo", "deleted", "Jo", "3/15/2026");
  const std::string kThree = line("3", "added", "Cy", "7/1/2026");
  struct Case {
    const char* argument;
    std::string expected;
  } cases[] = {
      {"", kOld + kMid + kFoo + kFoo2 + kThree},
      {"3/15", kFoo2 + kThree},                 // from 15 March of this year
      {"3", "\nReading history for 3" + kThree},  // one number is a tag
      {"FOO", "\nReading history for FOO" + kFoo + kFoo2},
      {"6/1/03", "\nReading history from 6/1/3" + kMid + kFoo + kFoo2 + kThree},
      {"1-1-2004", "\nReading history from 1/1/2004" + kFoo + kFoo2 + kThree},
      {"12/31/99", "\nReading history from 12/31/99" + kMid + kFoo + kFoo2 + kThree},
  };
  for (const auto& c : cases) {
    p.fs.add_file("TALWORTH.HIS", sample_history());
    session.set_arg(2, c.argument);
    platform::FakeConsole out;  // a fresh stream per case
    EXPECT_EQ(db::history_report(session, out.out()), 0) << c.argument;
    EXPECT_EQ(out.output(), c.expected) << c.argument;
  }
}

TEST_F(HistoryTest, ReportWithoutAFile) {
  EXPECT_EQ(db::history_report(session, platform::out()), 2);
  EXPECT_EQ(p.console.output(), "");
}

TEST_F(HistoryTest, PackKeepsEntriesFromTheDateWithFourDigitYears) {
  p.fs.add_file("TALWORTH.HIS", sample_history());
  session.set_arg(2, "6/1/03");
  session.set_arg(3, "pack");
  EXPECT_EQ(db::history_report(session, platform::out()), 0);
  EXPECT_EQ(p.console.output(), "\nReading history from 6/1/3");
  EXPECT_FALSE(p.fs.contents("TALWORTH.NHS").has_value());
  auto v = entries_of(*p.fs.contents("TALWORTH.HIS"));
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], entry(2003, 6, 1, "MID", "updated", "Bob"));
  EXPECT_EQ(v[3], entry(2026, 7, 1, "3", "added", "Cy"));
  EXPECT_EQ(p.fs.contents("TALWORTH.HIS")->size(), 4 * 86u);
}

TEST_F(HistoryTest, PackWithADateNoCalendarHasKeepsTheFile) {
  for (const char* when : {"13/45", "0/5", "6/0", "12/32/99"}) {
    p.fs.add_file("TALWORTH.HIS", sample_history());
    p.console.clear_output();
    session.set_arg(2, when);
    session.set_arg(3, "PACK");
    EXPECT_EQ(db::history_report(session, platform::out()), 1) << when;
    EXPECT_NE(p.console.output().find("history not packed"), std::string::npos) << when;
    EXPECT_EQ(*p.fs.contents("TALWORTH.HIS"), sample_history()) << when;
    EXPECT_FALSE(p.fs.contents("TALWORTH.NHS").has_value()) << when;
  }
}

TEST_F(HistoryTest, PackThatCannotWriteKeepsTheOldFile) {
  p.fs.add_file("TALWORTH.HIS", sample_history());
  session.set_arg(2, "");
  session.set_arg(3, "PACK");
  p.fs.fail_writes_after(100);
  EXPECT_EQ(db::history_report(session, platform::out()), 1);
  EXPECT_EQ(*p.fs.contents("TALWORTH.HIS"), sample_history());
  EXPECT_FALSE(p.fs.contents("TALWORTH.NHS").has_value());
}

// A link or fifo at TALWORTH.NHS (a stale name, or one planted) is never
// written through; a history that is no regular file is neither read,
// packed nor appended to, and the append says so and fails.
TEST_F(HistoryTest, PlantedNamesAreNeverFollowed) {
  p.fs.add_file("TALWORTH.HIS", sample_history());
  p.fs.links["TALWORTH.NHS"] = "/etc/passwd";
  session.set_arg(2, "6/1/03");
  session.set_arg(3, "PACK");
  EXPECT_EQ(db::history_report(session, platform::out()), 0);
  EXPECT_EQ(entries_of(*p.fs.contents("TALWORTH.HIS")).size(), 4u);
  EXPECT_EQ(p.fs.kind("TALWORTH.NHS"), platform::FileKind::kMissing);

  for (bool is_link : {true, false}) {
    SCOPED_TRACE(is_link ? "link" : "fifo");
    p.fs = platform::FakeFileSystem();
    p.console.clear_output();
    if (is_link) {
      p.fs.links["TALWORTH.HIS"] = "/elsewhere";
    } else {
      p.fs.specials.insert("TALWORTH.HIS");
    }
    EXPECT_EQ(db::history_report(session, platform::out()), 2);
    EXPECT_EQ(p.console.output(), "\nReading history from 6/1/3"
                                  "\nCan't use TALWORTH.HIS: it is not a regular file");
    p.console.clear_output();
    EXPECT_EQ(db::write_history(session.history_file, test_echo, "added", "Jo"),
              base::end_run(base::kExitWriteFailed));
    EXPECT_EQ(p.console.output(), "\nCan't write TALWORTH.HIS: it is not a regular file");
    EXPECT_FALSE(p.fs.contents("TALWORTH.HIS"));
    EXPECT_TRUE(base::write_failed());
    base::set_write_failed(false);
  }
}

// One open file for the run: later entries go to the same file, and a
// failed entry is reported with the reason and returns the result that ends
// the run.
TEST_F(HistoryTest, AFailedEntryIsReportedAndStopsTheCommand) {
  db::set_text(test_echo.areatag, "FOO");
  ASSERT_EQ(db::write_history(session.history_file, test_echo, "added", "Jo"), 0);
  const platform::File* open = session.history_file.get();
  ASSERT_EQ(db::write_history(session.history_file, test_echo, "updated", "Jo"), 0);
  EXPECT_EQ(session.history_file.get(), open);
  const std::string before = *p.fs.contents("TALWORTH.HIS");

  p.fs.fail_writes_after(40);
  EXPECT_EQ(db::write_history(session.history_file, test_echo, "deleted", "Jo"),
            base::end_run(base::kExitWriteFailed));
  EXPECT_EQ(*p.fs.contents("TALWORTH.HIS"), before);
  EXPECT_EQ(p.console.output(), "\nCan't write TALWORTH.HIS: No space left on device");
}

// A batch ends the run when its end finds that the history, or a log, could
// not take what it was given: the failure is reported where it is found and
// the result that ends the run comes back (a single entry does the same).
TEST_F(HistoryTest, ABatchWhoseEndFailsEndsTheRun) {
  struct Case {
    const char* gone;  // the file that goes away during the batch
    bool in_batch;
  } cases[] = {
      {"TALWORTH.HIS", true},
      {"BRINDLE.LOG", true},
      {"BRINDLE.LOG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gone) + (c.in_batch ? " in a batch" : " alone"));
    SetUp();
    ASSERT_EQ(base::open_log("BRINDLE.LOG"), 0);
    db::set_text(test_echo.areatag, "FOO");
    ASSERT_EQ(db::write_history(session.history_file, test_echo, "added", "Jo"), 0);
    p.console.clear_output();
    base::log_message("Updating area FOO");
    int result;
    if (c.in_batch) {
      db::HistoryBatch batch(session.history_file);
      ASSERT_EQ(db::write_history(session.history_file, test_echo, "updated", "Jo"), 0);
      p.fs.remove(c.gone);
      result = batch.end();
    } else {
      p.fs.remove(c.gone);
      result = db::write_history(session.history_file, test_echo, "updated", "Jo");
    }
    EXPECT_EQ(result, base::end_run(base::kExitWriteFailed));
    EXPECT_EQ(p.console.output().rfind(std::string("\nCan't write ") + c.gone + ": ", 0), 0u)
        << p.console.output();
    base::set_write_failed(false);
  }
}

}  // namespace
