// The system log and the error log: the time stamp, line ends, the length
// limit, the separator of each run and a log that cannot be opened.
#include "base/log.h"

#include <gtest/gtest.h>

#include <string>

#include "base/result.h"
#include "platform/fake.h"

namespace base {
namespace {

const std::string kSeparator(45, '-');

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_logs();
    p.clock.set(2000, 1, 5, 11, 39, 12);
  }
  void TearDown() override { reset_logs(); }
  std::string log() { return p.fs.contents("BRINDLE.LOG").value_or("<none>"); }
  platform::FakePlatform p;
  std::string path = "BRINDLE.LOG";
};

TEST_F(LogTest, LineHasStampTwoBlanksMessageAndCrLf) {
  ASSERT_EQ(open_log(path), 0);
  EXPECT_EQ(log_message("Deleting %s", "MYECHO"), 1);
  EXPECT_EQ(log(), " 5-Jan-00 11:39  " + kSeparator + "\r\n" +
                       " 5-Jan-00 11:39  Deleting MYECHO\r\n");
}

TEST_F(LogTest, StampFieldsAcrossDates) {
  struct Case {
    int y, mo, d, h, mi;
    const char* stamp;
  } cases[] = {
      {2000, 1, 5, 11, 39, " 5-Jan-00 11:39"},
      {1999, 12, 31, 23, 59, "31-Dec-99 23:59"},
      {2026, 10, 10, 0, 5, "10-Oct-26 00:05"},
      {2009, 2, 9, 7, 0, " 9-Feb-09 07:00"},
  };
  for (const Case& c : cases) {
    p.fs.files.clear();
    close_logs();
    ASSERT_EQ(open_log(path), 0);
    p.clock.set(c.y, c.mo, c.d, c.h, c.mi, 30);
    log_message("x");
    std::string text = log();
    std::string last = text.substr(text.rfind("\r\n", text.size() - 3) + 2);
    EXPECT_EQ(last, std::string(c.stamp) + "  x\r\n") << c.stamp;
    EXPECT_EQ(std::string(c.stamp).size(), 15u);
  }
}

TEST_F(LogTest, EachRunAppendsOnlyASeparator) {
  p.fs.add_file("BRINDLE.LOG", "old line\r\n");
  ASSERT_EQ(open_log(path), 0);
  close_logs();
  ASSERT_EQ(open_log(path), 0);
  close_logs();
  std::string sep = " 5-Jan-00 11:39  " + kSeparator + "\r\n";
  EXPECT_EQ(log(), "old line\r\n" + sep + sep);
}

TEST_F(LogTest, MessageIsCutAfter511Characters) {
  ASSERT_EQ(open_log(path), 0);
  std::string exact(511, 'a');
  std::string longer(600, 'b');
  log_message("%s", exact.c_str());
  log_message("%s", longer.c_str());
  std::string text = log();
  EXPECT_NE(text.find("  " + exact + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("  " + std::string(511, 'b') + "\r\n"), std::string::npos);
  EXPECT_EQ(text.find(std::string(512, 'b')), std::string::npos);
}

// An empty message still ends its line: the next entry must not run on
// behind a bare stamp.
TEST_F(LogTest, EmptyMessageKeepsTheNextLineApart) {
  ASSERT_EQ(open_log(path), 0);
  p.fs.files.clear();
  ASSERT_EQ(open_log(path), 0);
  std::string before = log();
  log_message("%s", "");
  log_message("next");
  EXPECT_EQ(log().substr(before.size()), " 5-Jan-00 11:39  \r\n 5-Jan-00 11:39  next\r\n");
}

TEST_F(LogTest, ErrorLogIsItsOwnFile) {
  ASSERT_EQ(open_log(path), 0);
  ASSERT_EQ(open_error_log(), 0);
  log_error("pullers: no memory %d", 3);
  EXPECT_EQ(p.fs.contents("ERROR.LOG").value_or(""),
            " 5-Jan-00 11:39  " + kSeparator + "\r\n 5-Jan-00 11:39  pullers: no memory 3\r\n");
  EXPECT_EQ(log().find("pullers"), std::string::npos);
}

TEST_F(LogTest, LogThatCannotBeOpenedIsSilentlyAbsent) {
  p.fs.deny_open("BRINDLE.LOG");
  EXPECT_EQ(open_log(path), 2);
  EXPECT_EQ(log_message("lost"), 1);
  EXPECT_FALSE(p.fs.contents("BRINDLE.LOG").has_value());
}

TEST_F(LogTest, ConfiguredPathIsUsed) {
  p.fs.make_directory("LOGS");
  path = "LOGS\\MOD.LOG";
  ASSERT_EQ(open_log(path), 0);
  log_message("here");
  EXPECT_NE(p.fs.contents("LOGS/MOD.LOG").value_or("").find("  here\r\n"), std::string::npos);
}

// Lines reach the disk at the flush points; a log that cannot take a line
// is cut back to its last whole line, closed for the run, and the failure is
// reported on the console and in the error log (when that can take it).
TEST_F(LogTest, AFailedLineIsTakenBackAndReported) {
  ASSERT_EQ(open_log(path), 0);
  ASSERT_EQ(open_error_log(), 0);
  log_message("whole");
  ASSERT_EQ(flush_logs(), 0);
  const std::string before = log();
  p.fs.fail_writes_after(10);
  log_message("this line does not fit");
  EXPECT_EQ(flush_logs(), end_run(kExitWriteFailed));
  p.fs.fail_writes_after(-1);
  EXPECT_EQ(log(), before);
  EXPECT_EQ(p.console.output(), "\nCan't write BRINDLE.LOG: No space left on device");
  // The error log was on the same full disk: it holds whole lines only.
  const std::string errors = *p.fs.contents("ERROR.LOG");
  EXPECT_EQ(errors.substr(errors.size() - 2), "\r\n");
  EXPECT_TRUE(write_failed());
  EXPECT_EQ(exit_code_of_run(0), kExitWriteFailed);
  EXPECT_EQ(exit_code_of_run(9), 9);
  log_message("no log any more");
  EXPECT_EQ(log(), before);
}

}  // namespace
}  // namespace base
