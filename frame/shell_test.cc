// The command shell and the batch runner: lines split into the argument
// table, EXIT, help requests and unknown words, the end of input, and batch
// files with their edge cases.
#include "frame/shell.h"

#include <gtest/gtest.h>

#include <string>

#include "db/test_session.h"
#include "frame/app.h"
#include "base/log.h"
#include "platform/fake.h"

namespace frame {
namespace {

// MSGS gets this reply each time it is run, while CONVERT as these tests use it prints nothing, so
// counting this text tells how many MSGS lines reached run_command.
const char* const kSorry = "\a\a\nSorry - that option is not available here.\a\a\n";

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The fake platform is a member and so is new for each test, but the session is a global shared by
// the whole test program; it is therefore reset both before and after each test.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: it replaces the whole session and resets the logs, so a log name set or a
    // log opened earlier would be lost.
    reset_state();
    p.console.out_is_terminal = false;
    db::set_text(session.cfg.logfile, "BRINDLE.LOG");
    ASSERT_EQ(base::open_log(db::text(session.cfg.logfile)), 0);
  }
  void TearDown() override { reset_state(); }
  std::string out() { return p.console.output(); }
  // A log file that does not exist reads as empty text, so a search in it fails as an ordinary
  // expectation.
  std::string log() { return p.fs.contents("BRINDLE.LOG").value_or(""); }

  platform::FakePlatform p;
};

TEST_F(ShellTest, LinesAreSplitIntoTheArgumentSlots) {
  struct Case {
    const char* line;
    int words;
    std::vector<const char*> slots;  // slots 1 to 14
  } cases[] = {
      {"LIST SHORT", 2, {"LIST", "SHORT"}},
      {"   update   ECHO  /YYNN  ", 3, {"update", "ECHO", "/YYNN"}},
      {"", 0, {}},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", 14,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}},
  };
  for (const Case& c : cases) {
    // Stale text in every slot shows whether the split really clears the slots after the last
    // word, and leaves those above 14 alone.
    for (int i = 1; i < db::Session::kArgSlots; ++i) session.set_arg(i, "old");
    session.arg_count = db::Session::kArgSlots;
    EXPECT_EQ(split_into_arguments(session, c.line), c.words) << c.line;
    EXPECT_EQ(session.arg_count, c.words + 1) << c.line;
    for (int i = 1; i <= 14; ++i) {
      std::string want = i <= static_cast<int>(c.slots.size()) ? c.slots[i - 1] : "";
      EXPECT_EQ(std::string(session.args[i].data()), want) << c.line << " slot " << i;
    }
    // Slots 15 onwards keep what they held.
    EXPECT_EQ(std::string(session.args[15].data()), "old") << c.line;
  }
  split_into_arguments(session, std::string(50, 'W'));
  EXPECT_EQ(session.arg(1), std::string(39, 'W'));  // cut to the slot
}

TEST_F(ShellTest, ShellRunsLinesUntilExit) {
  // Four lines are consumed, the second one empty, which gives the four prompts counted below; the
  // five keys after "Exit" and its Enter must stay in the queue.
  p.console.type("msgs\r\rLIST ?\rExit\rMSGS\r");
  EXPECT_EQ(command_shell(session), 0);
  std::string o = out();
  EXPECT_TRUE(o.starts_with("\nStarting Talworth Operating System\n\nTalworth OS: msgs\n")) << o;
  EXPECT_EQ(count_of(o, "\n\nTalworth OS: "), 4u);
  EXPECT_EQ(count_of(o, kSorry), 1u);  // the line after EXIT is not read
  EXPECT_NE(o.find("LIST <SHORT|LONG"), std::string::npos);  // the help text
  // The empty line and EXIT match no command.
  EXPECT_EQ(count_of(o, "\n\n "), 2u);
  EXPECT_TRUE(o.ends_with("Exit\n\n \nExiting Talworth Operating System")) << o;
  EXPECT_EQ(p.console.keys.size(), 5u);  // "MSGS\r" left unread
  EXPECT_NE(log().find("Starting Talworth Operating System\r\n"), std::string::npos);
  // EXIT goes through run_command before the loop ends, so it is logged like other commands, in
  // upper case although typed as "Exit".
  EXPECT_NE(log().find("Executing verbose options EXIT\r\n"), std::string::npos);
  EXPECT_NE(log().find("Exiting Talworth Operating System\r\n"), std::string::npos);
}

TEST_F(ShellTest, EveryCaseOfExitEndsTheShell) {
  // Only the first word decides, and leading blanks are skipped, so the last case ends the shell
  // too.
  for (const char* word : {"EXIT", "exit", "eXiT", "  exit  now"}) {
    p.console.clear_output();
    p.console.type(word);
    p.console.type("\r");
    EXPECT_EQ(command_shell(session), 0) << word;
    EXPECT_EQ(count_of(out(), "Talworth OS: "), 1u) << word;
  }
  // EXITING is not EXIT.
  p.console.type("EXITING\rEXIT\r");
  command_shell(session);
  // The output was not cleared after the loop: one prompt remains from its last round, and EXITING
  // and EXIT add two.
  EXPECT_EQ(count_of(out(), "Talworth OS: "), 3u);
}

TEST_F(ShellTest, TheEndOfInputEndsTheShell) {
  p.console.type("MSGS");  // typed, but no Enter before the end
  EXPECT_EQ(command_shell(session), 0);
  EXPECT_EQ(count_of(out(), kSorry), 1u);  // the last line still runs
  EXPECT_TRUE(out().ends_with("\nExiting Talworth Operating System"));

  p.console.clear_output();
  EXPECT_EQ(command_shell(session), 0);  // nothing at all
  EXPECT_EQ(count_of(out(), "Talworth OS: "), 1u);
  // An empty line at the end of input leaves the loop before run_command, so not even the reply to
  // an unmatched command appears.
  EXPECT_EQ(count_of(out(), "\n "), 0u);
}

TEST_F(ShellTest, BatchRunsTheLinesOfItsFile) {
  // Three lines without EXIT, the last without a newline; blank lines and a
  // line of blanks between them are skipped.
  p.fs.add_file("JOBS.BAT", "MSGS\r\n\r\n   \r\nconvert  now\r\nlist ?");
  session.set_arg(2, "JOBS.BAT");
  session.arg_count = 3;
  EXPECT_EQ(run_batch(session), 0);
  // Each word is echoed as typed with one blank after it, hence the blank before each line end and
  // the single blank inside "convert now".
  EXPECT_EQ(out(),
            std::string("\nRunning Talworth batch file JOBS.BAT...\nMSGS \n") + kSorry +
                "convert now \nlist ? \n"
                "LIST <SHORT|LONG|LIKE <format file>|OUTDATED|DELETED|ACTIVE.\n\t  "
                "|UNLISTED|@<group>|![areafile]|#<node>|^<moderator> >");
  EXPECT_NE(log().find("Running Talworth batch file JOBS.BAT...\r\n"), std::string::npos);
  EXPECT_NE(log().find("Executing verbose options CONVERT NOW\r\n"), std::string::npos);
}

TEST_F(ShellTest, BatchStopsAfterExit) {
  p.fs.add_file("JOBS.BAT", "MSGS\nexit\nMSGS\n");
  session.set_arg(2, "JOBS.BAT");
  session.arg_count = 3;
  EXPECT_EQ(run_batch(session), 0);
  EXPECT_EQ(count_of(out(), kSorry), 1u);
  EXPECT_TRUE(out().ends_with("exit \n\n ")) << out();
}

TEST_F(ShellTest, BatchLineEdgeCases) {
  // More than 14 words: only 14 reach the command. An over-long line is cut
  // to 127 characters; its tail is not a command of its own.
  std::string words = "CONVERT 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16";
  // The 127 characters kept are "CONVERT " (8) and 119 of the x's, so MSGS is cut off. The second
  // word is then cut again, to the 39 characters a slot holds, and two words give an argument
  // count of 3.
  std::string long_line = "CONVERT " + std::string(200, 'x') + " MSGS";
  p.fs.add_file("JOBS.BAT", words + "\n" + long_line + "\n");
  session.set_arg(2, "JOBS.BAT");
  session.arg_count = 3;
  session.set_arg(20, "kept");
  EXPECT_EQ(run_batch(session), 0);
  EXPECT_NE(out().find("CONVERT 2 3 4 5 6 7 8 9 10 11 12 13 14 \n"), std::string::npos);
  EXPECT_EQ(out().find("15"), std::string::npos);
  EXPECT_EQ(out().find(kSorry), std::string::npos);
  EXPECT_EQ(session.arg_count, 3);
  EXPECT_EQ(session.arg(2), std::string(39, 'x'));
  EXPECT_EQ(std::string(session.args[20].data()), "kept");
}

TEST_F(ShellTest, BatchWithoutAFileRunsNothing) {
  session.arg_count = 2;
  EXPECT_EQ(run_batch(session), 1);  // no name
  EXPECT_EQ(out(), "");

  session.set_arg(2, "NONE.BAT");
  session.arg_count = 3;
  EXPECT_EQ(run_batch(session), 1);
  // The "Running" line is printed before the file is opened, so it precedes the error.
  EXPECT_EQ(out(),
            "\nRunning Talworth batch file NONE.BAT...\nError encountered while opening NONE.BAT");
  EXPECT_NE(log().find("Error encountered while opening NONE.BAT\r\n"), std::string::npos);
}

// Eight levels each run MSGS, and the ninth call is refused before it opens the file. Its result 1
// does not end the run, so each of the eight levels goes on to its CONVERT line. The depth counter
// is private to the shell's source and out of reach of reset_state; later tests rely on it falling
// back to 0 as the levels return.
TEST_F(ShellTest, ABatchFileThatRunsItselfStops) {
  p.fs.add_file("LOOP.BAT", "MSGS\nBATCH LOOP.BAT\nCONVERT\n");
  session.set_arg(2, "LOOP.BAT");
  session.arg_count = 3;
  EXPECT_EQ(run_batch(session), 0);
  EXPECT_EQ(count_of(out(), kSorry), static_cast<size_t>(kBatchDepthMax));
  EXPECT_EQ(count_of(out(), "Batch files nested too deeply: LOOP.BAT not run"), 1u);
  EXPECT_EQ(count_of(out(), "CONVERT \n"), static_cast<size_t>(kBatchDepthMax));
}

TEST_F(ShellTest, TheCommandTableReachesShellAndBatch) {
  p.fs.add_file("ONE.BAT", "MSGS\n");
  // The nested path is run_command, the shell, run_command again, then the batch runner. The name
  // is typed in lower case, and the one MSGS reply shows that ONE.BAT was still found.
  p.console.type("batch one.bat\rEXIT\r");
  session.set_arg(1, "OS");
  session.arg_count = 2;
  EXPECT_EQ(run_command(session), 0);
  EXPECT_EQ(count_of(out(), "Running Talworth batch file one.bat..."), 1u);
  EXPECT_EQ(count_of(out(), kSorry), 1u);
  EXPECT_EQ(session.menu_flag, 0);
}

}  // namespace
}  // namespace frame
