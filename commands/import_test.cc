// IMPORT: another database brought into the open one.
#include "commands/import.h"

#include <gtest/gtest.h>

#include "base/result.h"
#include "exchange/test_db.h"

namespace commands {
namespace {

using exchange::testing::bytes_of;
using exchange::testing::echo;
using exchange::testing::ExchangeTest;
using exchange::testing::kToday;

class DbImportTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // The incoming records carry their own messenger and texts.
    for (const char* tag : {"BBB", "NEW1", "CCC", "NEW2"}) {
      db::v3echo e = echo(tag);
      db::set_text(e.ShortDesc, std::string("Theirs ") + tag);
      db::set_text(e.Msgr.name, "Other Mod");
      theirs.push_back(e);
    }
  }
  int import(std::vector<std::string> words) {
    words.insert(words.begin(), "IMPORT");
    command(words);
    return db_import(session);
  }
  std::vector<db::v3echo> theirs;
};

TEST_F(DbImportTest, SwitchesDecideForExistingEchoes) {
  struct Case {
    const char* sw;
    bool merged;
  };
  // Both switches together: skipping wins.
  for (Case c : {Case{"/S", false}, Case{"/u", true}, Case{"/U /S", false}}) {
    SCOPED_TRACE(c.sw);
    session.db.close();
    p.fs.remove("TALWORTH.HIS");
    open_db({echo("AAA"), echo("BBB"), echo("CCC")});
    p.fs.add_file("THEIRS.DAT", bytes_of(theirs));
    std::vector<std::string> words{"THEIRS.DAT"};
    for (std::string s = c.sw; !s.empty();) {
      size_t blank = s.find(' ');
      words.push_back(s.substr(0, blank));
      s = blank == std::string::npos ? "" : s.substr(blank + 1);
    }
    EXPECT_EQ(import(words), 0);

    auto r = records();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(tags("BRINDLE.DAT"),
              (std::vector<std::string>{"AAA", "BBB", "CCC", "NEW1", "NEW2"}));
    EXPECT_EQ(db::text(r[1].ShortDesc), c.merged ? "Theirs BBB" : "About BBB");
    EXPECT_EQ(r[3].creation, kToday);
    EXPECT_TRUE(output().rfind("Importing talworth entries from THEIRS.DAT", 0) == 0);
    EXPECT_TRUE(shows("\nArea BBB already exists in database BRINDLE.DAT, "));
    EXPECT_TRUE(shows("\nAdded area NEW1    Theirs NEW1"));
    EXPECT_EQ(shows("\n  Updating echo CCC"), c.merged);
    // An added echo: one entry by its messenger, one by the moderator; a merge
    // without asking only the merge's own entry.
    std::vector<std::string> want{"NEW1 added Other Mod", "NEW1 added Jo Moderator"};
    if (c.merged) want.insert(want.begin(), "BBB updated ");
    if (c.merged) want.push_back("CCC updated ");
    want.push_back("NEW2 added Other Mod");
    want.push_back("NEW2 added Jo Moderator");
    EXPECT_EQ(history_lines(), want);
    EXPECT_NE(log().find("Importing talworth entries from THEIRS.DAT"), std::string::npos);
    expect_index_matches_file();
  }
}

TEST_F(DbImportTest, AskedRecordByRecord) {
  open_db({echo("AAA"), echo("BBB"), echo("CCC")});
  // The same tag twice in the source: the second meets the first's copy.
  theirs.insert(theirs.begin() + 2, echo("NEW1"));
  p.fs.add_file("THEIRS.DAT", bytes_of(theirs));
  // BBB: Enter skips; NEW1 again: U merges; CCC: Q ends before NEW2.
  p.console.type("\rUq");
  EXPECT_EQ(import({"THEIRS.DAT"}), 0);
  EXPECT_EQ(tags("BRINDLE.DAT"), (std::vector<std::string>{"AAA", "BBB", "CCC", "NEW1"}));
  EXPECT_EQ(db::text(records()[1].ShortDesc), "About BBB");
  EXPECT_EQ(history_lines(),
            (std::vector<std::string>{"NEW1 added Other Mod", "NEW1 added Jo Moderator",
                                      "NEW1 updated Other Mod", "NEW1 updated Jo Moderator"}));
  EXPECT_TRUE(shows("\nSkip/Update/Quit? (S/u/q) "));
  EXPECT_FALSE(shows("NEW2"));
  expect_index_matches_file();
}

// A question that ends the run ends the import where it stands: the result
// comes back, what was imported before stays, nothing after it is looked at.
TEST_F(DbImportTest, AQuestionThatEndsTheRunEndsTheImport) {
  for (bool ctrl_c : {false, true}) {
    SCOPED_TRACE(ctrl_c ? "Ctrl-C" : "end of input");
    session.db.close();
    p.fs.remove("TALWORTH.HIS");
    open_db({echo("AAA"), echo("CCC")});
    p.fs.add_file("THEIRS.DAT", bytes_of(theirs));
    if (ctrl_c) p.console.type_key(platform::kCtrlC);
    EXPECT_EQ(import({"THEIRS.DAT"}),
              base::end_run(ctrl_c ? base::kExitInterrupted : base::kExitNoAnswer));
    EXPECT_TRUE(shows("\nSkip/Update/Quit? (S/u/q) "));
    EXPECT_EQ(tags("BRINDLE.DAT"), (std::vector<std::string>{"AAA", "CCC", "BBB", "NEW1"}));
    EXPECT_FALSE(shows("NEW2"));
    EXPECT_FALSE(shows("Updating echo"));
    platform::clear_interrupt();
    p.console.keys.clear();
  }
  // Asked for the name: the first question that cannot be answered ends it.
  p.console.type("theirs.dat\r");
  session.set_arg(2, "");
  EXPECT_EQ(db_import(session), base::end_run(base::kExitNoAnswer));
  EXPECT_FALSE(shows("Auto skip"));
}

TEST_F(DbImportTest, NameAndAnswersTypedWhenNoneIsGiven) {
  open_db({echo("BBB")});
  p.fs.add_file("THEIRS.DAT", bytes_of(theirs));
  // Y to auto update: the auto-skip question is not asked.
  p.console.type("theirs.dat\rY");
  EXPECT_EQ(import({}), 0);
  EXPECT_TRUE(shows("\nEnter database to import: "));
  EXPECT_TRUE(shows("\nAuto update if exists (y/n)? "));
  EXPECT_FALSE(shows("Auto skip"));
  EXPECT_TRUE(shows("\n  Updating echo BBB"));
  EXPECT_EQ(records().size(), 4u);

  // N to auto update, then Y to auto skip.
  p.console.clear_output();
  session.set_arg(2, "");
  p.console.type("theirs.dat\rNY");
  EXPECT_EQ(db_import(session), 0);
  EXPECT_TRUE(shows("\nAuto skip if exists (y/n)? "));
  EXPECT_FALSE(shows("Updating echo"));

  // An empty name ends the command before anything is asked.
  p.console.clear_output();
  session.set_arg(2, "");
  p.console.type("\r");
  EXPECT_EQ(db_import(session), 0);
  EXPECT_FALSE(shows("Auto update"));
}

TEST_F(DbImportTest, MissingSourceChangesNothing) {
  open_db({echo("AAA")});
  EXPECT_EQ(import({"NOFILE.DAT"}), 1);
  EXPECT_EQ(output(),
            "Importing talworth entries from NOFILE.DATCan't find file NOFILE.DAT\n"
            "Please check your files or read\nthe documentation for more information.\n");
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(DbImportTest, ForeignFilesThatAreShortMalformedOrOfAnotherVersion) {
  open_db({echo("AAA")});
  // A 36-character tag without its terminator, an empty tag, a record of
  // another version, and half a record at the end.
  db::v3echo long_tag = echo("");
  std::memset(long_tag.areatag, 'L', sizeof long_tag.areatag);
  std::memset(long_tag.LongDesc, 'x', sizeof long_tag.LongDesc);
  db::v3echo old = echo("OLD");
  old.version = 2;
  std::string data = bytes_of({echo("NEW1"), long_tag, echo(""), old, echo("NEW2")});
  data += db::encoded(echo("HALF")).substr(0, 1000);
  p.fs.add_file("THEIRS.DAT", data);
  EXPECT_EQ(import({"THEIRS.DAT", "/S"}), 0);

  auto r = records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(db::text(r[2].areatag), std::string(35, 'L'));
  EXPECT_EQ(r[2].areatag[35], '\0');
  EXPECT_EQ(db::text(r[2].LongDesc).size(), sizeof r[2].LongDesc - 1);
  EXPECT_EQ(tags("BRINDLE.DAT")[3], "NEW2");
  EXPECT_TRUE(shows("\nSkipping record 3 of THEIRS.DAT: no area tag"));
  EXPECT_TRUE(shows("\nSkipping record 4 of THEIRS.DAT: not a version 3 record"));
  EXPECT_FALSE(shows("HALF"));
  expect_index_matches_file();

  // A file whose first record is of another version is refused whole.
  p.console.clear_output();
  p.fs.add_file("OLD.DAT", bytes_of({old, echo("NEW3")}));
  EXPECT_EQ(import({"OLD.DAT"}), 1);
  EXPECT_TRUE(shows("\nOLD.DAT is not a version 3 database\n"));
  EXPECT_EQ(records().size(), 4u);
  // "/T" reads it as it is.
  session.skip_version = true;
  EXPECT_EQ(import({"OLD.DAT", "/T"}), 0);
  EXPECT_EQ(tags("BRINDLE.DAT").back(), "NEW3");
  expect_index_matches_file();
}

TEST_F(DbImportTest, TheOpenDatabaseIsRefusedHoweverItIsNamed) {
  db::v3echo gone = echo("GONE", "", db::kDeleted);
  gone.deletion = {2001, 1, 1};
  open_db({echo("AAA"), gone});
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  const std::string history_before = p.fs.contents("TALWORTH.HIS").value_or("");
  for (const char* name : {"BRINDLE.DAT", "brindle.dat", "./Brindle.Dat", ".\\BRINDLE.DAT",
                           "RULES\\..\\brindle.DAT", "RULES/../BRINDLE.DAT"}) {
    SCOPED_TRACE(name);
    p.console.clear_output();
    EXPECT_EQ(import({name, "/U"}), 1);
    EXPECT_EQ(output(), std::string("Importing talworth entries from ") + name +
                            "\nCan't import database " + name + " into itself");
    EXPECT_NE(log().find(std::string("Can't import database ") + name + " into itself"),
              std::string::npos);
  }
  // Named at the prompt.
  p.console.clear_output();
  p.console.type("brindle.dat\rY");
  EXPECT_EQ(import({}), 1);
  EXPECT_TRUE(shows("\nCan't import database brindle.dat into itself"));

  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_EQ(p.fs.contents("TALWORTH.HIS").value_or(""), history_before);
  expect_index_matches_file();

  // A file of the same name elsewhere is another database.
  p.fs.add_file("SUB/BRINDLE.DAT", bytes_of({echo("NEW1")}));
  EXPECT_EQ(import({"SUB\\BRINDLE.DAT"}), 0);
  EXPECT_EQ(tags("BRINDLE.DAT"), (std::vector<std::string>{"AAA", "GONE", "NEW1"}));
}

TEST_F(DbImportTest, AWriteFailureStopsWithTheDatabaseWhole) {
  open_db({echo("AAA"), echo("BBB")});
  p.fs.add_file("THEIRS.DAT", bytes_of(theirs));
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  // The merge of BBB, the first write, stops half-way.
  session.db.attach(std::make_unique<exchange::testing::HalfWriteFile>(p.fs.open("BRINDLE.DAT", "r+b"), 1),
              "BRINDLE.DAT");
  ASSERT_TRUE(session.db.load_index());
  EXPECT_EQ(import({"THEIRS.DAT", "/U"}), 1);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_FALSE(shows("NEW1"));
  expect_index_matches_file();

  // A full disk at the first add: nothing is appended, nothing follows.
  session.db.open("BRINDLE.DAT", false);
  ASSERT_TRUE(session.db.load_index());
  p.console.clear_output();
  p.fs.fail_writes_after(1000);
  EXPECT_EQ(import({"THEIRS.DAT", "/S"}), 1);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_FALSE(shows("Added area"));
  EXPECT_FALSE(shows("CCC"));
  expect_index_matches_file();
}

// A database file that cannot grow past a limit, as on a full disk.
class SizeLimitedFile : public platform::RandomFile {
 public:
  SizeLimitedFile(std::unique_ptr<platform::RandomFile> inner, int64_t limit)
      : inner_(std::move(inner)), limit_(limit) {}
  size_t read_at(int64_t o, void* b, size_t n) override { return inner_->read_at(o, b, n); }
  size_t write_at(int64_t o, const void* b, size_t n) override {
    if (o >= limit_) return 0;
    return inner_->write_at(o, b, std::min<size_t>(n, static_cast<size_t>(limit_ - o)));
  }
  int64_t size() override { return inner_->size(); }
  bool truncate(int64_t len) override { return inner_->truncate(len); }
  bool sync() override { return inner_->sync(); }

 private:
  std::unique_ptr<platform::RandomFile> inner_;
  int64_t limit_;
};

// New echoes that follow one another go to the file together; a disk that
// fills in the middle of them keeps the ones written whole, reports exactly
// those, and names the first that did not fit.
TEST_F(DbImportTest, GatheredAdditionsOnAFullDisk) {
  std::vector<db::v3echo> many;
  for (int i = 0; i < 150; ++i) many.push_back(echo(("N" + std::to_string(i)).c_str()));
  many.insert(many.begin() + 5, echo("N2"));  // a second copy: found as existing
  for (int room : {3, 100, 149, 1000}) {
    SCOPED_TRACE(room);
    session.db.close();
    p.fs.remove("TALWORTH.HIS");
    p.fs.remove("BRINDLE.LOG");
    ASSERT_EQ(base::open_log(db::text(session.cfg.logfile)), 0);
    open_db({echo("AAA")});
    p.fs.add_file("THEIRS.DAT", bytes_of(many));
    p.console.clear_output();
    const std::string before = *p.fs.contents("BRINDLE.DAT");
    session.db.attach(std::make_unique<SizeLimitedFile>(
                    platform::random_access(p.fs.open("BRINDLE.DAT", "r+b")),
                    static_cast<int64_t>(before.size()) + room * 2481 + 100),
                "BRINDLE.DAT");
    ASSERT_TRUE(session.db.load_index());
    const bool fits = room >= 150;
    EXPECT_EQ(import({"THEIRS.DAT", "/S"}), fits ? 0 : 1);
    const size_t added = fits ? 150 : static_cast<size_t>(room);
    const std::string now = *p.fs.contents("BRINDLE.DAT");
    ASSERT_EQ(now.size(), before.size() + added * 2481);
    EXPECT_EQ(now.substr(0, before.size()), before);
    std::vector<std::string> want{"AAA"};
    for (size_t i = 0; i < added; ++i) want.push_back("N" + std::to_string(i));
    EXPECT_EQ(tags("BRINDLE.DAT"), want);
    expect_index_matches_file();
    // Each added echo: its lines in order, and nothing for the ones after.
    EXPECT_EQ(history_lines().size(), 2 * added);
    const std::string last = "N" + std::to_string(added - 1);
    EXPECT_TRUE(shows("\nAdded area " + last + " "));
    EXPECT_TRUE(shows("\nadd_echo check: Last echoes are " +
                      (added >= 3 ? "N" + std::to_string(added - 3) : std::string("AAA")) + ", " +
                      (added >= 2 ? "N" + std::to_string(added - 2) : std::string("AAA")) + ", " +
                      last + "\n"));
    EXPECT_TRUE(shows("\nArea N2 already exists in database BRINDLE.DAT, ") == (added > 5));
    if (!fits) {
      const std::string next = "N" + std::to_string(added);
      EXPECT_TRUE(shows("\nCan't write area " + next + " to the database BRINDLE.DAT: "));
      EXPECT_FALSE(shows("\nAdded area " + next + " "));
      EXPECT_EQ(log().find("Adding echo " + next + "\r"), std::string::npos);
    }
    EXPECT_NE(log().find("Adding echo " + last), std::string::npos);
  }
}

}  // namespace
}  // namespace commands
