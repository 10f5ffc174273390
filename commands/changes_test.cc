// Adding, dropping, updating and merging echoes, through the database in the
// fake file system.
#include "commands/changes.h"

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/history.h"
#include "db/test_session.h"
#include "base/log.h"
#include "platform/fake.h"

namespace {

using db::v3echo;

// Builds a small version 3 record whose update date lies in the past, so a change stamped today
// stands out. The same arguments give equal records, so a test can compare a stored neighbour with
// a fresh echo("AAA") to prove that it was left alone.
v3echo echo(const char* tag, const char* group = "", int8_t status = db::kActive) {
  v3echo e;
  e.version = 3;
  db::set_text(e.areatag, tag);
  db::set_text(e.group, group);
  db::set_text(e.ShortDesc, std::string("About ") + tag);
  e.ActiveStatus = status;
  e.update = {1999, 9, 9};
  return e;
}

// Moves on by one character after each hit, so overlapping hits count too: "aa" occurs twice in
// "aaa".
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Decodes the history file in steps of 86 bytes, one entry each; a missing file gives an empty
// list and a cut-off last entry is skipped. A file begun by a change holds another entry ahead of
// it, so after one change the tests expect two entries and look at index 1.
std::vector<db::HistoryEntry> history(platform::FakePlatform& p) {
  std::vector<db::HistoryEntry> v;
  auto s = p.fs.contents("TALWORTH.HIS");
  if (!s) return v;
  for (size_t at = 0; at + 86 <= s->size(); at += 86) {
    db::HistoryEntry e;
    db::decode(reinterpret_cast<const uint8_t*>(s->data() + at), e);
    v.push_back(e);
  }
  return v;
}

// The members run year, day, month: this is 23 December 2026, the day SetUp gives the fake clock.
const db::date kToday{2026, 23, 12};

// Gives each test a fake platform and a filled configuration. The database session and test_echo
// live outside the class, so they are reset before and after each test; otherwise one test's
// index, arguments or record would leak into the next.
class ChangesTest : public ::testing::Test {
 protected:
  // The reset comes first, because it would undo the settings made below. The log is opened last,
  // when its name is in the configuration.
  void SetUp() override {
    reset_state();
    p.clock.set(2026, 12, 23, 10, 0);
    // A reference, so the lines below fill the configuration's own ListKeeper and not a copy.
    db::Node& me = session.cfg.ListKeeper;
    db::set_text(me.name, "Jo Moderator");
    db::set_text(me.email, "jo@example.org");
    me.zone = 2;
    me.net = 250;
    me.node = 101;
    me.point = 3;
    db::set_text(me.domain, "fidonet");
    // Copied once all fields are filled; only the copy is then renamed, so ListKeeper and
    // SubmitFrom both stay "Jo Moderator", the name the history checks expect.
    session.cfg.OtherListKeeper = me;
    db::set_text(session.cfg.OtherListKeeper.name, "Fernholm");
    session.cfg.SubmitFrom = me;
    db::set_text(session.cfg.rulepath, "RULES\\");
    db::set_text(session.cfg.mailpath, "MAIL\\");
    db::set_text(session.cfg.secure, "IN\\");
    db::set_text(session.cfg.logfile, "BRINDLE.LOG");
    p.fs.make_directory("RULES");
    p.fs.make_directory("MAIL");
    p.fs.make_directory("IN");
    ASSERT_EQ(base::open_log(db::text(session.cfg.logfile)), 0);
  }
  void TearDown() override { reset_state(); }

  // Replaces the database file with the given records and indexes it, as nearly every test needs
  // before it calls a command. It can be called again within a test, as the loops over several
  // cases do.
  void open_db(const std::vector<v3echo>& records) {
    // A test that cleared the files starts the log anew: a log that went
    // away cannot take the lines of the change, and that would end the run.
    if (!p.fs.contents("BRINDLE.LOG")) {
      ASSERT_EQ(base::open_log("BRINDLE.LOG"), 0);
    }
    std::string bytes;
    for (const auto& r : records) bytes += db::encoded(r);
    p.fs.add_file("BRINDLE.DAT", bytes);
    session.db.open("BRINDLE.DAT", false);
    // test_echo is handed over as the working record here, so a test that needs its own contents
    // in it must fill it after open_db, not before.
    ASSERT_EQ(db::build_index(session.db, test_echo), 0);
    // Output from opening and indexing is thrown away, so that a test can expect output() to be
    // empty when a command says nothing.
    p.console.clear_output();
  }
  // Decodes the database from the file itself, not through the session, so it shows what was
  // really written. A partial record at the end is passed over; the tests of failed writes
  // therefore compare the raw bytes instead. The file must exist.
  std::vector<v3echo> stored() {
    std::vector<v3echo> v;
    std::string s = *p.fs.contents("BRINDLE.DAT");
    for (size_t at = 0; at + v3echo::kEncodedLength <= s.size(); at += v3echo::kEncodedLength) {
      v3echo e;
      db::decode(reinterpret_cast<const uint8_t*>(s.data() + at), e);
      v.push_back(e);
    }
    return v;
  }
  std::string log() { return p.fs.contents("BRINDLE.LOG").value_or(""); }
  std::string output() { return p.console.output(); }

  platform::FakePlatform p;
};

// --- reading a tag -----------------------------------------------------------

TEST_F(ChangesTest, TagInputIsUpperCaseWithoutBlanks) {
  // The blank is dropped, giving FOOBAR; two backspaces take off R and A, and x is then added as
  // X, which leaves FOOBX.
  p.console.type("foo bar\b\bx");
  p.console.type_extended(72);  // a cursor key is no part of a tag
  p.console.type("\r");
  char tag[36];
  commands::read_tag_input(tag);
  EXPECT_STREQ(tag, "FOOBX");
  // The input field is first blanked over its full width of 35, then the cursor is moved back to
  // its start by as many backspaces.
  EXPECT_EQ(output().substr(0, 70), std::string(35, ' ') + std::string(35, '\b'));

  // At 35 characters further keys only ring the bell.
  p.console.clear_output();
  // Of the 37 keys 35 are kept, and the two left over each ring the bell once.
  p.console.type(std::string(37, 'a') + "\r");
  commands::read_tag_input(tag);
  EXPECT_EQ(std::string(tag), std::string(35, 'A'));
  EXPECT_EQ(count_of(output(), "\a"), 2u);
}

// --- ADD -----------------------------------------------------------------------

TEST_F(ChangesTest, AddFromKeyboardBuildsTheRecord) {
  open_db({echo("AAA")});
  p.console.type(
      "new echo\r"       // the tag
      "A test echo\r"    // description
      "Ann Mod\r"        // moderator
      "2:250/42\r"       // her address
      "ann@example.org\r"
      "\r"               // no co-moderator: no more questions about one
      "line one\r\rthree\r\r\r"
      "120\r"
      "FidoNet\r"
      "World\r"
      "nn");
  EXPECT_EQ(commands::add_from_keyboard(session), 0);
  auto recs = stored();
  ASSERT_EQ(recs.size(), 2u);
  const v3echo& e = recs[1];
  EXPECT_EQ(db::text(e.areatag), "NEWECHO");
  EXPECT_EQ(e.version, 3);
  EXPECT_EQ(db::text(e.ShortDesc), "A test echo");
  EXPECT_EQ(db::text(e.Mod[0].name), "Ann Mod");
  EXPECT_EQ(db::text(e.Mod[0].email), "ann@example.org");
  EXPECT_EQ(e.Mod[0].zone, 2);
  EXPECT_EQ(e.Mod[0].net, 250);
  EXPECT_EQ(e.Mod[0].node, 42);
  // An empty name for the first co-moderator skips the address and e-mail questions and the second
  // co-moderator as well, so both places stay blank.
  EXPECT_EQ(e.Mod[1], db::Node());
  EXPECT_EQ(e.Mod[2], db::Node());
  // Each line ends with a blank; an empty line adds just the blank.
  EXPECT_EQ(db::text(e.LongDesc), "line one  three   ");
  EXPECT_EQ(e.traffic, 120);
  EXPECT_EQ(db::text(e.OrigNetw), "FidoNet");
  EXPECT_EQ(db::text(e.distribution), "World");
  // The configured defaults do not include kDefActive here, so a new echo starts as unlisted.
  EXPECT_EQ(e.ActiveStatus, db::kUnlisted);
  EXPECT_EQ(e.creation, kToday);
  EXPECT_EQ(e.update, kToday);
  // The messenger is the configured moderator, without her e-mail.
  db::Node msgr = session.cfg.ListKeeper;
  db::set_text(msgr.email, "");
  EXPECT_EQ(e.Msgr, msgr);

  std::string out = output();
  EXPECT_EQ(count_of(out, "Enter CoModerator: "), 1u);
  EXPECT_EQ(count_of(out, "CoMod Addr"), 0u);
  EXPECT_NE(out.find("\nAdded area NEWECHO    A test echo"), std::string::npos);
  // The check line has room for three tags. With only two echoes in the index the first place is
  // empty, hence the comma right after "are".
  EXPECT_NE(out.find("\nadd_echo check: Last echoes are , AAA, NEWECHO\n"), std::string::npos);
  EXPECT_NE(out.find("\nView/edit entry (Y/n)? "), std::string::npos);
  EXPECT_NE(out.find("Notify the moderator (Y/n)?"), std::string::npos);
  EXPECT_EQ(count_of(out, "Sending notification"), 0u);

  auto h = history(p);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(db::text(h[1].tag), "NEWECHO");
  EXPECT_EQ(db::text(h[1].action), "added");
  EXPECT_EQ(db::text(h[1].name), "Jo Moderator");
  EXPECT_NE(log().find("Adding echo NEWECHO"), std::string::npos);
}

TEST_F(ChangesTest, AddAsksForTwoCoModeratorsAndNotifies) {
  open_db({});
  // Bare Enters stand for the addresses and the moderator's e-mail left empty. At the end "n"
  // declines the view/edit question and "y" accepts the notification.
  p.console.type(
      "two\rdesc\rAnn\r\r\r"
      "Cy\r\rcy@example.org\r"
      "Dee\r\rdee@example.org\r"
      "\r"  // no long description: one line asked
      "\r\r\r"
      "ny");
  EXPECT_EQ(commands::add_from_keyboard(session), 0);
  auto recs = stored();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(db::text(recs[0].Mod[1].name), "Cy");
  EXPECT_EQ(db::text(recs[0].Mod[1].email), "cy@example.org");
  EXPECT_EQ(db::text(recs[0].Mod[2].name), "Dee");
  EXPECT_EQ(db::text(recs[0].Mod[2].email), "dee@example.org");
  EXPECT_EQ(db::text(recs[0].LongDesc), "");
  std::string out = output();
  EXPECT_EQ(count_of(out, "CoMod Addr(z:n/n.n@s): "), 2u);
  // An empty first line ends the long description at once, whereas an empty line after some text
  // only adds a blank and the questions go on.
  EXPECT_EQ(count_of(out, " > "), 1u);
  EXPECT_EQ(count_of(out, "Sending notification to the moderator of echo TWO"), 1u);
}

TEST_F(ChangesTest, AddOfAnExistingTagOffersTheEditor) {
  open_db({echo("FOO")});
  std::string before = *p.fs.contents("BRINDLE.DAT");
  // The "c" answers the update/cancel question, so the existing record is neither edited nor
  // rewritten.
  p.console.type("foo\rc");
  EXPECT_EQ(commands::add_from_keyboard(session), 0);
  EXPECT_NE(output().find("\nArea \"FOO\" already exists\nUpdate/cancel (U/c)? "),
            std::string::npos);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_TRUE(history(p).empty());
}

TEST_F(ChangesTest, AddEndsEarly) {
  open_db({echo("FOO")});
  std::string before = *p.fs.contents("BRINDLE.DAT");
  // The word is matched in lower case too. No keys are waiting, so a result of 0 also shows that
  // nothing was asked: reading a tag here would have met the end of input and returned 1.
  session.set_arg(2, "group");  // adding groups is not provided
  EXPECT_EQ(commands::add_from_keyboard(session), 0);
  EXPECT_EQ(output(), "");
  session.set_arg(2, "");
  // Blanks are ignored, so this leaves an empty tag ended by Enter. That is a quiet way out with
  // 0, unlike input that ends, which gives 1 and a message.
  p.console.type("   \r");  // an empty tag
  EXPECT_EQ(commands::add_from_keyboard(session), 0);
  EXPECT_EQ(output().find("Enter description"), std::string::npos);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
}

// Input that ends before the last answer adds nothing: not at any of the
// questions (a co-moderator's too), nor with the last answer typed but never
// ended by Enter.
TEST_F(ChangesTest, AddGivesUpWhenInputEndsBeforeTheLastAnswer) {
  // One entry for each question in the order asked; an empty string is a bare Enter. The order
  // must follow the dialogue, since the loop cuts the list off at every point.
  const std::vector<std::string> answers = {
      "NEWTAG", "Some desc", "Mod Name", "2:250/42", "mod@example.org",
      "Cy",     "1:2/3",     "cy@example.org", "",  // no second co-moderator
      "line one", "", "",    "", "",                // five description lines
      "120",    "FidoNet",   "World"};
  open_db({echo("AAA")});
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  // Gives the first `answered` answers in full and then stops, either right there or with the next
  // answer typed but not entered. With answered = 3 the keys end after "Mod Name" and Enter, or
  // after "2:250/42" without Enter.
  for (size_t answered = 0; answered < answers.size(); ++answered) {
    for (bool partly : {false, true}) {
      // An empty answer without its Enter adds no keys, so this round would repeat the one before
      // it.
      if (partly && answers[answered].empty()) continue;
      std::string keys;
      for (size_t i = 0; i < answered; ++i) keys += answers[i] + "\r";
      if (partly) keys += answers[answered];  // typed, but Enter never came
      if (keys.empty()) continue;             // no tag at all: below
      p.console.clear_output();
      p.console.type(keys);
      SCOPED_TRACE(keys);
      EXPECT_EQ(commands::add_from_keyboard(session), 1);
      std::string out = output();
      // The tag is named even when input ended while it was being typed, because read_tag_input
      // hands back what it had read so far.
      EXPECT_NE(out.find("\nEnd of input: NEWTAG not added"), std::string::npos) << out;
      EXPECT_EQ(out.find("Added area"), std::string::npos);
      EXPECT_EQ(out.find("(Y/n)"), std::string::npos);
      EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
      // The index must not grow either, or it would point at a record that is not in the file.
      EXPECT_EQ(session.db.size(), 1u);
    }
  }
  p.console.clear_output();
  EXPECT_EQ(commands::add_from_keyboard(session), 1);  // input ends before a tag is typed
  EXPECT_NE(output().find("\nEnd of input: no echo added"), std::string::npos);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  // Not one of the rounds above entered anything in the history, so its file was never even
  // created.
  EXPECT_FALSE(p.fs.contents("TALWORTH.HIS").has_value());
  EXPECT_EQ(log().find("Adding echo"), std::string::npos);
  EXPECT_NE(log().find("End of input: NEWTAG not added"), std::string::npos);
  EXPECT_NE(log().find("End of input: no echo added"), std::string::npos);

  // The same answers, each ended by Enter, do add the echo.
  p.console.clear_output();
  std::string keys;
  for (const auto& a : answers) keys += a + "\r";
  p.console.type(keys + "nn");
  EXPECT_EQ(commands::add_from_keyboard(session), 0);
  ASSERT_EQ(stored().size(), 2u);
  EXPECT_EQ(db::text(stored()[1].distribution), "World");
  EXPECT_EQ(db::text(stored()[1].Mod[1].email), "cy@example.org");
}

TEST_F(ChangesTest, AddEchoStatusFollowsTheDefaults) {
  // Without kDefActive in the defaults a new echo becomes unlisted, with it active.
  for (auto [defbit, status] : {std::pair<uint8_t, int8_t>{0, db::kUnlisted},
                                {db::kDefActive, db::kActive}}) {
    // This removes the log file as well, which open_db then starts anew.
    p.fs.files.clear();
    session.cfg.defbit = defbit;
    open_db({});
    test_echo = echo("NEW");
    // A deleted status and a warning count that stamping has to replace; were they kept, the new
    // echo would be stored as deleted.
    test_echo.ActiveStatus = db::kDeleted;
    test_echo.Warnings = 4;
    ASSERT_EQ(commands::add_echo(session, test_echo), 0);
    EXPECT_EQ(stored()[0].ActiveStatus, status);
    EXPECT_EQ(stored()[0].Warnings, 0);
  }
}

TEST_F(ChangesTest, AddEchoGrowsTheIndexAndLeavesTheRecordAsStored) {
  open_db({echo("AAA"), echo("BBB")});
  test_echo = echo("foo");
  ASSERT_EQ(commands::add_echo(session, test_echo), 0);
  EXPECT_EQ(session.db.size(), 3u);
  ASSERT_EQ(session.db.size(), 3u);
  // add_echo stores the tag as given, in lower case; turning it into upper case is done while it
  // is typed, in read_tag_input.
  EXPECT_EQ(session.db.tag(2), "foo");
  ASSERT_EQ((session.db.size() + 1), 4u);
  EXPECT_EQ(session.db.key_letter(2), 'f');
  // The place after the last echo holds 0, so the key letters always end in a zero, here at index
  // 3 after three echoes.
  EXPECT_EQ(session.db.key_letter(3), 0);
  ASSERT_EQ((session.db.size() + 1), 4u);
  EXPECT_EQ(session.db.mark(2), 0);
  EXPECT_NE(output().find("\nadd_echo check: Last echoes are AAA, BBB, foo\n"),
            std::string::npos);
  // The record given holds the record as stored, and the file stands just
  // after it, so an edit saved next replaces it.
  EXPECT_EQ(test_echo, stored()[2]);
  db::set_text(test_echo.ShortDesc, "edited");
  ASSERT_EQ(db::rewrite_current(session.db, test_echo), 0);
  ASSERT_EQ(stored().size(), 3u);
  EXPECT_EQ(db::text(stored()[2].ShortDesc), "edited");
  // The index finds the new echo.
  EXPECT_EQ(db::find_echo(session.db, test_echo, "FOO"), 0);
}

TEST_F(ChangesTest, AddEchoClearsAClashingRuleFile) {
  // A new echo may not take over a rule file that is already there. The clash does not stop the
  // addition: the echo is stored with its rule file name emptied, and the error is shown and
  // logged.
  p.fs.add_file("RULES\\FOO.RUL", "rules");
  open_db({});
  test_echo = echo("FOO");
  db::set_text(test_echo.RuleFile, "FOO.RUL");
  ASSERT_EQ(commands::add_echo(session, test_echo), 0);
  EXPECT_NE(output().find("\nError: FOO.RUL already exists"), std::string::npos);
  EXPECT_NE(log().find("Error: FOO.RUL already exists"), std::string::npos);
  EXPECT_EQ(db::text(stored()[0].RuleFile), "");
}

TEST_F(ChangesTest, AddEchoNeverLooksUpARuleFileOutsideTheRulesDirectory) {
  // Files that such names would reach, were they used as paths.
  p.fs.add_file("x", "");
  p.fs.add_file("RULES\\..\\x", "");
  p.fs.add_file("RULES\\../x", "");
  open_db({});
  for (const char* name : {"../x", "..\\x"}) {
    test_echo = echo("FOO");
    db::set_text(test_echo.RuleFile, name);
    // The second round adds FOO once more and still gets 0: add_echo does not look for duplicates.
    // That check belongs to the keyboard dialogue, so another caller has to make it itself.
    ASSERT_EQ(commands::add_echo(session, test_echo), 0);
    EXPECT_EQ(output().find("already exists"), std::string::npos) << name;
  }
}

TEST_F(ChangesTest, AddOnAFullDiskLeavesTheDatabaseAsItWas) {
  open_db({echo("AAA"), echo("BBB")});
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  p.fs.fail_writes_after(1000);  // part of a record fits
  test_echo = echo("NEW");
  EXPECT_EQ(commands::add_echo(session, test_echo), 1);
  // Comparing all bytes also catches a piece of the new record left at the end, which stored()
  // would pass over.
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_EQ(session.db.size(), 2u);
  EXPECT_EQ(session.db.size(), 2u);
  EXPECT_FALSE(p.fs.contents("TALWORTH.HIS").has_value());
  EXPECT_EQ(output().find("Added area"), std::string::npos);

  // Through the dialogue: the failure is reported and nothing is offered.
  p.console.clear_output();
  // The limit is set afresh so that the second attempt also fails partway through the record.
  p.fs.fail_writes_after(1000);
  p.console.type("new\rdesc\r\r\r\r\r\r\r\r\r");
  EXPECT_EQ(commands::add_from_keyboard(session), 1);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_NE(output().find("\nCan't write area NEW to the database"), std::string::npos);
  EXPECT_EQ(output().find("View/edit entry"), std::string::npos);
}

// --- DROP ------------------------------------------------------------------------

TEST_F(ChangesTest, DropOfAnUnknownTagChangesNothing) {
  open_db({echo("FOO")});
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  EXPECT_EQ(commands::drop_echo(session, "NOPE"), 0);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_TRUE(history(p).empty());
  // The attempt is logged even when the echo is not found.
  EXPECT_NE(log().find("Deleting echo NOPE"), std::string::npos);
}

TEST_F(ChangesTest, DropMarksTheRecordAndOffersTheSubmission) {
  // A bare Enter counts as the capital letter in the prompt, so it sends the submission just as
  // "y" does.
  for (auto [answer, submitted] : {std::pair{"n", 0u}, {"y", 1u}, {"\r", 1u}}) {
    // The history would otherwise carry over from the previous answer, and index 1 would then show
    // the earlier deletion.
    p.fs.files.erase(platform::FakeFileSystem::key("TALWORTH.HIS"));
    open_db({echo("AAA"), echo("FOO"), echo("ZZZ")});
    p.console.type(answer);
    EXPECT_EQ(commands::drop_echo(session, "foo"), 0);
    auto recs = stored();
    ASSERT_EQ(recs.size(), 3u);  // the record stays until PACK
    EXPECT_EQ(recs[1].ActiveStatus, db::kDeleted);
    EXPECT_EQ(recs[1].deletion, kToday);
    EXPECT_EQ(recs[0], echo("AAA"));
    EXPECT_EQ(recs[2], echo("ZZZ"));
    auto h = history(p);
    ASSERT_GE(h.size(), 2u);
    EXPECT_EQ(db::text(h[1].action), "deleted");
    EXPECT_EQ(db::text(h[1].name), "Jo Moderator");
    EXPECT_NE(output().find("\nForward this submission (Y/n)? "), std::string::npos);
    EXPECT_EQ(count_of(output(), "Submitting message"), submitted) << answer;
  }
}

TEST_F(ChangesTest, DropWithoutATagAsksForOne) {
  open_db({echo("FOO")});
  p.console.type("FOO\rn");
  EXPECT_EQ(commands::drop_echo(session, nullptr), 0);
  EXPECT_NE(output().find("\nEnter areatag to find : "), std::string::npos);
  EXPECT_EQ(stored()[0].ActiveStatus, db::kDeleted);
}

// A record whose tag is empty (it can come with an imported database) is not
// named by a missing tag: DROP and UPDATE without one change nothing.
TEST_F(ChangesTest, AnEmptyTagNamesNoEcho) {
  open_db({echo("FOO"), echo("")});
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  EXPECT_EQ(commands::drop_echo(session, ""), 0);
  p.console.type("\r");  // Enter at the prompt
  EXPECT_EQ(commands::drop_echo(session, nullptr), 0);
  session.set_arg(2, "");
  // A tag that names no echo is a failure for UPDATE, while DROP returns 0 for it.
  EXPECT_EQ(commands::update_echo(session), 1);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_TRUE(history(p).empty());
  EXPECT_EQ(output().find("Forward"), std::string::npos);
}

TEST_F(ChangesTest, DropThatCannotWriteReportsIt) {
  open_db({echo("FOO")});
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  // With nothing left to write, even the first byte fails, so the record cannot be half marked.
  p.fs.fail_writes_after(0);
  EXPECT_EQ(commands::drop_echo(session, "FOO"), 1);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_EQ(output().find("Forward"), std::string::npos);
}

// --- UPDATE ----------------------------------------------------------------------

TEST_F(ChangesTest, UpdateOfOneEchoAsks) {
  // Starts out deleted and with warnings, to show that an update makes the echo active again and
  // clears the count.
  v3echo foo = echo("FOO", "", db::kDeleted);
  foo.Warnings = 3;
  open_db({echo("AAA"), foo});
  session.set_arg(2, "foo");
  p.console.type("nn");
  EXPECT_EQ(commands::update_echo(session), 0);
  auto recs = stored();
  EXPECT_EQ(recs[1].ActiveStatus, db::kActive);
  EXPECT_EQ(recs[1].Warnings, 0);
  EXPECT_EQ(recs[1].update, kToday);
  EXPECT_EQ(recs[0], echo("AAA"));
  std::string out = output();
  EXPECT_NE(out.find("\nUpdating area FOO"), std::string::npos);
  EXPECT_NE(out.find("\nForward this submission (Y/n)? "), std::string::npos);
  // No rule file: no question about it.
  EXPECT_EQ(out.find("Send rule update"), std::string::npos);
  EXPECT_NE(log().find("Updating area FOO"), std::string::npos);
  auto h = history(p);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(db::text(h[1].action), "updated");
  EXPECT_EQ(db::text(h[1].name), "Jo Moderator");
}

TEST_F(ChangesTest, UpdateAsksAboutRulesWhenThereIsARuleFile) {
  v3echo foo = echo("FOO");
  db::set_text(foo.RuleFile, "FOO.RUL");
  open_db({foo});
  session.set_arg(2, "FOO");
  p.console.type("nn");
  EXPECT_EQ(commands::update_echo(session), 0);
  EXPECT_NE(output().find("\nSend rule update (Y/n)? "), std::string::npos);
}

TEST_F(ChangesTest, UpdateOfAnUnknownTagFails) {
  open_db({echo("FOO")});
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  session.set_arg(2, "NOPE");
  EXPECT_EQ(commands::update_echo(session), 1);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
}

TEST_F(ChangesTest, UpdateOfAGroupVisitsEveryRecordOfIt) {
  // The group is compared without regard to case but as a whole name: "@Grp" takes in "grp" and
  // "GRP", not "GRPX".
  open_db({echo("AAA", "grp", db::kDeleted), echo("BBB", "OTH"), echo("CCC", "GRP", db::kUnlisted),
           echo("DDD", "GRPX")});
  session.set_arg(2, "@Grp");
  p.console.type("nnnn");
  EXPECT_EQ(commands::update_echo(session), 0);
  auto recs = stored();
  EXPECT_EQ(recs[0].ActiveStatus, db::kActive);
  EXPECT_EQ(recs[0].update, kToday);
  EXPECT_EQ(recs[2].ActiveStatus, db::kActive);
  EXPECT_EQ(recs[2].update, kToday);
  EXPECT_EQ(recs[1], echo("BBB", "OTH"));
  EXPECT_EQ(recs[3], echo("DDD", "GRPX"));
  EXPECT_EQ(count_of(output(), "Forward this submission (Y/n)? "), 2u);
  // Two updated echoes plus the entry that comes first in a new history file.
  EXPECT_EQ(history(p).size(), 3u);
}

// Switches can be read by position, Y or N for announcement, notification, submission and so on,
// and by letter, A, N or S. Both readings apply to the same text, so one follow-up can be sent
// twice. In "/NYS" the first N declines the announcement by position but asks for a notification
// as a letter, the Y in second place asks for another, and S submits.
TEST_F(ChangesTest, UpdateFollowUpsFromSwitches) {
  struct Case {
    const char* switches;
    size_t announce, notify, submit;
  } cases[] = {
      {"/A", 1, 0, 0},
      {"/yyyn", 1, 2, 1},  // notify by position 2 and by the letter N
      {"/NYS", 0, 2, 1},
      {"/", 0, 0, 0},
  };
  for (const auto& c : cases) {
    p.fs.files.clear();
    p.fs.make_directory("MAIL");
    p.fs.make_directory("IN");
    open_db({echo("FOO")});
    session.set_arg(2, "FOO");
    session.set_arg(3, c.switches);
    EXPECT_EQ(commands::update_echo(session), 0);
    std::string out = output();
    // Once slot 3 is given no question is asked, even for a lone "/", which simply means no
    // follow-up at all.
    EXPECT_EQ(out.find("(Y/n)"), std::string::npos) << c.switches;
    EXPECT_EQ(count_of(out, "Creating fernholm announcment"), c.announce) << c.switches;
    EXPECT_EQ(count_of(out, "Sending notification to the moderator"), c.notify) << c.switches;
    EXPECT_EQ(count_of(out, "Submitting message"), c.submit) << c.switches;
  }
}

// --- merge -----------------------------------------------------------------------

TEST_F(ChangesTest, MergeCopiesWhatTheIncomingRecordHas) {
  v3echo old = echo("FOO", "OLD", db::kDeleted);
  db::set_text(old.Restr, "old notes");
  // Much longer than the incoming text, so any part of the old description left behind the new one
  // would show.
  db::set_text(old.LongDesc, std::string(1100, 'o'));
  db::set_text(old.password, "secret");
  db::set_text(old.RuleFile, "FOO.RUL");
  db::set_text(old.Msgr.name, "Old Messenger");
  db::set_text(old.Mod[0].name, "Old Mod");
  old.creation = {1995, 1, 2};
  old.RestFlag = db::kReadOnly;
  old.traffic = 50;
  old.nodes = 7;
  old.Warnings = 2;
  open_db({echo("AAA"), old});

  // Fields not set below stay empty or zero, which a merge takes as "nothing to say" and not as a
  // value to copy.
  v3echo in;
  db::set_text(in.areatag, "FOO");
  db::set_text(in.ShortDesc, "New title");
  db::set_text(in.LongDesc, "short");
  db::set_text(in.Msgr.name, "New Messenger");
  db::set_text(in.Mod[0].name, "New Mod");
  in.traffic = 99;
  in.Warnings = 9;

  // Finding the echo first is required: it loads the existing record and leaves the file just
  // after it, which is where merge_update expects to be when it rewrites.
  ASSERT_EQ(db::find_echo(session.db, test_echo, "FOO"), 0);
  ASSERT_EQ(commands::merge_update(session, test_echo, in), 0);
  v3echo e = stored()[1];
  EXPECT_EQ(db::text(e.ShortDesc), "New title");
  EXPECT_EQ(db::text(e.LongDesc), "short");  // none of the old text stays
  EXPECT_EQ(e.traffic, 99);
  // Empty and zero incoming fields leave the old values.
  EXPECT_EQ(db::text(e.group), "OLD");
  EXPECT_EQ(db::text(e.Restr), "old notes");
  EXPECT_EQ(e.RestFlag, db::kReadOnly);
  EXPECT_EQ(e.nodes, 7);
  // Fields a merge never touches.
  EXPECT_EQ(db::text(e.password), "secret");
  EXPECT_EQ(db::text(e.RuleFile), "FOO.RUL");
  EXPECT_EQ(e.creation, (db::date{1995, 1, 2}));
  // No echo-list entry read yet: the moderators stay.
  EXPECT_EQ(db::text(e.Mod[0].name), "Old Mod");
  EXPECT_EQ(e.Msgr, in.Msgr);
  EXPECT_EQ(e.ActiveStatus, db::kActive);
  // The count is cleared, not taken from either side: the old record had 2 and the incoming one 9.
  EXPECT_EQ(e.Warnings, 0);
  EXPECT_EQ(e.update, kToday);
  EXPECT_NE(output().find("\n  Updating echo FOO"), std::string::npos);
  auto h = history(p);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(db::text(h[1].action), "updated");
  // The history names the messenger the record had before the merge, although the stored record
  // already carries the new one.
  EXPECT_EQ(db::text(h[1].name), "Old Messenger");
  EXPECT_EQ(stored()[0], echo("AAA"));
}

TEST_F(ChangesTest, MergeFlagsAndModerators) {
  struct Case {
    // A zero incoming byte keeps the old flags, and any other replaces them as a whole instead of
    // being added. kClearAllFlags on its own is stored as 0; together with another flag the byte
    // is stored as it came, kClearAllFlags included.
    uint8_t old_flags, incoming_flags, expected;
  } flag_cases[] = {
      {db::kReadOnly, db::kClearAllFlags, 0},
      {db::kReadOnly, 0, db::kReadOnly},
      {db::kReadOnly, db::kSysopsOnly, db::kSysopsOnly},
      {db::kReadOnly, db::kClearAllFlags | db::kSysopsOnly, db::kClearAllFlags | db::kSysopsOnly},
  };
  for (const auto& c : flag_cases) {
    p.fs.files.clear();
    v3echo old = echo("FOO");
    old.RestFlag = c.old_flags;
    open_db({old});
    ASSERT_EQ(db::find_echo(session.db, test_echo, "FOO"), 0);
    v3echo incoming = echo("FOO");
    incoming.RestFlag = c.incoming_flags;
    ASSERT_EQ(commands::merge_update(session, test_echo, incoming), 0);
    // The cast makes a failure print the flags as a number; a uint8_t would be printed as a
    // character.
    EXPECT_EQ(stored()[0].RestFlag, c.expected) << int(c.incoming_flags);
  }

  // With an echo-list entry read, moderators 0 to 2 are copied whole.
  p.fs.files.clear();
  v3echo old = echo("FOO");
  for (int i = 0; i < 5; ++i) db::set_text(old.Mod[i].name, "old");
  open_db({old});
  ASSERT_EQ(db::find_echo(session.db, test_echo, "FOO"), 0);
  v3echo incoming = echo("FOO");
  db::set_text(incoming.Mod[0].name, "new");
  incoming.Mod[0].net = 5;
  // The count only switches the copying on. With 1 here, places 1 and 2 are still copied and so
  // become blank, while place 3 keeps its old name.
  session.rosta_mod_count = 1;
  ASSERT_EQ(commands::merge_update(session, test_echo, incoming), 0);
  v3echo e = stored()[0];
  EXPECT_EQ(e.Mod[0], incoming.Mod[0]);
  EXPECT_EQ(e.Mod[1], db::Node());
  EXPECT_EQ(e.Mod[2], db::Node());
  EXPECT_EQ(db::text(e.Mod[3].name), "old");
}

TEST_F(ChangesTest, MergeThatCannotWriteReportsIt) {
  open_db({echo("FOO")});
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  ASSERT_EQ(db::find_echo(session.db, test_echo, "FOO"), 0);
  p.fs.fail_writes_after(0);
  EXPECT_EQ(commands::merge_update(session, test_echo, echo("FOO")), 1);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  // The history is entered only after the record has been written, so a failed merge leaves no
  // trace there.
  EXPECT_FALSE(p.fs.contents("TALWORTH.HIS").has_value());
}

}  // namespace
