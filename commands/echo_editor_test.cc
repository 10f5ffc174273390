// The echo editor driven by scripted keys on the fake console, on a small
// database of three records: the walk through the fields, the save check,
// PgUp/PgDn, the function-key actions, the address fields and the end of
// input.
#include "commands/echo_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/result.h"
#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "db/test_session.h"
#include "mail/netmail.h"
#include "platform/fake.h"
#include "platform/keys.h"

namespace commands {
namespace {

namespace scan = platform::scan;
using K = platform::FakeConsole;

// The date initialiser runs year, day, month: this is December 23, 2026, the day SetUp puts on the
// fake clock.
const db::date kToday{2026, 23, 12};

// Builds a version 3 record that differs from its siblings only in tag and short description, so a
// test can tell from "About B" which record a change landed in. The moderator's address is
// 2:250/100, in a zone other than the configured 3, so a defaulted zone shows.
db::v3echo echo(const char* tag) {
  db::v3echo e;
  e.version = 3;
  db::set_text(e.areatag, tag);
  db::set_text(e.ShortDesc, std::string("About ") + tag);
  db::set_text(e.Mod[0].name, "Jo Bloggs");
  e.Mod[0].zone = 2;
  e.Mod[0].net = 250;
  e.Mod[0].node = 100;
  e.creation = {1999, 9, 9};
  e.update = {1999, 9, 9};
  return e;
}

// The search resumes one character past the last hit, so overlapping matches count separately:
// "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A test adjusts `records`, calls open() to write them to the fake disk and read one into
// `test_echo`, queues keys, then runs edit_echo. Results are checked in the file bytes, the
// console output and the log. The keys must be queued before the call, because the editor runs to
// its end inside it.
class EchoEditorTest : public ::testing::Test {
 protected:
  // Table-driven tests call this again for a new case, so it must be repeatable: it assigns the
  // configuration and the records afresh instead of adding to them.
  void SetUp() override {
    reset_state();
    p.clock.set(2026, 12, 23, 10, 0, 0);
    db::set_text(session.cfg.ListKeeper.name, "Ann Moderator");
    session.cfg.ListKeeper.zone = 3;
    session.cfg.ListKeeper.net = 633;
    session.cfg.ListKeeper.node = 1;
    // Copied after the list keeper's name and address are filled in; moved further up, it would
    // miss them.
    session.cfg.SubmitFrom = session.cfg.ListKeeper;
    db::set_text(session.cfg.OtherListKeeper.name, "Fern Keeper");
    session.cfg.OtherListKeeper.zone = 1;
    session.cfg.OtherListKeeper.net = 1;
    session.cfg.OtherListKeeper.node = 10;
    db::set_text(session.cfg.mailpath, "MAIL\\");
    db::set_text(session.cfg.rulepath, "RULES\\");
    p.fs.make_directory("MAIL");
    p.fs.make_directory("RULES");
    // Mode "w+b" empties the log, so a search in it finds only lines written since the last SetUp.
    base::use_system_log(p.fs.open("TEST.LOG", "w+b"));
    session.arg_count = 3;
    session.set_arg(1, "EDIT");
    session.set_arg(2, "B");
    // The vector index is the record number used by open() and stored(): 0 is A, 1 is B, 2 is C.
    records = {echo("A"), echo("B"), echo("C")};
  }
  // Runs before the fixture's members are destroyed, so the database and the log let go of their
  // files while the fake file system `p` still exists.
  void TearDown() override {
    session.db.close();
    base::use_system_log(nullptr);
  }

  // Writes the records and reads record n, as the callers do.
  void open(long n = 1) {
    // The database is the plain concatenation of the encoded records, with no header, so record n
    // starts at n * 2481.
    std::string data;
    for (const auto& r : records) data += db::encoded(r);
    p.fs.add_file("BRINDLE.DAT", data);
    session.db.open("BRINDLE.DAT", true);
    // A failed ASSERT returns from open() alone; the calling test carries on.
    ASSERT_TRUE(session.db.is_open());
    mail::highmail(session);
    // Leaves the database position just past record n, which edit_echo requires of its caller.
    ASSERT_EQ(db::read_echo(session.db, test_echo, n), 0);
    // Drops whatever was printed during preparation, so later counts and searches see the editor's
    // output alone.
    p.console.clear_output();
  }
  // Decodes record n from the file's bytes, not through the session, so looking at a result does
  // not move the database position that some tests check. Record 1 occupies bytes 2481 to 4961 and
  // needs a file of at least 4962 bytes.
  db::v3echo stored(long n) {
    std::string data = p.fs.contents("BRINDLE.DAT").value_or("");
    db::v3echo e;
    // EXPECT does not stop the function, so the same test is repeated below to keep the decoder
    // from reading past a short file; a default record is returned then.
    EXPECT_GE(data.size(), static_cast<size_t>((n + 1) * 2481));
    if (data.size() >= static_cast<size_t>((n + 1) * 2481))
      db::decode(reinterpret_cast<const uint8_t*>(data.data()) + n * 2481, e);
    return e;
  }
  std::string log() { return p.fs.contents("TEST.LOG").value_or(""); }
  // Splits the history file into its 86-byte entries, in file order. A missing file gives an empty
  // list.
  std::vector<db::HistoryEntry> history() {
    std::string data = p.fs.contents(db::kHistoryFile).value_or("");
    std::vector<db::HistoryEntry> out;
    // The bound leaves out an incomplete entry at the end: 172 bytes give entries at 0 and 86, and
    // so would 200.
    for (size_t i = 0; i + 86 <= data.size(); i += 86) {
      db::HistoryEntry e;
      db::decode(reinterpret_cast<const uint8_t*>(data.data()) + i, e);
      out.push_back(e);
    }
    return out;
  }
  void up() { p.console.type_extended(scan::kUp); }
  // Relies on consecutive scan codes for the function keys: fkey(3) sends kF1 + 2, which is F3.
  void fkey(int n) { p.console.type_extended(scan::kF1 + n - 1); }

  // One fake platform serves the whole test. Another call of SetUp sets it up again but does not
  // construct a new one, so some tests clear files or settings of an earlier case themselves.
  platform::FakePlatform p;
  // The records as written by open(). Changes made here reach the file only at the next open(),
  // and the untouched ones serve as expected values afterwards.
  std::vector<db::v3echo> records;
};

TEST_F(EchoEditorTest, WalkingTheFieldsAndSaving) {
  // `keys` queues the complete input in advance; `check` gets record B as read back from the file.
  struct Case {
    const char* name;
    std::function<void(K&)> keys;
    std::function<void(const db::v3echo&)> check;
  } cases[] = {
      {"Up from the short description reaches the rule file",
       [](K& k) {
         // The editor starts on the short description, the first field, so Up wraps round to the
         // last one. The final Enter answers the save question with its default, yes.
         k.type_extended(scan::kUp);
         k.type("B.RUL\r\x1b\r");
       },
       [](const db::v3echo& e) { EXPECT_EQ(db::text(e.RuleFile), "B.RUL"); }},
      {"Enter on the rule file goes back to the short description",
       [](K& k) {
         // Up and Enter cancel each other out across the wrap, so the "!" is appended to "About
         // B".
         k.type_extended(scan::kUp);
         k.type("\r!\r\x1by");
       },
       [](const db::v3echo& e) { EXPECT_EQ(db::text(e.ShortDesc), "About B!"); }},
      {"Enter walks every field in order: 21 fields bring it round",
       [](K& k) {
         // If the walk skipped or repeated a field, the "?" typed next would end up in something
         // other than the short description.
         for (int i = 0; i < 21; ++i) k.type("\r");
         k.type("?\r\x1by");
       },
       [](const db::v3echo& e) { EXPECT_EQ(db::text(e.ShortDesc), "About B?"); }},
      {"Esc drops only the field it was pressed in",
       [](K& k) { k.type("!\rX\x1by"); },
       [](const db::v3echo& e) {
         EXPECT_EQ(db::text(e.ShortDesc), "About B!");
         EXPECT_EQ(db::text(e.Mod[0].name), "Jo Bloggs");
       }},
      {"N at the save check drops every change",
       [](K& k) { k.type("!\r\x1bn"); },
       [](const db::v3echo& e) { EXPECT_EQ(db::text(e.ShortDesc), "About B"); }},
      {"Traffic and the masked password",
       [](K& k) {
         // Fields are numbered from 2, the short description, to 22, the rule file. Ten Enters
         // lead from 2 to 12; the one after the number leads to 13, and eight more reach the
         // password at 21.
         for (int i = 0; i < 10; ++i) k.type("\r");
         k.type("70000\r");  // field 12
         for (int i = 13; i < 21; ++i) k.type("\r");
         k.type("secret\r\x1b\r");
       },
       [](const db::v3echo& e) {
         // 70000 is above 65535, so a 16-bit traffic value anywhere on the way would show up here.
         EXPECT_EQ(e.traffic, 70000);
         EXPECT_EQ(db::text(e.password), "secret");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_state();
    SetUp();
    open();
    c.keys(p.console);
    EXPECT_EQ(edit_echo(session, test_echo), 0);
    // Keys left over mean that the editor ended earlier than the script expects, and they would be
    // fed to the next case.
    EXPECT_TRUE(p.console.keys.empty());
    c.check(stored(1));
    // The neighbours are compared whole, which catches a save written at the wrong position.
    EXPECT_EQ(stored(0), records[0]);
    EXPECT_EQ(stored(2), records[2]);
  }
}

TEST_F(EchoEditorTest, SaveCheckAsksOnlyWhenSomethingChanged) {
  open();
  p.console.type("\r\r\x1b");  // through two fields without a change
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  EXPECT_EQ(count(p.console.output(), "Save changes (Y/n)?"), 0u);
  // Compares the entire file, so even a rewrite that altered a single byte of any record would
  // fail.
  EXPECT_EQ(p.fs.contents("BRINDLE.DAT"), db::encoded(records[0]) + db::encoded(records[1]) +
                                                db::encoded(records[2]));
  EXPECT_NE(log().find("Editing echo B"), std::string::npos);
}

TEST_F(EchoEditorTest, PageKeysMoveThroughTheDatabase) {
  open();
  // A change, PgDn: asked, N; on C; PgUp back to B without the change.
  p.console.type("!");
  // PgDn is pressed while the cursor is still in the edited field. The change counts without
  // Enter, unlike with Esc, so the question appears.
  p.console.type_extended(scan::kPgDn);
  p.console.type("n");
  p.console.type_extended(scan::kPgUp);
  p.console.type("\x1b");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  // One question in total: PgUp from C and the final Esc found nothing changed.
  EXPECT_EQ(count(p.console.output(), "Save changes (Y/n)?"), 1u);
  EXPECT_EQ(db::text(test_echo.areatag), "B");
  EXPECT_EQ(stored(1), records[1]);
  // The position still stands just past the current record.
  EXPECT_EQ(session.db.position(), 2 * 2481);

  // A change saved on the way to the next record; the field is kept.
  p.console.type("\r!");
  // The y saves B and moves on to C with the cursor still in the moderator's name, so the next "!"
  // goes into the same field of C.
  p.console.type_extended(scan::kPgDn);
  p.console.type("y!\r\x1by");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  EXPECT_EQ(db::text(stored(1).Mod[0].name), "Jo Bloggs!");
  EXPECT_EQ(db::text(stored(2).Mod[0].name), "Jo Bloggs!");
}

TEST_F(EchoEditorTest, PageKeysAtTheEndsLeaveWithOne) {
  // Record numbers are zero-based, so 0 and 2 are the first and the last of the three.
  struct Case {
    long record;
    int key;
  } cases[] = {{0, scan::kPgUp}, {2, scan::kPgDn}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    reset_state();
    SetUp();
    open(c.record);
    p.console.type("!");
    p.console.type_extended(c.key);
    p.console.type("y");
    EXPECT_EQ(edit_echo(session, test_echo), 1);
    // The save check came first; the record and the position are kept.
    EXPECT_EQ(db::text(stored(c.record).ShortDesc),
              std::string(db::text(records[c.record].ShortDesc)) + "!");
    EXPECT_EQ(db::text(test_echo.areatag), db::text(records[c.record].areatag));
    // The position has to be just past the kept record, 2481 for the first and 7443 for the last,
    // so that the caller can go on as if no move had been tried.
    EXPECT_EQ(session.db.position(), (c.record + 1) * 2481);
  }
}

TEST_F(EchoEditorTest, StatusCyclesAndStampsTheDeletion) {
  records[1].ActiveStatus = db::kUnlisted;
  open();
  fkey(2);  // Deleted
  p.console.type("\x1by");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  EXPECT_EQ(stored(1).ActiveStatus, db::kDeleted);
  // The new deletion date comes from the fake clock; echo() leaves that field unset.
  EXPECT_EQ(stored(1).deletion, kToday);
  EXPECT_NE(p.console.output().find("  Deleted: "), std::string::npos);
  EXPECT_NE(p.console.output().find("12/23/2026 "), std::string::npos);

  // Three presses come back to the start: nothing to save.
  p.console.clear_output();
  // Reading again takes over the saved record, now deleted and dated today. Coming back to Deleted
  // after three presses therefore gives an identical record even if the date is stamped again.
  ASSERT_EQ(db::read_echo(session.db, test_echo, 1), 0);
  fkey(2);
  fkey(2);
  fkey(2);
  p.console.type("\x1b");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  EXPECT_EQ(count(p.console.output(), "Save changes"), 0u);
  EXPECT_EQ(stored(1).ActiveStatus, db::kDeleted);
}

// Row 1 of the first form drawn, as a screen shows it: the characters from
// the move to row 1 up to the newline that begins row 2, each at the column
// it lands on (colour and clearing sequences take no room).
std::string first_row(const std::string& out) {
  std::string row;
  // The first move to row 1, column 1 starts the form; a later redraw is not looked at.
  size_t at = out.find("\x1b[1;1H");
  if (at == std::string::npos) return "(row 1 never drawn)";
  size_t column = 0;
  for (; at < out.size() && out[at] != '\n'; ++at) {
    if (out[at] != '\x1b') {
      // Pads with blanks up to the column, so a jump over unwritten cells shows as spaces. A
      // character landing on a used column replaces what was there.
      if (row.size() <= column) row.resize(column + 1, ' ');
      row[column++] = out[at];
      continue;
    }
    // An escape sequence ends at its first letter from this list; the digits and semicolons before
    // it must not be taken for text.
    size_t end = out.find_first_of("ABCDHJKm", at);
    if (end == std::string::npos) break;
    // Only a cursor move changes the column. "\x1b[1;61H" gives 61 after the semicolon, hence the
    // zero-based column 60.
    if (out[end] == 'H') column = std::stoul(out.substr(out.find(';', at) + 1)) - 1;
    // The loop's own increment then steps past the closing letter.
    at = end;
  }
  return row;
}

// Row 1 never reaches past column 80, where a character would wrap and push
// the form below the rows its fields are edited on.
TEST_F(EchoEditorTest, TheFirstRowFitsEightyColumns) {
  // The lowest values the fields hold give the longest text: "-128/-128/-32768" is 16 characters,
  // against 10 for an ordinary long date.
  const db::date kDamaged{-32768, -128, -128};
  struct Case {
    const char* name;
    int8_t status;
    db::date creation, deletion;
    // The expected text shows where the row is cut. Tag column 35, "     Listed: " 13, date 10, "
    // Deleted: " 12 and date 10 make exactly 80, leaving no room for the blank that follows a
    // shorter date. With damaged dates 35 + 13 + 16 + 12 is 76, so four characters of the second
    // date remain.
    std::string row;
  } cases[] = {
      {"deleted on a long date", db::kDeleted, kToday, kToday,
       "B" + std::string(34, ' ') + "     Listed: 12/23/2026   Deleted: 12/23/2026"},
      {"deleted, short dates", db::kDeleted, {1998, 7, 6}, {2001, 2, 3},
       "B" + std::string(34, ' ') + "     Listed: 6/7/1998   Deleted: 3/2/2001 "},
      {"damaged dates", db::kDeleted, kDamaged, kDamaged,
       "B" + std::string(34, ' ') + "     Listed: -128/-128/-32768   Deleted: -128"},
  };
  for (const Case& c : cases) {
    records[1].ActiveStatus = c.status;
    records[1].creation = c.creation;
    records[1].deletion = c.deletion;
    // Writes the altered record and clears the output, so first_row() finds this case's form and
    // not the previous one.
    open();
    p.console.type("\x1b");
    EXPECT_EQ(edit_echo(session, test_echo), 0) << c.name;
    EXPECT_EQ(first_row(p.console.output()), c.row) << c.name;
  }
}

TEST_F(EchoEditorTest, UpdateWritesAtOnce) {
  records[1].ActiveStatus = db::kUnlisted;
  open();
  // N changes nothing.
  fkey(3);
  p.console.type("n\x1b");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  EXPECT_EQ(stored(1), records[1]);
  EXPECT_TRUE(history().empty());

  // Y writes the record with status Active and today's date; a later N at
  // the save check drops only the later change.
  p.console.clear_output();
  ASSERT_EQ(db::read_echo(session.db, test_echo, 1), 0);
  p.console.type("!");
  fkey(3);
  p.console.type("yn?\x1bn");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  db::v3echo s = stored(1);
  EXPECT_EQ(s.ActiveStatus, db::kActive);
  EXPECT_EQ(s.update, kToday);
  // The "!" was typed without Enter before F3, so the update must take in the text of the field
  // being edited.
  EXPECT_EQ(db::text(s.ShortDesc), "About B!");
  EXPECT_NE(log().find("Updating area B"), std::string::npos);
  auto h = history();
  ASSERT_EQ(h.size(), 2u);  // the file's first entry, then ours
  EXPECT_EQ(db::text(h[1].tag), "B");
  EXPECT_EQ(db::text(h[1].action), "updated");
  EXPECT_EQ(db::text(h[1].name), "Ann Moderator");
  // The n after the y declined the forwarding question, which the update asks once the record is
  // written.
  EXPECT_TRUE(p.fs.find("MAIL/*.*").empty());  // not forwarded
}

TEST_F(EchoEditorTest, ForwardSubmitsAndLeavesTheNewDateToTheSaveCheck) {
  struct Case {
    const char* rule_file;
    bool rules_asked;
  } cases[] = {{"", false}, {"B.RUL", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule_file);
    reset_state();
    SetUp();
    db::set_text(records[1].RuleFile, c.rule_file);
    p.fs.add_file("RULES/B.RUL", "Be nice.\n");
    // Paths are sorted keys, and '0' is the character directly after '/', so the range from
    // "MAIL/" up to "MAIL0" holds exactly the files inside MAIL. Without this, the second case
    // would count the first one's submission as well.
    p.fs.files.erase(p.fs.files.lower_bound("MAIL/"), p.fs.files.lower_bound("MAIL0"));
    open();
    p.console.type("!");
    fkey(6);
    p.console.type("y");  // forward: the record is written first
    // The question about rules comes only for a record that names a rule file; an extra n here
    // would answer the wrong question.
    if (c.rules_asked) p.console.type("n");
    p.console.type("n\x1b");  // no update: nothing left to save
    EXPECT_EQ(edit_echo(session, test_echo), 0);
    EXPECT_EQ(count(p.console.output(), "Submit rules for this submission (Y/n)?"),
              c.rules_asked ? 1u : 0u);
    // Forwarding has already written the "!", so the working copy equals the stored record when
    // Esc is pressed.
    EXPECT_EQ(count(p.console.output(), "Save changes (Y/n)?"), 0u);
    EXPECT_EQ(db::text(stored(1).ShortDesc), "About B!");
    EXPECT_EQ(p.fs.find("MAIL/*.*").size(), 1u);
  }
}

TEST_F(EchoEditorTest, ForwardThenUpdateIsSavedByTheSaveCheck) {
  open();
  fkey(6);
  // The first y forwards, the second accepts the update. That update changes just the working
  // copy, unlike F3, so the save check still has to ask about it.
  p.console.type("yy\x1bn");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  EXPECT_EQ(count(p.console.output(), "Save changes (Y/n)?"), 1u);
  EXPECT_EQ(stored(1).update, records[1].update);  // N: the new date stays unsaved
  EXPECT_EQ(p.fs.find("MAIL/*.*").size(), 1u);      // the submission
  EXPECT_NE(log().find("Updating area B"), std::string::npos);

  ASSERT_EQ(db::read_echo(session.db, test_echo, 1), 0);
  fkey(6);
  p.console.type("yy\x1by");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  EXPECT_EQ(stored(1).update, kToday);
}

TEST_F(EchoEditorTest, FlagsToggleOneBitEach) {
  struct Case {
    char answer;
    // Bit 0x80 is set beforehand and must survive, as it is not among the five offered. Answers 1
    // to 5 flip bits 0 to 4: '3' gives 0x80 | 0x04 = 0x84. 0 and Enter leave the flags alone.
    uint8_t want;
  } cases[] = {{'1', 0x81}, {'2', 0x82}, {'3', 0x84}, {'4', 0x88},
               {'5', 0x90}, {'0', 0x80}, {'\r', 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    reset_state();
    SetUp();
    records[1].RestFlag = 0x80;
    open();
    fkey(7);
    p.console.type_key(c.answer);
    p.console.type("\x1by");
    EXPECT_EQ(edit_echo(session, test_echo), 0);
    EXPECT_EQ(stored(1).RestFlag, c.want);
  }
}

TEST_F(EchoEditorTest, AddressFieldsAreParsedBack) {
  struct Case {
    const char* name;
    const char* typed;  // after Ctrl-Y; null: Esc in the field
    // The expected address. A zone of 3 can come only from the configuration, since the record
    // itself has 2. In the full address the point ".1" does not disturb node 7.
    uint16_t zone, net, node;
    const char* domain;
  } cases[] = {
      {"without a zone the configured zone is taken", "250/100", 3, 250, 100, ""},
      {"a word is a domain only", "fidonet", 3, 0, 0, "fidonet"},
      {"a full address", "2:250/7.1@fidonet", 2, 250, 7, "fidonet"},
      {"an emptied field takes the domain away too", "", 0, 0, 0, ""},
      {"Esc parses the unchanged text", nullptr, 2, 250, 100, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_state();
    SetUp();
    // An old domain is in place beforehand, so an empty result proves that the typed text replaced
    // it.
    db::set_text(records[1].Mod[0].domain, "old");
    open();
    p.console.type("\r\r");  // to field 4
    // An empty string is still typed input and clears the field; only null selects the Esc case.
    if (c.typed) {
      // Ctrl-Y empties the field first, otherwise the text would be appended to the old address.
      p.console.type("\x19");
      p.console.type(c.typed);
      p.console.type("\r\x1by");
    } else {
      p.console.type("9\x1b");
      p.console.type_extended(scan::kUp);  // nothing else changed: no question
      p.console.type("\x1b");
    }
    EXPECT_EQ(edit_echo(session, test_echo), 0);
    const db::Node& n = stored(1).Mod[0];
    EXPECT_EQ(n.zone, c.zone);
    EXPECT_EQ(n.net, c.net);
    EXPECT_EQ(n.node, c.node);
    EXPECT_EQ(db::text(n.domain), c.domain);
    EXPECT_EQ(db::text(n.name), "Jo Bloggs");
  }
}

TEST_F(EchoEditorTest, TagAndWarningsThroughFunctionKeys) {
  open();
  ASSERT_EQ(db::build_index(session.db, test_echo), 0);
  // Reads B again after indexing, so that `test_echo` and the position are what the editor
  // expects.
  ASSERT_EQ(db::read_echo(session.db, test_echo, 1), 0);
  fkey(1);
  p.console.type("\x19NEWTAG\x1a");  // Ctrl-Z stores without moving
  fkey(9);
  p.console.type("12\x1a");
  p.console.type("\x1by");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  EXPECT_EQ(db::text(stored(1).areatag), "NEWTAG");
  EXPECT_EQ(stored(1).Warnings, 12);
  EXPECT_NE(p.console.output().find("Warnings: "), std::string::npos);
  // Later commands find the record under its new tag only.
  EXPECT_NE(db::find_echo(session.db, test_echo, "B"), 0);
  // Found in lower case although stored as "NEWTAG": the lookup ignores case.
  ASSERT_EQ(db::find_echo(session.db, test_echo, "newtag"), 0);
  EXPECT_EQ(session.db.position(), 2 * 2481);
  // The index letter of record 1 has to follow the new tag; with a stale 'B' the renamed record
  // could be missed.
  EXPECT_EQ(session.db.key_letter(1), 'N');
}

TEST_F(EchoEditorTest, RulePagerShowsTheWorkingCopysFileAndKeysStayInIt) {
  db::set_text(records[1].RuleFile, "OLD.RUL");
  p.fs.add_file("RULES/NEW.RUL", "Rule one.\nRule two.\n");
  open();
  // The rule-file field names another file, then F5; Esc at the pager only
  // ends the paging.
  up();
  p.console.type("\x19NEW.RUL\x1a");
  fkey(5);
  // Taken by the pager. The editor needs the second Esc below to leave, and n then declines the
  // changed file name.
  p.console.type("\x1b");
  p.console.type("\x1bn");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  std::string out = p.console.output();
  EXPECT_NE(out.find("Reading rule file \"NEW.RUL\" for area B"), std::string::npos);
  EXPECT_NE(out.find("Rule two."), std::string::npos);
  EXPECT_EQ(count(out, "Save changes (Y/n)?"), 1u);
  EXPECT_EQ(db::text(test_echo.RuleFile), "OLD.RUL");
}

TEST_F(EchoEditorTest, AFieldWithoutTerminatorOnDiskIsCutToItsWidth) {
  // A record from another program may fill a text field to its last byte.
  std::string bytes = db::encoded(records[1]);
  // RuleFile occupies 14 bytes at offset 1275 of the encoded record. Replacing them with as many
  // letters keeps the record length and leaves no terminating zero.
  bytes.replace(1275, 14, std::string(14, 'R'));  // RuleFile
  db::decode(reinterpret_cast<const uint8_t*>(bytes.data()), records[1]);
  open();
  up();
  p.console.type("\r\x1by");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  // Thirteen characters and the terminator fill the 14 bytes.
  EXPECT_EQ(db::text(stored(1).RuleFile), std::string(13, 'R'));
}

// A question of an action that ends the run, or a history entry that cannot
// be written, ends the editor at once with that result: nothing more is
// asked or saved.
TEST_F(EchoEditorTest, AStopInAnActionEndsTheEditorThere) {
  // `not_asked` is text from a question that would follow if the editor carried on; its absence
  // from the output shows that the editor stopped at once.
  struct Case {
    const char* what;
    int key;
    const char* typed;
    bool ctrl_c, history_fails;
    int code;
    const char* not_asked;
  } cases[] = {
      {"flags, end of input", 7, "", false, false, base::kExitNoAnswer, "Save changes"},
      {"update, Ctrl-C", 3, "", true, false, base::kExitInterrupted, "Save changes"},
      {"update, history", 3, "y", false, true, base::kExitWriteFailed, "Forward this"},
      {"forward, history", 6, "y", false, true, base::kExitWriteFailed, "Update this entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp is not called between these cases, so what the previous one left behind is undone by
    // hand here and at the end of the loop.
    p.fs.specials.clear();
    open();
    // A run that stops early can leave keys unread.
    p.console.keys.clear();
    p.console.type("!");  // a change the save check would ask about
    fkey(c.key);
    p.console.type(c.typed);
    if (c.ctrl_c) p.console.type_key(platform::kCtrlC);
    // Marks the history file as something other than a regular file, so that writing the entry is
    // refused.
    if (c.history_fails) p.fs.specials.insert(db::kHistoryFile);
    EXPECT_EQ(edit_echo(session, test_echo), base::end_run(c.code));
    const std::string out = p.console.output();
    EXPECT_EQ(out.find(c.not_asked), std::string::npos) << out;
    if (c.history_fails) {
      EXPECT_NE(out.find("Can't write TALWORTH.HIS: it is not a regular file"), std::string::npos);
    }
    // Forwarding writes the record before its history entry, so the "!" is already on disk when
    // the entry fails. A failed or interrupted update leaves the stored record as it was.
    EXPECT_EQ(db::text(stored(1).ShortDesc), c.key == 6 ? "About B!" : "About B");
    // The interrupt and the write failure are remembered outside the editor and would otherwise
    // stop the next case too.
    platform::clear_interrupt();
    base::set_write_failed(false);
  }
}

TEST_F(EchoEditorTest, EndOfInputEndsTheProgramWithoutSaving) {
  open();
  p.console.type("!\r");  // then input ends in the next field
  // The save check cannot be answered.
  EXPECT_EQ(edit_echo(session, test_echo), base::end_run(base::kExitNoAnswer));
  EXPECT_EQ(stored(1), records[1]);

  // With nothing changed the editor simply returns.
  ASSERT_EQ(db::read_echo(session.db, test_echo, 1), 0);
  // No keys are left at all, yet the result is 0 and not an ended run, because there is no
  // question that needs an answer.
  EXPECT_EQ(edit_echo(session, test_echo), 0);
}

TEST_F(EchoEditorTest, FormRowsAndColours) {
  records[1].traffic = 70000;
  records[1].Warnings = 3;
  // 0x1F sets the five bits that F7 can toggle, so the line with the restrictions is checked in
  // full.
  records[1].RestFlag = 0x1F;
  db::set_text(records[1].RuleFile, "B.RUL");
  db::set_text(records[1].password, "abc");
  db::set_text(records[1].Mod[1].domain, "fidonet");  // no address, domain only
  std::string desc;
  // Ten words of three characters and ninety of four make 390, far more than one row holds, so the
  // text has to wrap.
  for (int i = 0; i < 100; ++i) desc += platform::format("w%d ", i);
  db::set_text(records[1].LongDesc, desc);
  open();
  p.console.type("\x1b");
  EXPECT_EQ(edit_echo(session, test_echo), 0);
  std::string out = p.console.output();
  EXPECT_NE(out.find("9/9/1999 "), std::string::npos);
  EXPECT_NE(out.find("\x1b[1;61HWarnings: "), std::string::npos);
  EXPECT_NE(out.find("70000/mo             "), std::string::npos);
  // The name column is 25 wide: nine characters and 16 blanks come before the address. The next
  // check expects 25 blanks for a moderator with no name.
  EXPECT_NE(out.find("Jo Bloggs" + std::string(16, ' ') + "2:250/100"), std::string::npos);
  EXPECT_NE(out.find(std::string(25, ' ') + "fidonet  "), std::string::npos);
  EXPECT_NE(out.find("***" + std::string(23, ' ')), std::string::npos);
  // The password may appear only as asterisks, one per character.
  EXPECT_EQ(out.find("abc"), std::string::npos);
  // Six description lines, then the key bar.
  EXPECT_EQ(count(out, "\n    "), 6u);
  EXPECT_NE(out.find("\n    w0 w1 w2 "), std::string::npos);
  EXPECT_NE(out.find("<Membership Req> <Sysops Only> <Mod Perm Req> <Read Only> <Real Names> "
                     "[Has Rules] "),
            std::string::npos);
  EXPECT_NE(out.find("\nF1-Tag F2-Status F3-Upd F4-Desc F5-Rules F6-Subm F7-Flags F8-ImpDesc "
                     "F9-WarnCnt"),
            std::string::npos);
}

}  // namespace
}  // namespace commands
