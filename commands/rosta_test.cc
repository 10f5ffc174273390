// The ROSTA import: into CONVERTS.DAT with and without questions, an entry
// edited on the way, and the failures that end the run.
#include "commands/rosta.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/result.h"
#include "db/database.h"
#include "db/records.h"
#include "db/test_session.h"
#include "exchange/test_rosta.h"
#include "platform/fake.h"

namespace commands {
namespace {

using exchange::testing::entry;
using exchange::testing::kRec;

class RostaImportTest : public exchange::testing::RostaFixture {
 protected:
  // Runs ROSTA with the words given; 1000 + the exit code when it ends the run.
  int rosta(std::vector<std::string> words) {
    session.arg_count = static_cast<int>(words.size()) + 2;
    session.set_arg(1, "ROSTA");
    for (size_t i = 0; i < words.size(); ++i) session.set_arg(static_cast<int>(i) + 2, words[i]);
    int r = rosta_command(session);
    return base::ends_run(r) ? 1000 + base::exit_code_of(r) : r;
  }
};

TEST_F(RostaImportTest, ImportWithoutQuestionsWritesEveryEntry) {
  p.fs.add_file("ROSTA.CUT", "Preface\nCopyright\nTAG  KEY\n------\n===\n\f\n" + entry("TAGLINES K") +
                                 "|\n" + entry("TWO K"));
  EXPECT_EQ(rosta({"/N"}), 0);
  auto v = converts();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(db::text(v[0].areatag), "TAGLINES");
  EXPECT_EQ(db::text(v[1].areatag), "TWO");
  EXPECT_EQ(v[0].version, 3);
  EXPECT_EQ(v[1].traffic, 173);
  EXPECT_NE(p.console.output().find("\nTAGLINES\nTWO"), std::string::npos);
  // A second import starts CONVERTS.DAT anew.
  p.fs.add_file("OTHER.CUT", entry("THREE K"));
  EXPECT_EQ(rosta({"other.cut", "/n"}), 0);
  ASSERT_EQ(converts().size(), 1u);
  EXPECT_EQ(db::text(converts()[0].areatag), "THREE");
}

TEST_F(RostaImportTest, ImportAnswersSkipNextEnterQuit) {
  std::string text;
  for (const char* t : {"A K", "B K", "C K", "D K", "E K"}) text += entry(t);
  p.fs.add_file("ROSTA.CUT", text);
  p.console.type("sn\rq");
  EXPECT_EQ(rosta({}), 0);
  auto v = converts();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(db::text(v[0].areatag), "B");
  EXPECT_EQ(db::text(v[1].areatag), "C");
  EXPECT_NE(p.console.output().find("\nSkip/Edit/Next/Quit? (s/e/N/q) "), std::string::npos);
}

TEST_F(RostaImportTest, RunStoppedAtAQuestionKeepsTheEntriesTaken) {
  // Ctrl-C, or the end of input, at the third question: the two entries
  // taken before it are in CONVERTS.DAT, as after Quit, and the run ends.
  struct Case {
    bool ctrl_c;
    int code;
  };
  for (Case c : {Case{true, base::kExitInterrupted}, Case{false, 9}}) {
    SCOPED_TRACE(c.code);
    p.fs.add_file("ROSTA.CUT", entry("A K") + entry("B K") + entry("C K"));
    p.console.type("nn");
    if (c.ctrl_c) p.console.type_key(platform::kCtrlC);
    EXPECT_EQ(rosta({}), 1000 + c.code);
    auto v = converts();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(db::text(v[1].areatag), "B");
    platform::clear_interrupt();
  }
}

TEST_F(RostaImportTest, EditedEntryGoesToConvertsNotToTheDatabase) {
  db::v3echo existing;
  existing.version = 3;
  db::set_text(existing.areatag, "A");
  std::string db_bytes = db::encoded(existing) + db::encoded(existing);
  p.fs.add_file("BRINDLE.DAT", db_bytes);
  session.db.open("BRINDLE.DAT", true);
  ASSERT_EQ(db::build_index(session.db, test_echo), 0);
  session.db.set_current(0);  // standing just past the first record

  p.fs.add_file("ROSTA.CUT", entry("A K") + entry("B K"));
  // Entry A: edit, PgDn (no record to move to: the editor ends), then
  // entry B: edit, F2 (status to Unlisted), Esc, save.
  p.console.type("e");
  p.console.type_extended(81);
  p.console.type("e");
  p.console.type_extended(60);
  p.console.type_key(27);
  p.console.type("y");
  EXPECT_EQ(rosta({}), 0);
  auto v = converts();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(db::text(v[0].areatag), "A");
  EXPECT_EQ(db::text(v[0].ShortDesc), "The Foo discussion echo");
  EXPECT_EQ(db::text(v[1].areatag), "B");
  EXPECT_EQ(v[1].ActiveStatus, db::kUnlisted);
  EXPECT_EQ(v[1].version, 3);
  // The open database is the same file, untouched, at the same position.
  EXPECT_EQ(session.db.path(), "BRINDLE.DAT");
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), db_bytes);
  EXPECT_EQ(session.db.position(), static_cast<int64_t>(kRec));
  EXPECT_EQ(session.db.size(), 2u);
  EXPECT_EQ(db::find_echo(session.db, test_echo, "A"), 0);
}

TEST_F(RostaImportTest, ImportFailures) {
  // No echo list: the three lines, and the program ends with 0.
  EXPECT_EQ(rosta({"MISSING.CUT"}), 1000);
  EXPECT_NE(p.console.output().find("Can't find file MISSING.CUT\nPlease check your files or read\n"
                                    "the documentation for more information.\n"),
            std::string::npos);
  EXPECT_FALSE(p.fs.contents("CONVERTS.DAT"));

  // CONVERTS.DAT as the open database is never emptied.
  p.fs.add_file("ROSTA.CUT", entry());
  p.fs.add_file("CONVERTS.DAT", "precious");
  db::set_text(session.cfg.database, "converts.dat");
  EXPECT_EQ(rosta({}), 1000);
  EXPECT_EQ(*p.fs.contents("CONVERTS.DAT"), "precious");

  // A full disk: the import stops, no half record is left.
  db::set_text(session.cfg.database, "BRINDLE.DAT");
  p.fs.add_file("ROSTA.CUT", entry("A K") + entry("B K"));
  p.fs.fail_writes_after(static_cast<int64_t>(kRec + 100));
  EXPECT_EQ(rosta({"/N"}), 1);
  EXPECT_EQ(p.fs.contents("CONVERTS.DAT")->size(), kRec);
}

}  // namespace
}  // namespace commands
