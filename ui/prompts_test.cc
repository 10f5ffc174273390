// The console prompts: the one-key answer prompt, the any-key waits with and
// without the time-out, the directory check, the fatal-error exit and
// char_position, driven through the fake console and clock.
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/log.h"
#include "base/result.h"
#include "db/test_session.h"
#include "platform/fake.h"
#include "ui/screen_state.h"

namespace ui {
namespace {

constexpr long kFiveMinutes = 5460;  // ticks of 1/18.2 second

class PromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    db::set_text(session.cfg.logfile, "BRINDLE.LOG");
    ASSERT_EQ(base::open_log(db::text(session.cfg.logfile)), 0);
  }
  void TearDown() override { base::close_logs(); }
  std::string log() { return p.fs.contents("BRINDLE.LOG").value_or(""); }
  // The exit code a result ends the run with (-1: none).
  static int exit_code(int result) {
    return base::ends_run(result) ? base::exit_code_of(result) : -1;
  }
  platform::FakePlatform p;
};

TEST_F(PromptsTest, AskReturnsThePositionOfTheAnswerAndEchoesIt) {
  struct Case {
    const char* keys;
    const char* typed;
    int result;
    const char* echo;
  } cases[] = {
      {"YN\r", "y", 1, "Y"},
      {"YN\r", "N", 2, "N"},
      {"YN\r", "\r", 3, " "},
      {"YN\r", "\x1bqx7n", 2, "N"},  // Esc and keys not in the list are ignored
      {"YNY", "y", 3, "Y"},          // a key that stands twice: the later one
      {"A|B", "|b", 3, "B"},         // "|" is never an answer
      {"UC\n", "\ru", 1, "U"},       // Enter is not the "\n" of the list
      {"KD\r", "d", 2, "D"},
  };
  for (const Case& c : cases) {
    p.console.clear_output();
    p.console.keys.clear();
    p.console.type(c.typed);
    EXPECT_EQ(ask("Sure?", c.keys), c.result) << c.typed;
    EXPECT_EQ(p.console.output(), std::string("Sure? ") + c.echo) << c.typed;
  }
}

TEST_F(PromptsTest, AskIgnoresExtendedKeysAndDiscardsTypeAheadBeforeEachKey) {
  p.console.type_extended(21);  // scan code of the Y key, not a "Y"
  p.console.type("n");
  EXPECT_EQ(ask("Sure?", "YN\r"), 2);
  EXPECT_EQ(p.console.flush_count, 2);
}

// A question that can never be answered ends the run instead of hanging or
// being taken as a yes.
TEST_F(PromptsTest, AskAtEndOfInputEndsTheProgram) {
  for (bool extended : {false, true}) {
    p.console.keys.clear();
    p.console.clear_output();
    p.console.type("q");
    if (extended) p.console.type_key(0);
    EXPECT_EQ(exit_code(ask("Delete (Y/n)?", "YN\r")), 9);
    EXPECT_EQ(p.console.error_output(), "End of input... No answer for interactive option.");
  }
  EXPECT_NE(log().find("  End of input... No answer for interactive option.\r\n"),
            std::string::npos);
}

TEST_F(PromptsTest, WaitKeyTimeoutTakesAWaitingKeyThenSkipsLaterWaits) {
  p.console.type("ab");
  p.console.flush_discards = true;
  EXPECT_EQ(wait_key_timeout(), 0);
  EXPECT_EQ(p.console.output(), "\n - any key - ");
  EXPECT_TRUE(p.console.keys.empty());  // further pending input is discarded
  p.console.clear_output();
  EXPECT_EQ(wait_key_timeout(), 1);
  EXPECT_EQ(p.console.output(), "");
}

// Keys from a pipe are not discarded, but an extended key is still one key:
// its scan code does not stay behind as the answer to the next question.
TEST_F(PromptsTest, WaitKeyTimeoutTakesAnExtendedKeyWhole) {
  p.console.type_extended(89);
  p.console.type("n");
  EXPECT_EQ(wait_key_timeout(), 0);
  ASSERT_EQ(p.console.keys.size(), 1u);
  EXPECT_EQ(p.console.keys.front(), 'n');
}

TEST_F(PromptsTest, WaitKeyTimeoutEndsAfterFiveMinutesOfRunningTimeWhileSleeping) {
  EXPECT_EQ(exit_code(wait_key_timeout()), 9);
  EXPECT_EQ(p.console.error_output(), "Timeout... No keyboard activity for interactive option.");
  EXPECT_NE(log().find("  Timeout... No keyboard activity for interactive option.\r\n"),
            std::string::npos);
  EXPECT_GE(p.clock.ticks, kFiveMinutes);
  // It slept through the wait, about a second at a time, instead of polling.
  EXPECT_GE(p.clock.slept, 290);
  EXPECT_LE(p.clock.slept, 305);
  EXPECT_FALSE(ui::screen_state.keyboard_seen);
}

TEST_F(PromptsTest, WaitKeyTimeoutAfterFiveMinutesOfRunning) {
  p.clock.ticks = kFiveMinutes + 1;
  EXPECT_EQ(exit_code(wait_key_timeout()), 9);
  EXPECT_EQ(p.clock.slept, 0);
  // A key that is already waiting still counts.
  p.console.type("x");
  EXPECT_EQ(wait_key_timeout(), 0);
}

TEST_F(PromptsTest, WaitKeyTimeoutAtEndOfInputTimesOutAtOnce) {
  p.console.type_key(platform::kEndOfInput);
  EXPECT_EQ(exit_code(wait_key_timeout()), 9);
  EXPECT_EQ(p.clock.slept, 0);
  EXPECT_EQ(p.console.error_output(), "Timeout... No keyboard activity for interactive option.");
}

TEST_F(PromptsTest, WaitKeyReadsOneKeyWholeAndEndOfInputCounts) {
  p.console.type_extended(59);
  p.console.type("z");
  EXPECT_EQ(wait_key(), 0);
  EXPECT_EQ(wait_key(), 'z');
  EXPECT_EQ(wait_key(), platform::kEndOfInput);
}

TEST_F(PromptsTest, CheckDirectoryEndsAnExistingPathWithOneBackslash) {
  p.fs.make_directory("MAIL");
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"MAIL", "MAIL\\"},
      {"MAIL\\", "MAIL\\"},
      {"MAIL\\\\", "MAIL\\"},
      {"\\", ""},
      {"\\\\\\", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char buf[80];
    std::strcpy(buf, c.before);
    EXPECT_EQ(check_directory(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, c.after) << c.before;
  }
  EXPECT_EQ(p.console.output(), "");  // nothing asked for what exists
}

TEST_F(PromptsTest, CheckDirectoryOffersToCreateAMissingDirectory) {
  struct Case {
    const char* answer;
    bool created;
  } cases[] = {{"y", true}, {"\r", true}, {"n", false}, {"\x1bN", false}};
  for (const Case& c : cases) {
    p.fs.dirs.erase(platform::FakeFileSystem::key("INBOUND"));
    p.console.clear_output();
    p.console.type(c.answer);
    char buf[80] = "INBOUND\\";
    EXPECT_EQ(check_directory(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "INBOUND\\");
    EXPECT_EQ(p.fs.is_directory("INBOUND"), c.created) << c.answer;
    std::string shown = "\x1b[23;1H\x1b[KDirectory INBOUND not found. Create (Y/n)?  ";
    shown += c.created ? (c.answer[0] == 'y' ? "Y" : " ") : "N";
    if (c.created) shown += "Making directory INBOUND";
    EXPECT_EQ(p.console.output(), shown);
  }
  EXPECT_NE(log().find("  Making directory INBOUND\r\n"), std::string::npos);
}

// A path that fills its buffer is kept as it is rather than written past the
// buffer's end.
TEST_F(PromptsTest, CheckDirectoryNeverWritesPastTheBuffer) {
  p.fs.make_directory("ABCD");
  char buf[6] = "ABCD";
  buf[5] = 'X';
  EXPECT_EQ(check_directory(buf, 5), 0);
  EXPECT_STREQ(buf, "ABCD");
  EXPECT_EQ(buf[5], 'X');
}

TEST_F(PromptsTest, FatalErrorReportsLogsAndExitsWithTheCode) {
  ASSERT_EQ(base::open_error_log(), 0);
  EXPECT_EQ(exit_code(fatal_error("pullers", "out of memory", 4)), 4);
  std::string err = p.console.error_output();
  EXPECT_EQ(err.rfind("\r\nSystem : ", 0), 0u);
  EXPECT_NE(err.find("\npullers: out of memory 4\r\nExiting with errorlevel 4\r\n"),
            std::string::npos);
  EXPECT_NE(p.fs.contents("ERROR.LOG").value_or("").find("  pullers: out of memory 4\r\n"),
            std::string::npos);
}

// Every wait hands back the result that ends the run, and nothing more is
// asked or read: Ctrl-C gives 130; a log that cannot take what it was given
// is found at the flush before the wait and gives 1, after its report and
// before the prompt is shown or a key is read.
TEST_F(PromptsTest, EveryWaitReturnsTheResultThatEndsTheRun) {
  enum class Stop { kCtrlC, kLogFails };
  struct Case {
    const char* what;
    int (*wait)();
    Stop stop;
    int code;
  } cases[] = {
      {"ask", [] { return ask("Sure?", "YN\r"); }, Stop::kCtrlC, base::kExitInterrupted},
      {"ask", [] { return ask("Sure?", "YN\r"); }, Stop::kLogFails, base::kExitWriteFailed},
      {"wait_key_timeout", wait_key_timeout, Stop::kCtrlC, base::kExitInterrupted},
      {"wait_key_timeout", wait_key_timeout, Stop::kLogFails, base::kExitWriteFailed},
      {"wait_key", wait_key, Stop::kLogFails, base::kExitWriteFailed},
      {"check_directory",
       [] {
         char dir[20] = "INBOUND";
         return check_directory(dir, sizeof dir);
       },
       Stop::kCtrlC, base::kExitInterrupted},
      {"check_directory",
       [] {
         char dir[20] = "INBOUND";
         return check_directory(dir, sizeof dir);
       },
       Stop::kLogFails, base::kExitWriteFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    p.console.keys.clear();
    p.console.clear_output();
    if (c.stop == Stop::kCtrlC) {
      p.console.type_key(platform::kCtrlC);
    } else {
      p.console.type("y");
      p.fs.fail_writes_after(0);
      base::log_message("a line the full disk cannot take");
    }
    EXPECT_EQ(exit_code(c.wait()), c.code);
    p.fs.fail_writes_after(-1);
    const std::string out = p.console.output();
    if (c.stop == Stop::kCtrlC) {
      EXPECT_TRUE(platform::interrupted());
      platform::clear_interrupt();
    } else {
      EXPECT_NE(out.find("\nCan't write BRINDLE.LOG: No space left on device"), std::string::npos)
          << out;
      EXPECT_EQ(out.find("Sure?"), std::string::npos) << out;
      EXPECT_EQ(out.find("any key"), std::string::npos) << out;
      EXPECT_EQ(out.find("Create"), std::string::npos) << out;
      EXPECT_EQ(p.console.keys.size(), 1u) << "a key was read";
    }
    EXPECT_FALSE(p.fs.is_directory("INBOUND"));
    ui::screen_state.keyboard_seen = false;
  }
}

TEST(CharPositionTest, CountsTheTerminatingNul) {
  EXPECT_EQ(char_position('b', "abcb"), 1);
  EXPECT_EQ(char_position('\0', "abc"), 3);
  EXPECT_EQ(char_position('\0', ""), 0);
  EXPECT_EQ(char_position('z', "abc"), -1);
  EXPECT_EQ(char_position('a', ""), -1);
}

}  // namespace
}  // namespace ui
