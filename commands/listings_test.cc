// DISPLAY: the option words, the renderings it chooses among, and what it
// shows for an unknown area.
#include "commands/listings.h"

#include <gtest/gtest.h>

#include <string>

#include "db/database.h"
#include "db/test_session.h"
#include "platform/fake.h"

namespace {

using db::set_text;

// Runs DISPLAY on a two-record database in the fake file system, with the index built before each
// test.
class DisplayCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    p.console.out_is_terminal = false;
    std::string data;
    for (const char* tag : {"FIRST", "Second_Echo"}) {
      db::v3echo e;
      e.version = 3;
      set_text(e.areatag, tag);
      set_text(e.ShortDesc, std::string("Title of ") + tag);
      // Only FIRST names a rule file, which leaves Second_Echo as the case without rules.
      if (std::string_view(tag) == "FIRST") set_text(e.RuleFile, "FIRST.RUL");
      data += db::encoded(e);
    }
    p.fs.add_file("BRINDLE.DAT", data);
    session.db.open("BRINDLE.DAT", true);
    ASSERT_TRUE(session.db.is_open());
    ASSERT_EQ(db::build_index(session.db, test_echo), 0);
  }
  // Fills the slots from 2 upwards and runs the command. n ends at the last slot used, so the
  // count is n + 1: {"FIRST", "LIKE"} gives 4, one short of the 5 that LIKE needs for its file
  // name. Output is cleared first, so each expectation sees one call only.
  int display(std::initializer_list<const char*> words) {
    int n = 1;
    session.set_arg(1, "DISPLAY");
    for (const char* w : words) session.set_arg(++n, w);
    session.arg_count = n + 1;
    p.console.clear_output();
    return commands::display_echo(session);
  }
  platform::FakePlatform p;
};

// The lookup comes before the option word is examined, so HTML makes no difference here.
TEST_F(DisplayCommandTest, UnknownTagPrintsNothing) {
  EXPECT_EQ(display({"NOSUCH"}), 1);
  EXPECT_EQ(p.console.output(), "");
  EXPECT_EQ(display({"NOSUCH", "HTML"}), 1);
  EXPECT_EQ(p.console.output(), "");
}

TEST_F(DisplayCommandTest, OptionWordsIgnoreCase) {
  EXPECT_EQ(display({"second_echo"}), 0);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix of
  // the output.
  EXPECT_EQ(p.console.output().rfind("\nSecond_Echo", 0), 0u);
  EXPECT_NE(p.console.output().find("Moderators:"), std::string::npos);
  EXPECT_EQ(display({"SECOND_ECHO", "html"}), 0);
  EXPECT_EQ(p.console.output().rfind("\n<p>\n<a name=\"Second_Echo\">", 0), 0u);
  // An unrecognised option word is no error: it gives the long display.
  EXPECT_EQ(display({"first", "whatever"}), 0);
  EXPECT_EQ(p.console.output().rfind("\nFIRST", 0), 0u);
  EXPECT_NE(p.console.output().find("Moderators:"), std::string::npos);
}

// The record has no moderator, so the form ends right after that keyword.
TEST_F(DisplayCommandTest, ModupdShowsTheSubmissionForm) {
  EXPECT_EQ(display({"Second_Echo", "modupd"}), 0);
  EXPECT_EQ(p.console.output(),
            "\nTAGname Second_Echo\nTITLe   Title of Second_Echo\nMODerator ");
}

TEST_F(DisplayCommandTest, LikeNeedsALoadableFormatFile) {
  // Fails on the word count alone, before any file is looked for.
  EXPECT_EQ(display({"FIRST", "LIKE"}), 1);
  EXPECT_EQ(p.console.output(), "");
  EXPECT_EQ(display({"FIRST", "like", "MISSING"}), 1);
  EXPECT_EQ(p.console.output(), "");
  p.fs.add_file("CARD.FMT", "[%Tag] %Titl\n");
  // The name is given without its extension, yet CARD.FMT is found.
  EXPECT_EQ(display({"FIRST", "Like", "CARD"}), 0);
  EXPECT_EQ(p.console.output(), "[FIRST] Title of FIRST\n");
}

TEST_F(DisplayCommandTest, RulesPagesTheRuleFile) {
  // The configured path ends in a backslash while the file is added with a forward slash; the
  // lookup has to treat them alike.
  set_text(session.cfg.rulepath, "RULES\\");
  p.fs.add_file("RULES/FIRST.RUL", "Be nice.\r\n");
  // The key is queued beforehand because the pager stops at its "any key" prompt during the call.
  p.console.type("Q");
  EXPECT_EQ(display({"FIRST", "rules"}), 0);
  EXPECT_EQ(p.console.output(),
            "\nReading rule file \"FIRST.RUL\" for area FIRST \nBe nice.\n\n - any key - ");
  // Without a rule file the pager shows nothing.
  EXPECT_EQ(display({"Second_Echo", "RULES"}), 0);
  EXPECT_EQ(p.console.output(), "");
}

}  // namespace
