// ROSTA.IDX and the echo-list browser on the fake platform: the records the
// index walk writes, the names it keeps, and the browse through the pick
// list and the entry view with its PgUp, PgDn and failures.
#include "exchange/rosta_index.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/log.h"
#include "base/result.h"
#include "db/records.h"
#include "db/test_session.h"
#include "exchange/rosta.h"
#include "platform/fake.h"

namespace exchange {
namespace {

constexpr int kPgUp = 73, kPgDn = 81;

std::string entry(const std::string& tag, const std::string& title = "Title") {
  return tag + " KEY\n" + title +
         "\nDescription text\nOrigin: Fidonet\nDistribution: World\nGateways: none\n"
         "# Nodes: 3 Volume: 10/month\nFlags: <Real Names>\nModerators: Jo Mod, 2:250/1\n"
         "Last changed: 05-Jan-00 by Max\n";
}

class RostaIndexTest : public ::testing::Test {
 protected:
  RostaIndexTest() {
    reset_state();
    p.clock.set(2026, 12, 23, 10, 0);
    p.console.out_is_terminal = false;
  }
  ~RostaIndexTest() override { reset_state(); }

  std::vector<RostaIndexRecord> index() {
    std::vector<RostaIndexRecord> v;
    auto data = p.fs.contents("ROSTA.IDX");
    if (!data) return v;
    for (size_t at = 0; at + 39 <= data->size(); at += 39) {
      RostaIndexRecord r;
      decode(reinterpret_cast<const uint8_t*>(data->data() + at), r);
      v.push_back(r);
    }
    return v;
  }
  static std::string tag(const RostaIndexRecord& r) {
    return std::string(db::text(r.text));
  }
  // Runs f; the exit code when it ends the run, else 1000 + its result.
  template <class F>
  int exit_code(F f) {
    int r = f();
    return base::ends_run(r) ? base::exit_code_of(r) : 1000 + r;
  }
  std::string log() { return p.fs.contents("BRINDLE.LOG").value_or(""); }

  platform::FakePlatform p;
  // What the browser hands back for the merge: the moderator lines of the
  // last entry it read.
  int mod_count = -1;
};

TEST_F(RostaIndexTest, RecordsPointAtTheTagLines) {
  const std::string preamble = "Preface\nCopyright 2026\nTAG   KEY\n----  ---\n===\n\n";
  // A page break repeats the column heading; an echo whose tag begins with
  // the letters TAG is an entry all the same.
  const std::string text = preamble + entry("FIRST") + "|-----\n\f\n*** page ***\n" +
                           "TAG   KEY\n----  ---\n" + entry("TAGLINES") + "=== ruler\n" +
                           entry("THIRD");
  p.fs.add_file("LIST.TXT", text);
  EXPECT_EQ(build_rosta_index(session.cfg, "LIST.TXT"), 0);
  auto v = index();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(tag(v[0]), "LIST.TXT");
  EXPECT_EQ(v[0].position, 0u);
  EXPECT_EQ(tag(v[1]), "FIRST");
  EXPECT_EQ(v[1].position, preamble.size());
  EXPECT_EQ(tag(v[2]), "TAGLINES");
  EXPECT_EQ(v[2].position, text.find("TAGLINES KEY"));
  EXPECT_EQ(tag(v[3]), "THIRD");
  EXPECT_EQ(v[3].position, text.find("THIRD KEY"));
  EXPECT_NE(p.console.output().find("\nFIRST\nTAGLINES\nTHIRD"), std::string::npos);
}

TEST_F(RostaIndexTest, EntryEndingRightAfterItsFlagsKeepsTheNextOne) {
  std::string bare = "BARE K\nTitle\nD\nOrigin: O\nGateways: g\n# Nodes: 1\n<Sys\n"
                     "Last changed: 1-Jan-01\n";
  p.fs.add_file("LIST.TXT", bare + entry("NEXT") + entry("LAST"));
  EXPECT_EQ(build_rosta_index(session.cfg, "LIST.TXT"), 0);
  auto v = index();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(tag(v[2]), "NEXT");
  EXPECT_EQ(tag(v[3]), "LAST");
}

TEST_F(RostaIndexTest, FileNamesAndFailures) {
  // 35 characters fill the name field without a terminator.
  std::string name35 = std::string(31, 'N') + ".TXT";
  p.fs.add_file(name35, entry("ONE"));
  EXPECT_EQ(build_rosta_index(session.cfg, name35), 0);
  EXPECT_EQ(p.fs.contents("ROSTA.IDX")->substr(0, 35), name35);
  EXPECT_EQ(tag(index()[0]), name35);

  // A longer name would not open the same file again: no index is written
  // and the one there stays.
  std::string name36 = "X" + name35;
  p.fs.add_file(name36, entry("TWO"));
  EXPECT_EQ(build_rosta_index(session.cfg, name36), 1);
  EXPECT_EQ(tag(index()[1]), "ONE");

  // A missing list: the three lines and the end of the program with 0.
  EXPECT_EQ(exit_code([] { return build_rosta_index(session.cfg, "NONE.TXT"); }), 0);
  EXPECT_NE(p.console.output().find("Can't find file NONE.TXT\n"), std::string::npos);

  // A text cut off in an entry's title gives that entry no record.
  p.fs.add_file("CUT.TXT", entry("WHOLE") + "CUT KEY\n");
  EXPECT_EQ(build_rosta_index(session.cfg, "CUT.TXT"), 0);
  ASSERT_EQ(index().size(), 2u);
}

TEST_F(RostaIndexTest, BrowseWithoutOrWithAnEmptyIndex) {
  EXPECT_EQ(browse_rosta(session, "BROWSE", mod_count), 0);
  EXPECT_NE(p.console.output().find("Must use INDEX to create ROSTA.IDX"), std::string::npos);

  p.fs.add_file("EMPTY.TXT", "Preface only\n");
  ASSERT_EQ(build_rosta_index(session.cfg, "EMPTY.TXT"), 0);
  p.console.type("x");
  EXPECT_EQ(browse_rosta(session, "BROWSE", mod_count), 0);
  EXPECT_NE(p.console.output().find("\nNo entries in database"), std::string::npos);
  EXPECT_TRUE(p.console.keys.empty());

  // An index too short for its first record cannot be read.
  p.fs.add_file("ROSTA.IDX", "short");
  EXPECT_EQ(browse_rosta(session, "BROWSE", mod_count), 1);
}

TEST_F(RostaIndexTest, BrowsePagesThroughTheEntries) {
  p.fs.add_file("LIST.TXT", "Preface\n" + entry("ALPHA", "First title") +
                                entry("BETA", "Second title") + entry("GAMMA", "Third title"));
  ASSERT_EQ(build_rosta_index(session.cfg, "LIST.TXT"), 0);
  p.console.clear_output();
  // Choose the first tag; PgUp stays on it; PgDn twice to the last; PgDn
  // there goes back to the list; B chooses BETA; Esc; Esc leaves.
  p.console.type("\r");
  p.console.type_extended(kPgUp);
  p.console.type_extended(kPgDn);
  p.console.type_extended(kPgDn);
  p.console.type_extended(kPgDn);
  p.console.type("b\r");
  p.console.type_key(27);
  p.console.type_key(27);
  EXPECT_EQ(browse_rosta(session, "BROWSE", mod_count), 0);
  EXPECT_TRUE(p.console.keys.empty());
  std::string shown = p.console.output();
  // Views in order: ALPHA, ALPHA again, BETA, GAMMA, then BETA from the list.
  std::vector<std::string> want = {"First", "First", "Second", "Third", "Second"};
  std::vector<std::string> seen;
  for (size_t at = 0; (at = shown.find(" title", at)) != std::string::npos; at += 6) {
    size_t start = shown.rfind(' ', at - 1);
    seen.push_back(shown.substr(start + 1, at - start - 1));
  }
  EXPECT_EQ(seen, want);
  EXPECT_EQ(mod_count, 1);
}

TEST_F(RostaIndexTest, StaleIndexLogsTheEntryItCannotRead) {
  db::set_text(session.cfg.logfile, "BRINDLE.LOG");
  ASSERT_EQ(base::open_log(db::text(session.cfg.logfile)), 0);
  p.fs.add_file("LIST.TXT", entry("ALPHA") + entry("OMEGA"));
  ASSERT_EQ(build_rosta_index(session.cfg, "LIST.TXT"), 0);
  // The list is replaced by a shorter one: OMEGA's position is past its end.
  p.fs.add_file("LIST.TXT", entry("ALPHA"));
  p.console.type("o\r");
  EXPECT_EQ(browse_rosta(session, "", mod_count), 0);
  EXPECT_NE(log().find("Error scanning echo OMEGA"), std::string::npos);

  // The list itself gone: the program ends with 0.
  p.fs.remove("LIST.TXT");
  EXPECT_EQ(exit_code([this] { return browse_rosta(session, "", mod_count); }), 0);
}

TEST_F(RostaIndexTest, ControlCharactersOfAnIndexNeverReachTheTerminal) {
  p.console.out_is_terminal = true;
  p.fs.add_file("LIST.TXT", entry("ALPHA"));
  RostaIndexRecord head, bad;
  std::copy_n("LIST.TXT", 8, head.text);
  std::copy_n("A\x1b[2J\x1b]0;x\x07", 12, bad.text);
  uint8_t bytes[2][39];
  encode(head, bytes[0]);
  encode(bad, bytes[1]);
  p.fs.add_file("ROSTA.IDX", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
  p.console.type_key(27);
  EXPECT_EQ(browse_rosta(session, "", mod_count), 0);
  std::string shown = p.console.output() + p.console.direct;
  EXPECT_NE(shown.find("A [2J ]0;x "), std::string::npos);
  EXPECT_EQ(shown.find("\x1b]0;x"), std::string::npos);
  EXPECT_EQ(shown.find("\x07"), std::string::npos);
}

TEST_F(RostaIndexTest, EntryScreen) {
  db::v3echo& e = test_echo;
  db::set_text(e.areatag, "FOO_ECHO");
  db::set_text(e.ShortDesc, "The Foo echo");
  db::set_text(e.Mod[0].name, "Jo Mod");
  e.Mod[0].zone = 2, e.Mod[0].net = 250, e.Mod[0].node = 1, e.Mod[0].point = 4;
  db::set_text(e.Mod[0].domain, "fidonet");
  db::set_text(e.Mod[1].domain, "othernet");
  e.traffic = -1;
  e.update = {2000, 5, 1};
  e.RestFlag = db::kSysopsOnly | db::kReadOnly;
  db::set_text(e.RuleFile, "FOO.RUL");
  e.Msgr.zone = 1, e.Msgr.net = 105, e.Msgr.node = 42;
  std::string desc;
  for (int i = 0; i < 100; ++i) desc += "word" + std::to_string(i) + " ";
  db::set_text(e.LongDesc, desc);
  show_rosta_entry(test_echo);
  std::string shown = p.console.output();
  for (const char* part :
       {"\nFOO_ECHO                       \n    The Foo echo",
        "\n    Moderator: Jo Mod                   2:250/1.4@fidonet\n     email: ",
        "\n    CoMod:     " /* then 25 blanks */ "                         othernet\n",
        "\n    Traffic: 4294967295/mo                        Last Update: 1/5/2000 (Active)  ",
        "\n    Flags: <Sysops Only> <Read Only> [Has Rules] \n    Notes: ",
        "\n    Messenger: " /* 35 wide */, "1:105/42        \nStatus: Active  ",
        "                Rule file: FOO.RUL        (F1 to view)\n       word0 word1",
        "PgDn/PgUp/ESC"}) {
    EXPECT_NE(shown.find(part), std::string::npos) << part;
  }
  // Seven lines of description at most.
  size_t from = shown.find("(F1 to view)");
  size_t to = shown.find("PgDn/PgUp/ESC");
  ASSERT_LT(from, to);
  EXPECT_EQ(std::count(shown.begin() + from, shown.begin() + to, '\n'), 7);
}

}  // namespace
}  // namespace exchange
