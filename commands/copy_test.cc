// COPY: records of the open database copied into another database.
#include "commands/copy.h"

#include <gtest/gtest.h>

#include "base/result.h"
#include "exchange/test_db.h"

namespace commands {
namespace {

using exchange::testing::bytes_of;
using exchange::testing::echo;
using exchange::testing::ExchangeTest;
using exchange::testing::kToday;
using Tags = std::vector<std::string>;

class CopyTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    auto a = echo("FIDO_CHAT", "FIDO");
    db::set_text(a.Mod[0].name, "Ann Smith");
    db::set_text(a.Msgr.name, "Max Messenger");
    db::set_text(a.password, "secret");
    auto b = echo("FIDO_OLD", "FIDO", db::kDeleted);
    b.deletion = {2001, 1, 1};
    auto c = echo("GER_TALK", "GER");
    db::set_text(c.Mod[0].name, "ann smith");
    db::set_text(c.Mod[1].name, "Max Messenger");
    db::set_text(c.password, "geheim");
    auto d = echo("OTHER", "FIDOX");
    db::set_text(d.Msgr.name, "max messenger");
    source = {a, b, c, d};
    open_db(source);
  }
  int copy(std::vector<std::string> words) {
    words.insert(words.begin(), "COPY");
    command(words);
    return copy_echoes(session);
  }
  std::vector<db::v3echo> source;
};

TEST_F(CopyTest, SelectionsIntoANewDatabase) {
  struct Case {
    const char* selection;
    Tags copied;
    const char* announced;
  };
  const Case cases[] = {
      {"ALL", {"FIDO_CHAT", "FIDO_OLD", "GER_TALK", "OTHER"}, "Copying ALL records to database"},
      {"deleted", {"FIDO_OLD"}, "Copying deleted records to database"},
      // The group is not cut and deleted records are included.
      {"@fido", {"FIDO_CHAT", "FIDO_OLD"}, "Copying records in group fido to database"},
      {"@FIDOX", {"OTHER"}, "Copying records in group FIDOX to database"},
      // Only the first moderator counts.
      {"^ANN_SMITH", {"FIDO_CHAT", "GER_TALK"},
       "Copying records for name \"ANN SMITH\" to database"},
      {"~Max_Messenger", {"FIDO_CHAT", "OTHER"},
       "Copying records for messenger \"Max Messenger\" to database"},
      // A pattern in small letters is put in capitals first.
      {"fido*", {"FIDO_CHAT", "FIDO_OLD"}, "Copying records FIDO* to database"},
      {"NOTHING", {}, "Copying records NOTHING to database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    p.fs.remove("OUT.DAT");
    p.console.clear_output();
    EXPECT_EQ(copy({c.selection, "OUT.DAT"}), 0);
    EXPECT_EQ(tags("OUT.DAT"), c.copied);
    EXPECT_TRUE(shows(std::string("\n") + c.announced + " OUT.DAT"));
    EXPECT_NE(log().find(std::string(c.announced) + " OUT.DAT"), std::string::npos);
    EXPECT_FALSE(shows("(y/n)"));
    for (const auto& t : c.copied) {
      EXPECT_TRUE(shows("\nCopied record " + t + " to database OUT.DAT"));
      EXPECT_NE(log().find("Copied record " + t + " to database OUT.DAT"), std::string::npos);
    }
  }
  // Nothing of the source changes without "/D".
  EXPECT_EQ(records(), source);
  EXPECT_EQ(std::string(session.arg(2)), "NOTHING");
}

TEST_F(CopyTest, PasswordsTravelOnlyWithP) {
  ASSERT_EQ(copy({"FIDO_CHAT", "OUT.DAT"}), 0);
  ASSERT_EQ(copy({"GER_TALK", "OUT.DAT", "/p"}), 0);
  auto out = records("OUT.DAT");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(db::text(out[0].password), "");
  EXPECT_EQ(db::text(out[1].password), "geheim");
  // Apart from the password the copy is the record byte for byte.
  db::v3echo want = source[0];
  std::memset(want.password, 0, sizeof want.password);
  EXPECT_EQ(out[0], want);
}

TEST_F(CopyTest, ExistingRecordsAreSkippedUpdatedOrAskedAbout) {
  auto theirs = echo("GER_TALK");
  db::set_text(theirs.ShortDesc, "Their text");
  const std::string dest = bytes_of({echo("ELSE"), theirs});
  struct Case {
    std::vector<std::string> words;
    const char* keys;
    bool updated;
  };
  const Case cases[] = {
      {{"GER*", "OUT.DAT", "/U"}, "", true},
      {{"GER*", "OUT.DAT", "/S"}, "", false},
      {{"GER*", "OUT.DAT"}, "\r", false},  // Enter skips
      {{"GER*", "OUT.DAT"}, "s", false},
      {{"GER*", "OUT.DAT"}, "xu", true},   // other keys are no answer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back() + " " + c.keys);
    p.fs.add_file("OUT.DAT", dest);
    p.console.clear_output();
    p.console.type(c.keys);
    EXPECT_EQ(copy(c.words), 0);
    auto out = records("OUT.DAT");
    ASSERT_EQ(out.size(), 2u);  // never appended
    EXPECT_EQ(db::text(out[1].ShortDesc), c.updated ? "About GER_TALK" : "Their text");
    EXPECT_TRUE(shows("\nArea GER_TALK already exists in database OUT.DAT, "));
    EXPECT_EQ(shows("Skip/Update? (S/u) "), *c.keys != '\0');
    EXPECT_EQ(shows("\nUpdating record GER_TALK in database OUT.DAT"), c.updated);
    EXPECT_FALSE(shows("Copied record"));
    EXPECT_TRUE(p.console.keys.empty());
  }
  // "/A" appends without looking.
  p.fs.add_file("OUT.DAT", dest);
  EXPECT_EQ(copy({"GER*", "OUT.DAT", "/A"}), 0);
  EXPECT_EQ(tags("OUT.DAT"), (Tags{"ELSE", "GER_TALK", "GER_TALK"}));
  // The search looks at the whole tag, letter case ignored.
  p.fs.add_file("OUT.DAT", bytes_of({echo("ger_talk"), echo("FIDO")}));
  EXPECT_EQ(copy({"FIDO*", "OUT.DAT", "/S"}), 0);
  EXPECT_EQ(copy({"GER_TALK", "OUT.DAT", "/U"}), 0);
  EXPECT_EQ(tags("OUT.DAT"), (Tags{"GER_TALK", "FIDO", "FIDO_CHAT", "FIDO_OLD"}));
}

// A question that ends the run (the end of input, Ctrl-C) ends the copy
// there: its result comes back, the destination keeps what it had and
// nothing more is asked.
TEST_F(CopyTest, AQuestionThatEndsTheRunEndsTheCopy) {
  const std::string dest = bytes_of({echo("ELSE"), echo("GER_TALK")});
  struct Case {
    std::vector<std::string> words;
    const char* keys;
    bool ctrl_c;
    int code;
    const char* not_asked;
  };
  const Case cases[] = {
      {{"GER*", "OUT.DAT"}, "", false, base::kExitNoAnswer, nullptr},
      {{"GER*", "OUT.DAT"}, "", true, base::kExitInterrupted, nullptr},
      {{}, "ger*\rout.dat\rn", false, base::kExitNoAnswer, "Auto update"},
      {{}, "ger*\rout.dat\rnn", true, base::kExitInterrupted, "Auto skip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    p.fs.add_file("OUT.DAT", dest);
    p.console.clear_output();
    p.console.keys.clear();
    p.console.type(c.keys);
    if (c.ctrl_c) p.console.type_key(platform::kCtrlC);
    EXPECT_EQ(copy(c.words), base::end_run(c.code));
    EXPECT_EQ(*p.fs.contents("OUT.DAT"), dest);
    EXPECT_FALSE(shows("Updating record"));
    if (c.not_asked) {
      EXPECT_FALSE(shows(c.not_asked));
    }
    platform::clear_interrupt();
  }
  EXPECT_EQ(records(), source);
}

TEST_F(CopyTest, ContradictingSwitchesCopyNothing) {
  for (auto sw : {Tags{"/U", "/S"}, Tags{"/U/A"}, Tags{"/s", "/a"}, Tags{"/U", "/S", "/A"}}) {
    Tags words{"ALL", "OUT.DAT"};
    words.insert(words.end(), sw.begin(), sw.end());
    p.console.clear_output();
    EXPECT_EQ(copy(words), 1);
    EXPECT_EQ(output(), "\a\nContradicting switches ...\a");
    EXPECT_FALSE(p.fs.exists("OUT.DAT"));
  }
  // "/P" and "/D" go with anything; the "/S" of a path is no switch.
  EXPECT_EQ(copy({"GER*", "OUT.DAT", "/U", "/P/D"}), 0);
  p.fs.make_directory("usr");
  EXPECT_EQ(copy({"ALL", "usr/sa.dat", "/U"}), 0);
  EXPECT_EQ(tags("usr/sa.dat").size(), 4u);
}

TEST_F(CopyTest, QuestionsWhenTheDestinationIsNotGiven) {
  const char* const questions[] = {
      "\nCopy passwords (y/n)? ", "\nDelete after copying (y/n)? ",
      "\nAuto update if exists (y/n)? ", "\nAuto skip if exists (y/n)? ",
      "\nAuto append echoes (y/n)? "};
  struct Case {
    const char* keys;
    int asked;  // how many of the questions are shown
    int result;
    bool passwords, moved;
  };
  const Case cases[] = {
      // Y to auto update: the last two are not asked.
      {"ger*\rout.dat\rnny", 3, 0, false, false},
      {"ger*\rout.dat\rYYNNN", 5, 0, true, true},
      // Y to both skip and append contradicts.
      {"ger*\rout.dat\rNNNYY", 5, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    session.db.close();
    p.fs.remove("OUT.DAT");
    open_db(source);
    p.console.type(c.keys);
    EXPECT_EQ(copy({}), c.result);
    EXPECT_TRUE(shows("\nEnter tagspec for echoes to copy: "));
    EXPECT_TRUE(shows("\nEnter database to copy to: "));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shows(questions[i]), i < c.asked) << questions[i];
    if (c.result != 0) {
      EXPECT_FALSE(p.fs.exists("OUT.DAT"));
      continue;
    }
    auto out = records("OUT.DAT");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(db::text(out[0].password), c.passwords ? "geheim" : "");
    EXPECT_EQ(records()[2].ActiveStatus, c.moved ? db::kDeleted : db::kActive);
  }
  // An empty answer copies nothing.
  p.console.clear_output();
  p.console.type("\r");
  EXPECT_EQ(copy({}), 1);
  p.console.type("\r");
  EXPECT_EQ(copy({"ALL"}), 1);
  // A switch where the destination belongs is no file name.
  p.console.type("sw.dat\rNNNNN");
  EXPECT_EQ(copy({"GER*", "/U"}), 0);
  EXPECT_EQ(tags("SW.DAT"), Tags{"GER_TALK"});
  EXPECT_FALSE(p.fs.exists("/U"));
}

TEST_F(CopyTest, MovingMarksTheSourceOnlyOnceCopied) {
  p.fs.add_file("OUT.DAT", bytes_of({echo("OTHER")}));
  EXPECT_EQ(copy({"ALL", "OUT.DAT", "/D", "/S"}), 0);
  auto src = records();
  // Each copied record is marked deleted and dated today; the skipped one is
  // left as it was. Without /P neither the copy nor the moved source keeps
  // the password.
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(src[i].ActiveStatus, db::kDeleted);
    EXPECT_EQ(src[i].deletion, kToday);
  }
  EXPECT_EQ(src[3], source[3]);
  EXPECT_EQ(db::text(src[0].password), "");
  EXPECT_EQ(db::text(records("OUT.DAT")[1].password), "");
  EXPECT_EQ(history_lines(), (Tags{"FIDO_CHAT deleted Talworth", "FIDO_OLD deleted Talworth",
                                   "GER_TALK deleted Talworth"}));
  EXPECT_NE(log().find("Moved echo FIDO_CHAT to OUT.DAT"), std::string::npos);
  EXPECT_FALSE(shows("Moved echo"));
  expect_index_matches_file();
  // A moved record copied again goes with its deleted status.
  EXPECT_EQ(records("OUT.DAT")[2].ActiveStatus, db::kDeleted);

  // An update moves too.
  session.db.close();
  open_db(source);
  EXPECT_EQ(copy({"OTHER", "OUT.DAT", "/D", "/U"}), 0);
  EXPECT_EQ(records()[3].ActiveStatus, db::kDeleted);
}

TEST_F(CopyTest, AFailedCopyNeverMovesNorLeavesHalfARecord) {
  // Half a record left at the end of the destination by someone else.
  const std::string dest = bytes_of({echo("ELSE")}) + std::string(100, 'z');
  p.fs.add_file("OUT.DAT", dest);
  const std::string src = *p.fs.contents("BRINDLE.DAT");
  p.fs.fail_writes_after(1000);
  // A record that cannot be written stops the copy with 1.
  EXPECT_EQ(copy({"ALL", "OUT.DAT", "/D"}), 1);
  EXPECT_EQ(*p.fs.contents("OUT.DAT"), dest);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), src);
  EXPECT_TRUE(shows("\nCan't write record FIDO_CHAT to database OUT.DAT"));
  EXPECT_FALSE(shows("Copied record"));
  EXPECT_TRUE(history().empty());

  // An update that stops half-way puts the old record back.
  p.fs.fail_writes_after(-1);
  p.fs.add_file("OUT.DAT", bytes_of({echo("GER_TALK")}));
  const std::string one = *p.fs.contents("OUT.DAT");
  CopyTarget target;
  target.name = "OUT.DAT";
  target.db.attach(std::make_unique<exchange::testing::HalfWriteFile>(p.fs.open("OUT.DAT", "r+b"), 1));
  ASSERT_TRUE(target.load_tags());
  ASSERT_EQ(db::read_echo(session.db, test_echo, 2), 0);
  CopyOptions o;
  o.auto_update = o.delete_after_copy = true;
  EXPECT_EQ(copy_record(session, test_echo, target, o, 2), 1);
  EXPECT_EQ(*p.fs.contents("OUT.DAT"), one);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), src);

  // A copy made whose source record cannot be marked deleted: the source is
  // put back whole, and the console says the echo was not moved.
  p.fs.remove("OUT.DAT");
  session.db.attach(std::make_unique<exchange::testing::HalfWriteFile>(p.fs.open("BRINDLE.DAT", "r+b"), 1),
              "BRINDLE.DAT");
  ASSERT_TRUE(session.db.load_index());
  p.console.clear_output();
  EXPECT_EQ(copy({"FIDO_CHAT", "OUT.DAT", "/D"}), 1);
  EXPECT_EQ(tags("OUT.DAT"), Tags{"FIDO_CHAT"});
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), src);
  EXPECT_TRUE(shows("\nCopied record FIDO_CHAT to database OUT.DAT"
                    "\nCan't write record FIDO_CHAT to database BRINDLE.DAT"));
  EXPECT_EQ(log().find("Moved echo"), std::string::npos);
  EXPECT_TRUE(history().empty());
}

TEST_F(CopyTest, DestinationsThatAreRefused) {
  const std::string src = *p.fs.contents("BRINDLE.DAT");
  // The open database itself, however its name is written.
  for (const char* name : {"brindle.dat", "./BRINDLE.DAT", "RULES/../Brindle.Dat"}) {
    EXPECT_EQ(copy({"ALL", name}), 1) << name;
    EXPECT_TRUE(shows(std::string("\nCan't copy database ") + name + " into itself"));
  }
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), src);
  // A file of another kind.
  p.fs.add_file("AREAS.BBS", "C:\\MSGS\\FIDO FIDO_CHAT 1:2/3\r\n");
  EXPECT_EQ(copy({"ALL", "AREAS.BBS"}), 1);
  EXPECT_TRUE(shows("\nAREAS.BBS is not a version 3 database"));
  EXPECT_EQ(*p.fs.contents("AREAS.BBS"), "C:\\MSGS\\FIDO FIDO_CHAT 1:2/3\r\n");
  // A file that exists but cannot be opened is not created anew.
  p.fs.add_file("LOCKED.DAT", bytes_of({echo("X")}));
  p.fs.deny_open("LOCKED.DAT");
  EXPECT_EQ(copy({"ALL", "LOCKED.DAT"}), 1);
  EXPECT_EQ(tags("LOCKED.DAT"), Tags{"X"});
}

TEST_F(CopyTest, NodeSelectionFromAreasBbs) {
  p.fs.add_file("AREAS.BBS",
                "; comment 2:250/101\r\n"
                "C:\\MSGS\\CHAT FIDO_CHAT 2:250/100 101\r\n"   // a bare 101 is net 0
                "C:\\MSGS\\GER GER_TALK 2:250/7 2:250/101.3\r\n"
                "C:\\MSGS\\UNK NOT_HERE 250/101\r\n"
                "C:\\MSGS\\OTH other 1:2/3 250/101");           // no line end
  EXPECT_EQ(copy({"#2:250/101", "OUT.DAT"}), 0);
  EXPECT_EQ(tags("OUT.DAT"), (Tags{"GER_TALK", "OTHER"}));
  EXPECT_TRUE(shows("\nCopying records for node \"250/101\" to database OUT.DAT"
                    "\nReading AREAS.BBS . . .\nSearching for entries with 250/101 . . ."));
  EXPECT_TRUE(shows(" . . .\nCopied record GER_TALK"));  // no progress dots

  p.fs.remove("OUT.DAT");
  EXPECT_EQ(copy({"#9:9/9", "OUT.DAT"}), 0);
  EXPECT_TRUE(tags("OUT.DAT").empty());

  p.fs.remove("AREAS.BBS");
  p.console.clear_output();
  EXPECT_EQ(copy({"#250/101", "OUT.DAT"}), 99);
  EXPECT_NE(p.console.error_output().find("Can't open AREAS.BBS"), std::string::npos);
  EXPECT_NE(log().find("Can't open AREAS.BBS"), std::string::npos);
}

TEST_F(CopyTest, AreasFileSelection) {
  // An entry line, a tag-list line, a tag listed twice, a path without a
  // drive letter (taken for a tag), a line of two words, a comment.
  p.fs.add_file("MY.BBS",
                "C:\\MSGS\\CHAT FIDO_CHAT 2:250/100\n"
                "GER_TALK\n"
                "fido_chat\n"
                "MSGS\\OTHER OTHER 1:2/3\n"
                "C:\\X FIDO_OLD\n"
                ";OTHER\n");
  EXPECT_EQ(copy({"!MY.BBS", "OUT.DAT", "/A"}), 0);
  EXPECT_EQ(tags("OUT.DAT"), (Tags{"FIDO_CHAT", "FIDO_CHAT", "GER_TALK"}));
  EXPECT_TRUE(shows("\nCopying records found in areas file \"MY.BBS\" to database OUT.DAT"
                    "reading areas file.....\nreading talworth"));

  // AREAS.BBS when no name follows; a missing file ends silently.
  p.console.clear_output();
  EXPECT_EQ(copy({"!", "OUT.DAT"}), 99);
  EXPECT_TRUE(shows("areas file \"AREAS.BBS\""));
  EXPECT_TRUE(p.console.error_output().empty());
}

}  // namespace
}  // namespace commands
