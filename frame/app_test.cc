// Start-up and dispatch on the fakes: the argument table, help requests, the
// switches, the configuration and database steps with their exit codes, the
// single-letter option scanner and the verbose command table.
#include "frame/app.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "db/config.h"
#include "db/records.h"
#include "db/test_session.h"
#include "platform/fake.h"

namespace frame {
namespace {

const char* const kSorry = "\a\a\nSorry - that option is not available here.\a\a\n";

std::string echo_record(const char* tag, int version = 3) {
  db::v3echo e;
  e.version = static_cast<int8_t>(version);
  db::set_text(e.areatag, tag);
  return db::encoded(e);
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    reset_state();
    p.console.out_is_terminal = false;  // plain text: no banner, no sequences
  }
  ~StartupTest() override { reset_state(); }

  // A ready directory: the default configuration and a database of two echoes.
  void prepare(const std::string& database = echo_record("ONE") + echo_record("TWO")) {
    p.fs.add_file("BRINDLE.CFG", db::encoded(db::default_config()));
    p.fs.add_file("BRINDLE.DAT", database);
    p.fs.make_directory("MAIL");
    p.fs.make_directory("RULES");
  }
  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "brindle");
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    return brindle_main(session, static_cast<int>(argv.size()), argv.data());
  }
  std::string out() { return p.console.output(); }
  std::string err() { return p.console.error_output(); }
  // The error stream without the index notices, which go there when
  // standard output is not a terminal.
  std::string err_text() {
    static const std::regex kNotice(
        "Allocating index space for [0-9]+ entries in selected database\n");
    return std::regex_replace(err(), kNotice, "");
  }
  std::string log() { return p.fs.contents("BRINDLE.LOG").value_or(""); }
  platform::FakePlatform p;
};

TEST_F(StartupTest, QuestionMarkShowsUsageBeforeTheConfiguration) {
  EXPECT_EQ(run({"?"}), 0);
  EXPECT_EQ(out().substr(0, 46), "\n\nVerbose usage: Brindle <COMMAND> <OPTIONS>\n ");
  EXPECT_NE(out().find("\n     No options displays interactive menu"), std::string::npos);
  EXPECT_FALSE(p.fs.exists("BRINDLE.CFG"));
  EXPECT_FALSE(p.fs.exists("BRINDLE.LOG"));
}

// Asking for help in an empty directory answers on standard output and
// leaves the directory as it was: no settings file, no log, no database.
TEST_F(StartupTest, HelpAndVersionTouchNoFile) {
  struct Case {
    const char* arg;
    std::string begins;
  };
  const Case cases[] = {
      {"--help", "Usage: brindle                         the interactive main menu\n"},
      {"--version", "brindle 3.31\n"},
      {"-?", "\nCryptic usage: Brindle -<option><option|argument>\n  -?      = show options"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    reset_state();
    p.console.clear_output();
    EXPECT_EQ(run({c.arg}), 0);
    EXPECT_EQ(out().substr(0, c.begins.size()), c.begins);
    EXPECT_EQ(err(), "");
    EXPECT_TRUE(p.fs.files.empty());
  }
  EXPECT_EQ(out(), "\nCryptic usage: Brindle -<option><option|argument>"
                   "\n  -?      = show options\t\t\t\t"
                   "\n  -a      = add echo\t\t\t\t\t\t"
                   "\n  -d<tag> = drop from list\t\t\t\t"
                   "\n  -e<tag> = *edit echo             \t"
                   "\n  -f<tag> = find and display\t\t\t"
                   "\n  -g      = sort (group) alpha.     "
                   "\n  -b      = pack talworth           "
                   "\n  -s -l   = short/long list \t\t\t"
                   "\n  -c      = configuration editor\t\t"
                   "\n     No options displays interactive menu");
}

// The options usage with other options still runs them, so it reads the
// settings as before.
TEST_F(StartupTest, OptionsUsageAmongOtherOptionsRunsThem) {
  prepare();
  EXPECT_EQ(run({"-?g"}), 0);
  EXPECT_NE(out().find("\nCryptic usage: Brindle"), std::string::npos);
  EXPECT_NE(log().find("Executing command line options ?\r\n"), std::string::npos);
  EXPECT_NE(log().find("Executing command line options g\r\n"), std::string::npos);
}

TEST_F(StartupTest, HelpRequestsOnTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  const std::string list_help =
      "LIST <SHORT|LONG|LIKE <format file>|OUTDATED|DELETED|ACTIVE.\n\t  "
      "|UNLISTED|@<group>|![areafile]|#<node>|^<moderator> >";
  const Case cases[] = {
      {{"LIST", "?"}, list_help},
      {{"list", "?x"}, list_help},  // slot 2 need only begin with "?"
      {{"D", "?"}, ""},      // no table word is a prefix of D
      {{"DROPX", "?"}, "DROP <areatag> = delete an echo from the database.\n"},
      {{"MENU", "?"}, ""},   // entries without a help text
      {{"FIX", "?"}, "FIX function only valid in TALWORTH.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    reset_state();
    p.console.clear_output();
    EXPECT_EQ(run(c.args), 0);
    EXPECT_EQ(out(), c.output);
    EXPECT_FALSE(p.fs.exists("BRINDLE.CFG"));
  }
}

TEST_F(StartupTest, ArgumentLengthAndCount) {
  prepare();
  EXPECT_EQ(run({std::string(40, 'x')}), 1);
  EXPECT_EQ(out(), "\n\aArgument too long\n");
  EXPECT_FALSE(p.fs.exists("BRINDLE.LOG"));

  reset_state();
  p.console.clear_output();
  EXPECT_EQ(run({std::string(39, 'x')}), 0);  // fits; matches no command
  EXPECT_EQ(out().substr(out().size() - 2), "\n ");

  reset_state();
  p.console.clear_output();
  EXPECT_EQ(run(std::vector<std::string>(30, "x")), 1);  // 31 slots needed
  EXPECT_EQ(out(), "\n\aToo many arguments\n");
  reset_state();
  EXPECT_EQ(run(std::vector<std::string>(29, "x")), 0);

  // A long program path is no fault of the command line.
  reset_state();
  const char* argv[] = {"/a/very/long/installation/directory/bin/brindle", "-x"};
  EXPECT_EQ(brindle_main(session, 2, argv), 0);
  EXPECT_EQ(err_text(), "brindle: illegal option -- x\n");
}

TEST_F(StartupTest, UnknownWordAndStubsEndNormally) {
  prepare();
  EXPECT_EQ(run({"NOSUCH"}), 0);
  EXPECT_EQ(out().substr(out().size() - 2), "\n ");
  EXPECT_NE(log().find("Executing verbose options NOSUCH\r\n"), std::string::npos);
  EXPECT_NE(log().find("  ---------------------------------------------\r\n"), std::string::npos);
  // A new log is opened by appending, which creates it: no header line.
  EXPECT_EQ(log().find("System Log File"), std::string::npos);

  reset_state();
  p.console.clear_output();
  EXPECT_EQ(run({"msgs"}), 0);
  EXPECT_NE(out().find(kSorry), std::string::npos);
}

TEST_F(StartupTest, ConfigurationFileThatCannotBeCreated) {
  // Can be neither opened nor created: 9.
  p.fs.deny_open("BRINDLE.CFG");
  EXPECT_EQ(run({"LIST"}), 9);
  EXPECT_FALSE(p.fs.exists("BRINDLE.LOG"));
}

TEST_F(StartupTest, ConfigurationOfAnotherVersion) {
  db::Config c = db::default_config();
  c.version = 2;
  p.fs.add_file("BRINDLE.CFG", db::encoded(c));
  EXPECT_EQ(run({"LIST"}), 1);
  EXPECT_EQ(out(), "Need to update files with upgrade2");
}

TEST_F(StartupTest, DatabaseExitCodes) {
  prepare(echo_record("OLD", 2));
  EXPECT_EQ(run({"NOSUCH"}), 13);
  EXPECT_NE(out().find("This is not a version 3 databaseYou need to update files with upgrade3\n"),
            std::string::npos);

  reset_state();
  p.console.clear_output();
  EXPECT_EQ(run({"NOSUCH", "/t"}), 0);  // the check is skipped; the file is indexed
  // With standard output not a terminal the notice goes to the error
  // stream as a line of its own, so that the shell's prompt starts anew.
  EXPECT_EQ(err(), "Allocating index space for 1 entries in selected database\n");

  // A database path that can be neither opened nor created: 1.
  reset_state();
  p.console.clear_output();
  db::Config c = db::default_config();
  db::set_text(c.database, "NODIR\\X.DAT");
  p.fs.add_file("BRINDLE.CFG", db::encoded(c));
  EXPECT_EQ(run({"NOSUCH"}), 1);
  EXPECT_EQ(out(), "Error encountered while opening NODIR\\X.DAT");
  EXPECT_NE(log().find("Error encountered while opening NODIR\\X.DAT\r\n"), std::string::npos);
}

TEST_F(StartupTest, PasswordsSwitchAsksFirst) {
  prepare();
  p.console.type("y");
  EXPECT_EQ(run({"NOSUCH", "/pass"}), 0);
  EXPECT_EQ(out().substr(0, 29), "\nPress 'Y' to show passwords\n");
  EXPECT_TRUE(session.show_passwords);
  EXPECT_FALSE(session.skip_version);

  reset_state();
  p.console.type("n");
  EXPECT_EQ(run({"NOSUCH", "/PASS"}), 0);
  EXPECT_FALSE(session.show_passwords);
  // No key at all (input has ended): the question is answered no.
  reset_state();
  EXPECT_EQ(run({"NOSUCH", "/PASS"}), 0);
  EXPECT_FALSE(session.show_passwords);
  // An extended key answers no, and its scan code is no key of its own
  // (Shift-F6 is 0 and 89, and 89 alone would be a Y for the next question).
  reset_state();
  p.console.type_extended(89);
  p.console.type("z");
  EXPECT_EQ(run({"NOSUCH", "/PASS"}), 0);
  EXPECT_FALSE(session.show_passwords);
  ASSERT_EQ(p.console.keys.size(), 1u);
  EXPECT_EQ(p.console.keys.front(), 'z');
}

TEST_F(StartupTest, SwitchesEndAWord) {
  struct Case {
    std::vector<std::string> args;
    bool skip;
  };
  const Case cases[] = {
      {{"NOSUCH", "/t"}, true},
      {{"nosuch/T"}, true},
      {{"NOSUCH", "/T", "x"}, true},
      {{"TRAFFICX", "/tmp/counts"}, false},  // a path, not the switch
      {{"NOSUCH", "A/TB"}, false},
  };
  for (const auto& c : cases) {
    reset_state();
    prepare(echo_record("OLD", 2));
    EXPECT_EQ(run(c.args), c.skip ? 0 : 13) << c.args[1 % c.args.size()];
    EXPECT_EQ(session.skip_version, c.skip);
  }
}

TEST_F(StartupTest, ConfigAloneRunsTheEditorWithoutTheLog) {
  prepare();
  p.console.type_key(27);
  EXPECT_EQ(run({"config"}), 0);
  EXPECT_NE(out().find("Brindle Configuration"), std::string::npos);
  EXPECT_FALSE(p.fs.exists("BRINDLE.LOG"));
  EXPECT_EQ(out().find("Allocating index space"), std::string::npos);
  EXPECT_EQ(err().find("Allocating index space"), std::string::npos);

  // CONFIGURE opens everything and reaches the editor through the table.
  reset_state();
  p.console.clear_output();
  p.console.type_key(27);
  EXPECT_EQ(run({"CONFIGURE"}), 0);
  EXPECT_NE(log().find("Executing verbose options CONFIGURE\r\n"), std::string::npos);
  EXPECT_NE(err().find("Allocating index space for 2 entries"), std::string::npos);
  EXPECT_NE(out().find("Brindle Configuration"), std::string::npos);
}

TEST_F(StartupTest, CtrlCEndsTheRunAsInterrupted) {
  struct Case {
    std::vector<std::string> words;
    std::string keys;
    const char* said;
  } cases[] = {
      {{"ADD"}, "NEW\r\x03", "\nInterrupted: NEW not added\nInterrupted\n"},
      {{"OS"}, "\x03", "\nInterrupted\n"},    // at the shell prompt
  };
  for (const Case& c : cases) {
    reset_state();
    p.console.clear_output();
    platform::clear_interrupt();
    prepare();
    const std::string before = *p.fs.contents("BRINDLE.DAT");
    p.console.type(c.keys);
    EXPECT_EQ(run(c.words), 130) << c.words[0];
    std::string o = out();
    ASSERT_GE(o.size(), std::string(c.said).size()) << c.words[0];
    EXPECT_EQ(o.substr(o.size() - std::string(c.said).size()), c.said) << c.words[0];
    EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before) << c.words[0];
  }
  // Long work that stops between two records ends the same way.
  reset_state();
  p.console.clear_output();
  platform::clear_interrupt();
  prepare(echo_record("B") + echo_record("A"));
  p.console.interrupt_at_poll = 1;
  EXPECT_EQ(run({"SORT"}), 130);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), echo_record("B") + echo_record("A"));
  EXPECT_NE(out().find("\nInterrupted\n"), std::string::npos);
}

TEST_F(StartupTest, SingleLetterOptions) {
  prepare();
  EXPECT_EQ(run({"-x"}), 0);
  EXPECT_EQ(err_text(), "brindle: illegal option -- x\n");
  EXPECT_EQ(log().find("Executing command line options"), std::string::npos);

  reset_state();
  p.console.clear_output();
  EXPECT_EQ(run({"-xg"}), 0);
  EXPECT_EQ(err_text(), "brindle: illegal option -- x\n");
  EXPECT_NE(out().find("\nCryptic usage: Brindle -<option><option|argument>"), std::string::npos);
  EXPECT_NE(log().find("Executing command line options ?\r\n"), std::string::npos);
  EXPECT_NE(log().find("Executing command line options g\r\n"), std::string::npos);

  reset_state();
  p.console.clear_output();
  EXPECT_EQ(run({"-d"}), 0);
  EXPECT_EQ(err_text(), "brindle: options requires an argument -- d\n");
  EXPECT_NE(out().find("\nCryptic usage: Brindle"), std::string::npos);

  reset_state();
  p.console.clear_output();
  EXPECT_EQ(run({"-fnone"}), 0);
  EXPECT_NE(out().find("Can't find area\n"), std::string::npos);
  EXPECT_NE(log().find("Executing command line options fnone\r\n"), std::string::npos);
}

// The options of one run each look their echo up afresh: an echo not found
// shows nothing, neither the last record the start-up's index build read
// (TWO) nor the one an earlier option found.
TEST_F(StartupTest, EachOptionLooksUpItsOwnEcho) {
  prepare();
  EXPECT_EQ(run({"-fnone", "-fONE", "-fnone"}), 0);
  const std::string o = out();
  EXPECT_EQ(o.find("TWO"), std::string::npos) << o;
  const size_t one = o.find("\nONE");
  ASSERT_NE(one, std::string::npos) << o;
  EXPECT_EQ(o.find("ONE", one + 4), std::string::npos) << o;
  const size_t first_miss = o.find("Can't find area\n");
  ASSERT_NE(first_miss, std::string::npos) << o;
  EXPECT_LT(first_miss, one);
  EXPECT_NE(o.find("Can't find area\n", one), std::string::npos) << o;
}

// The option scanner alone, over prepared argument tables.
TEST(NextOption, Scanning) {
  struct Case {
    std::vector<std::string> args;
    std::string expect;  // letters returned, each followed by "=arg" when it has one
    std::string errors;
  };
  const Case cases[] = {
      {{"-ab"}, "a b ", ""},
      {{"-A", "-B"}, "a b ", ""},
      {{"-fECHO"}, "f=ECHO ", ""},
      {{"-f", "ECHO", "-s"}, "f=ECHO s ", ""},
      {{"-sfECHO"}, "s f=ECHO ", ""},
      {{"-a", "word", "-b"}, "a ", ""},  // stops at a word without "-"
      {{"-a", "-", "-b"}, "a ", ""},
      {{"-a", "--", "-b"}, "a ", ""},
      {{"-x"}, "", "p: illegal option -- x\n"},
      {{"-xa"}, "? a ", "p: illegal option -- x\n"},
      {{"-ax", "-b"}, "a ", "p: illegal option -- x\n"},  // the rest is not scanned
      {{"-:"}, "", "p: illegal option -- :\n"},
      {{"-d"}, "? ", "p: options requires an argument -- d\n"},
      {{"-e", "-s"}, "e=-s ", ""},
  };
  for (const auto& c : cases) {
    platform::FakePlatform p;
    reset_state();
    session.set_arg(0, "p");
    for (size_t i = 0; i < c.args.size(); ++i) session.set_arg(static_cast<int>(i + 1), c.args[i]);
    session.arg_count = static_cast<int>(c.args.size()) + 1;
    std::string got;
    OptionScanner scan;
    for (int letter, guard = 0; (letter = next_option(session, scan)) != -1 && guard < 20; ++guard) {
      got += static_cast<char>(letter);
      if (scan.has_arg) got += "=" + scan.arg;
      got += ' ';
    }
    EXPECT_EQ(got, c.expect) << c.args[0];
    EXPECT_EQ(p.console.error_output(), c.errors) << c.args[0];
  }
  reset_state();
}

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() { reset_state(); }
  ~CommandTest() override { reset_state(); }
  int command(std::vector<std::string> words) {
    for (int i = 1; i < 15; ++i) session.set_arg(i, "");
    for (size_t i = 0; i < words.size(); ++i) session.set_arg(static_cast<int>(i + 1), words[i]);
    session.arg_count = static_cast<int>(words.size()) + 1;
    p.console.clear_output();
    return run_command(session);
  }
  platform::FakePlatform p;
};

TEST_F(CommandTest, TableShape) {
  ASSERT_EQ(kCommandCount, 34);
  ASSERT_EQ(kSecondaryCount, 3);
  const char* const words[] = {"?",        "MSGS",    "ADD",      "DROP",    "EDIT",
                               "DISPLAY",  "NOTIFY",  "ANNOUNCE", "SORT",    "DELETE",
                               "PACK",     "LIST",    "PUBLISH",  "CONFIG",  "IMPORT",
                               "COPY",     "ACTIVATE", "UPDATE",  "FIX",     "HISTORY",
                               "BROWSE",   "SUBMIT",  "WARNINGS", "TXTFILES", "CONVERT",
                               "TRAFFIC",  "POST",    "ROSTA",    "AUTO",    "MENU",
                               "PASSWORDS", "OS",     "BATCH",    "REDATE"};
  for (int i = 0; i < kCommandCount; ++i) {
    EXPECT_STREQ(kCommands[i].word, words[i]);
    EXPECT_EQ(kCommands[i].help != nullptr, i <= 28) << words[i];
  }
}

TEST_F(CommandTest, ListKeeperCommandsAnswerWithTheStub) {
  for (const char* w : {"MSGS", "notify", "ANNOUNCE", "DELETE", "PUBLISH", "ACTIVATE",
                        "WARNINGS", "TXTFILES", "PASSWORDS", "REDATE"}) {
    EXPECT_EQ(command({w}), 0) << w;
    EXPECT_EQ(p.console.output(), kSorry) << w;
  }
  EXPECT_EQ(command({"CONVERT"}), 0);
  EXPECT_EQ(p.console.output(), "");
}

TEST_F(CommandTest, MatchingAndHelpWalk) {
  EXPECT_EQ(command({"xyz"}), 1);
  EXPECT_EQ(p.console.output(), "\n ");
  EXPECT_EQ(command({""}), 1);  // an empty line of the shell
  EXPECT_EQ(p.console.output(), "\n ");
  EXPECT_TRUE(word_matches("LIST", "listing"));
  EXPECT_TRUE(word_matches("LIST", "List"));
  EXPECT_FALSE(word_matches("LIST", "LIS"));
  // A help request prints the text of every matching entry, and nothing else.
  EXPECT_EQ(command({"ANNOUNCEMENT", "?"}), 0);
  EXPECT_EQ(p.console.output(), "ANNOUNCE function only valid in TALWORTH.\n");
  EXPECT_EQ(command({"MENU", "?"}), 0);
  EXPECT_EQ(p.console.output(), "");
  // PASSWORDS ? walks past the stub and reaches the secondary word.
  p.console.type("Y");
  EXPECT_EQ(command({"PASSWORDS", "?"}), 0);
  EXPECT_EQ(p.console.output(), "\nPress 'Y' to show passwords\n");
  EXPECT_TRUE(session.show_passwords);
}

TEST_F(CommandTest, EditOfAMissingEcho) {
  p.fs.add_file("BRINDLE.DAT", "");
  session.db.open("BRINDLE.DAT", false);
  p.console.type("k");
  EXPECT_EQ(command({"EDIT", "NOPE"}), 0);
  EXPECT_EQ(p.console.output(), "Can't find area NOPE; get short list and retry\n\n - any key - ");
  EXPECT_TRUE(p.console.keys.empty());
}

}  // namespace
}  // namespace frame
