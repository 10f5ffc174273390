// The main menu on the fakes: its screen, the keys and their actions, the
// pauses, the end of input, and the database change of key C.
#include "frame/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "base/result.h"
#include "db/config.h"
#include "db/database.h"
#include "db/records.h"
#include "db/test_session.h"
#include "frame/app.h"
#include "platform/fake.h"
#include "platform/keys.h"
#include "ui/prompts.h"
#include "ui/screen_state.h"

namespace frame {
namespace {

// The search moves on by one character after each hit, so overlapping hits count as well: three
// beeps in a row hold "\a\a" twice.
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The bytes of one record as a database file holds them; joining several gives a file with that
// many echoes, in that order.
std::string echo_record(const char* tag) {
  db::v3echo e;
  e.version = 3;
  db::set_text(e.areatag, tag);
  db::set_text(e.ShortDesc, std::string("All about ") + tag);
  return db::encoded(e);
}

// The whole menu text as printed. It includes the database name, so it matches only while the
// configuration names BRINDLE.DAT; after a change of database the C line differs.
constexpr const char* kMenu =
    "Main Menu\n\nA - Add echo to list\nB - Browse echoes\nC - Change database (BRINDLE.DAT)\n"
    "D - Drop echo from list\nE - Edit echoes\nF - Find echo in list\nG - Group alphabetically\n"
    "L - Long List of echoes\nO - cOnfiguration\nS - Short List of echoes\n"
    "? - Command line syntax\nQ - Quit\nOption:  ";

class MenuTest : public ::testing::Test {
 protected:
  // The order matters: the log needs its path from the configuration, the file must exist before
  // it is opened, and the index is built from the open database. The output is cleared last, so
  // that the tests see only what the menu wrote.
  void SetUp() override {
    reset_state();
    p.console.out_is_terminal = false;  // the text without screen sequences
    db::set_text(session.cfg.database, "BRINDLE.DAT");
    db::set_text(session.cfg.logfile, "BRINDLE.LOG");
    ASSERT_EQ(base::open_log(db::text(session.cfg.logfile)), 0);
    p.fs.add_file("BRINDLE.DAT", echo_record("HOME") + echo_record("GARDEN"));
    session.db.open("BRINDLE.DAT", false);
    ASSERT_EQ(db::build_index(session.db, test_echo), 0);
    p.console.clear_output();
  }
  // The session is not a member of the fixture, so what a test did to it is wiped here as well as
  // in SetUp.
  void TearDown() override { reset_state(); }
  std::string out() { return p.console.output(); }

  platform::FakePlatform p;
};

TEST_F(MenuTest, TheMenuWaitsOnceThenShowsItsChoices) {
  p.console.type("xq");  // x ends the first wait
  EXPECT_EQ(mainmenu(session), 0);
  // Full equality: clearing the screen and showing the banner may add nothing to this output, and
  // the q comes back as a capital.
  EXPECT_EQ(out(), std::string("\n - any key - ") + kMenu + "Q");
  EXPECT_EQ(session.menu_flag, 1);
  EXPECT_NE(p.fs.contents("BRINDLE.LOG")->find("Bringing up program menu\r\n"),
            std::string::npos);
}

TEST_F(MenuTest, KeysWithoutAnActionRedrawTheMenu) {
  // A function key beeps twice; a key without an action redraws at once;
  // lower-case letters work like capitals; later redraws do not wait again.
  p.console.type("x");
  p.console.type_extended(platform::scan::kF1);
  p.console.type("z?");
  p.console.type_extended(platform::scan::kF10);  // ends the pause, with beeps
  p.console.type("q");
  EXPECT_EQ(mainmenu(session), 0);
  std::string o = out();
  // Four menus: the first, then one each after F1, z and the pause that follows the usage text.
  // The q is typed at the fourth.
  EXPECT_EQ(count_of(o, "Main Menu"), 4u);
  EXPECT_EQ(count_of(o, " - any key - "), 2u);  // the first wait and the pause after ?
  EXPECT_EQ(count_of(o, "\a\a"), 2u);
  // The beeps and the Z are followed directly by the next menu, with no pause between them.
  EXPECT_NE(o.find(std::string("Option:  \a\a") + kMenu + "Z" + kMenu + "?"), std::string::npos);
  EXPECT_NE(o.find("Verbose usage: Brindle"), std::string::npos);
  EXPECT_NE(o.find("No options displays interactive menu\n - any key - \a\a" + std::string(kMenu)),
            std::string::npos);
}

TEST_F(MenuTest, TheEndOfInputLeavesTheMenu) {
  struct Case {
    const char* what;
    // Numbers rather than a string, because the second case ends in the 0 that opens an extended
    // key and a C string would stop there.
    std::vector<int> keys;
  } cases[] = {
      {"at the menu", {'x'}},
      {"inside an extended key", {'x', 0}},
      {"at the pause after an action", {'x', '?'}},
  };
  for (const Case& c : cases) {
    for (int k : c.keys) p.console.type_key(k);
    EXPECT_EQ(mainmenu(session), 0) << c.what;
    // The flag outlives a call of mainmenu(). Cleared, it makes the next case begin with the first
    // wait again, which its x is meant to end; otherwise the x would be read as a menu key.
    ui::screen_state.keyboard_seen = false;
  }
}

TEST_F(MenuTest, CtrlCLeavesTheMenu) {
  struct Case {
    const char* what;
    const char* keys;
    const char* last;  // the end of the output
  } cases[] = {
      {"at the menu", "x\x03", "Option:  "},
      {"at the pause after an action", "x?\x03", " - any key - "},
      // ADD given up at its first prompt: the menu ends without its pause.
      {"inside an action", "xa\x03", "no echo added"},
  };
  for (const Case& c : cases) {
    // An interrupt left over from the case before would satisfy the check below without any Ctrl-C
    // having been read.
    platform::clear_interrupt();
    p.console.clear_output();
    p.console.type(c.keys);
    EXPECT_EQ(mainmenu(session), 0) << c.what;
    EXPECT_TRUE(platform::interrupted()) << c.what;
    std::string o = out();
    EXPECT_EQ(o.substr(o.size() - std::string(c.last).size()), c.last) << c.what;
    // Nothing is left over, so the menu went on as far as the Ctrl-C and did not leave at an
    // earlier key.
    EXPECT_TRUE(p.console.keys.empty()) << c.what;
    ui::screen_state.keyboard_seen = false;
  }
  // The ADD that was given up has written nothing: the file still holds the two records byte for
  // byte.
  EXPECT_EQ(p.fs.contents("BRINDLE.DAT"), echo_record("HOME") + echo_record("GARDEN"));
}

TEST_F(MenuTest, UnattendedTheFirstWaitEndsTheProgram) {
  // No key is typed at all. The first wait then gives a result that ends the run, which mainmenu()
  // hands on unchanged, unlike the plain 0 for input that ends at the menu itself.
  EXPECT_EQ(mainmenu(session), base::end_run(base::kExitNoAnswer));
}

TEST_F(MenuTest, FindAndEditAskForTheTag) {
  // The x ends the first wait, f asks for a tag, Return closes it and the blank ends the pause.
  // The tag is typed in small letters and still has to find GARDEN.
  p.console.type("xfgarden\r ");
  p.console.type("fnone\r ");
  p.console.type("enone\r q");
  EXPECT_EQ(mainmenu(session), 0);
  std::string o = out();
  EXPECT_EQ(count_of(o, "\nEnter areatag to find : "), 3u);
  EXPECT_NE(o.find("\nGARDEN              \n     All about GARDEN"), std::string::npos);
  // The newline right after "area" tells the answer of F from that of E, which goes on with a
  // hint. The empty line comes from the message's own newline and the one that opens the pause.
  EXPECT_NE(o.find("none\nCan't find area\n\n - any key - "), std::string::npos);
  EXPECT_NE(o.find("none\nCan't find area; get short list and retry\n\n - any key - "),
            std::string::npos);
}

TEST_F(MenuTest, ShortAndLongLists) {
  // Keys waiting during a listing would halt it, so each list is the last
  // key typed (the end of input then leaves the menu).
  p.console.type("xs");
  EXPECT_EQ(mainmenu(session), 0);
  EXPECT_TRUE(out().ends_with(
      "S\nHOME                All about HOME\nGARDEN              All about GARDEN\n - any key - "))
      << out();
  p.console.clear_output();
  // No x this time: the keyboard was seen in the run above, so the menu comes up without the first
  // wait.
  p.console.type("l");
  EXPECT_EQ(mainmenu(session), 0);
  EXPECT_NE(out().find("L\nHOME                \n     All about HOME"), std::string::npos) << out();
  EXPECT_NE(out().find("\n     All about GARDEN"), std::string::npos);
}

TEST_F(MenuTest, ChangeDatabaseOpensTheChosenFile) {
  p.fs.add_file("OTHER.DAT", echo_record("AWAY"));
  p.console.type("xc\r");  // the preset mask
  p.console.type_extended(platform::scan::kDown);
  p.console.type("\r q");  // BRINDLE.DAT, OTHER.DAT: the second
  EXPECT_EQ(mainmenu(session), 0);
  EXPECT_EQ(db::text(session.cfg.database), "OTHER.DAT");
  // OTHER.DAT holds one record and BRINDLE.DAT two, so a size of 1 shows that the session has let
  // go of the old file.
  EXPECT_EQ(session.db.size(), 1u);
  EXPECT_NE(out().find("C - Change database (OTHER.DAT)"), std::string::npos);
  EXPECT_EQ(db::find_echo(session.db, test_echo, "AWAY"), 0);
}

TEST_F(MenuTest, ADatabaseThatCannotBeOpenedAgainEndsTheMenu) {
  // Denied only now, after SetUp has opened the file, so it is the reopening that fails.
  p.fs.deny_open("BRINDLE.DAT");
  p.console.type("xc\r\x1b q");  // nothing chosen: the configured path again
  EXPECT_EQ(mainmenu(session), 13);
  EXPECT_TRUE(out().ends_with("Error encountered while opening BRINDLE.DAT")) << out();
  // The blank and the q are still waiting: the menu returned at once, without its pause.
  EXPECT_EQ(p.console.keys.size(), 2u);
}

TEST_F(MenuTest, ADatabaseLostInTheConfigurationEditorEndsTheMenu) {
  p.fs.add_file("BRINDLE.CFG", db::encoded(session.cfg));
  p.fs.deny_open("BRINDLE.DAT");
  p.console.type("xo\x1b q");  // Esc leaves the editor, which reopens the database
  // For key O, 13 is the one result that leaves the menu without being a result that ends the run.
  EXPECT_EQ(mainmenu(session), 13);
  EXPECT_TRUE(out().ends_with("Error encountered while opening BRINDLE.DAT")) << out();
}

TEST_F(MenuTest, TheMenuCommandRunsTheMenu) {
  session.set_arg(1, "MENU");
  // The program's name and the command word.
  session.arg_count = 2;
  p.console.type("xq");
  EXPECT_EQ(run_command(session), 0);
  EXPECT_EQ(session.menu_flag, 1);
  EXPECT_NE(out().find(kMenu), std::string::npos);
}

TEST_F(MenuTest, TheProgramWithoutArgumentsRunsTheMenu) {
  // Drops the session prepared by SetUp, so that brindle_main() has to get its configuration and
  // database from the files itself.
  reset_state();
  p.fs.add_file("BRINDLE.CFG", db::encoded(db::default_config()));
  p.fs.make_directory("MAIL");
  p.fs.make_directory("RULES");
  p.console.clear_output();
  p.console.type("xq");
  const char* argv[] = {"brindle"};
  EXPECT_EQ(brindle_main(session, 1, argv), 0);
  // Also requires the default configuration to name BRINDLE.DAT, as that name is part of the
  // expected text.
  EXPECT_NE(out().find(kMenu), std::string::npos);
  EXPECT_EQ(out().find("Verbose usage"), std::string::npos);
}

}  // namespace
}  // namespace frame
