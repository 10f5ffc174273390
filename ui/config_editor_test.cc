// The configuration editor driven by scripted keys on the fake console: field
// order and wrap-around, address fields, bit fields, the directory check, the
// saved record and the database reopened afterwards.
#include "ui/config_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "db/config.h"
#include "db/test_session.h"
#include "platform/fake.h"
#include "platform/keys.h"

namespace ui {
namespace {

namespace scan = platform::scan;

// The tests queue all keys first and then call edit_config, which reads them in one run; results
// are checked in the saved file, the session and the recorded console output. The session is
// declared outside this class and outlives a test, so reset_state has to bring it back to a known
// start.
class ConfigEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    // Both directories exist from the start, so a test that only presses Esc is asked nothing
    // about them after the form.
    p.fs.dirs.insert("MAIL");
    p.fs.dirs.insert("RULES");
    write_file(db::default_config());
  }
  // TearDown runs before the members of the fixture are destroyed, so the database is closed while
  // the fake platform p still exists.
  void TearDown() override { session.db.close(); }

  void write_file(const db::Config& c) { p.fs.add_file(db::kConfigFile, db::encoded(c)); }
  db::Config saved() {
    // A missing file becomes an empty string, which fails the length check; the resize then gives
    // decode a full record to read in any case.
    std::string bytes = p.fs.contents(db::kConfigFile).value_or("");
    EXPECT_EQ(bytes.size(), db::Config::kEncodedLength);
    bytes.resize(db::Config::kEncodedLength);
    db::Config c;
    db::decode(reinterpret_cast<const uint8_t*>(bytes.data()), c);
    return c;
  }
  // Enter through the fields before field n.
  void go_to(int n) {
    // Field n takes n - 1 Enters, as the form opens in field 1: go_to(3) types two. The keys are
    // only queued here, so nothing moves until edit_config runs.
    for (int i = 1; i < n; ++i) p.console.type("\r");
  }
  platform::FakePlatform p;
};

// run_form wraps only from the ends: Up in field 1 leaves index 0, which becomes 21, and moving on
// from field 21 leaves 22, which becomes 1.
TEST_F(ConfigEditorTest, FieldOrderAndWrapAround) {
  struct Case {
    const char* name;
    std::function<void(platform::FakeConsole&)> keys;
    std::function<void(const db::Config&)> check;
  } cases[] = {
      {"Up in the first field reaches Origin line",
       [](auto& k) { k.type_extended(scan::kUp); k.type("X\r"); },
       [](const db::Config& c) { EXPECT_EQ(db::text(c.originline), "X"); }},
      {"Enter in Origin line comes back to Moderator",
       [](auto& k) { k.type_extended(scan::kUp); k.type("\rX\r"); },
       [](const db::Config& c) { EXPECT_EQ(db::text(c.ListKeeper.name), "F. H. MessengerX"); }},
      {"Down from Origin line also wraps",
       [](auto& k) { k.type_extended(scan::kUp); k.type_extended(scan::kDown); k.type("X\r"); },
       [](const db::Config& c) { EXPECT_EQ(db::text(c.ListKeeper.name), "F. H. MessengerX"); }},
      {"Enter in Hold goes on to Announce echo",
       [](auto& k) {
         for (int i = 0; i < 4; ++i) k.type_extended(scan::kUp);  // 21, 20, 19, 18
         // Space ticks the box without leaving it, so Enter is needed to move from field 18 to 19,
         // where the X lands.
         k.type(" \rX\r");
       },
       [](const db::Config& c) {
         // The whole byte is compared, so a key that landed in another check box would fail here
         // too.
         EXPECT_EQ(c.replybit, db::kReplyHold);
         EXPECT_EQ(db::text(c.ann_areatag), "X");
       }},
      {"PgDn stays in the field",
       [](auto& k) { k.type_extended(scan::kPgDn); k.type("X\r"); },
       [](const db::Config& c) { EXPECT_EQ(db::text(c.ListKeeper.name), "F. H. MessengerX"); }},
      {"Up from Private reaches Touch rule files",
       [](auto& k) {
         for (int i = 0; i < 7; ++i) k.type_extended(scan::kUp);  // 21 down to 15
         // "Netmail defaults:" is a label without an input routine and has no field number, so one
         // Up from Private (15) reaches Touch rule files (14).
         k.type_extended(scan::kUp);                              // 14
         k.type("y");
       },
       [](const db::Config& c) { EXPECT_EQ(c.otherbit, db::kTouchRuleFiles); }},
      {"Esc leaves at once, saving the record as read",
       [](auto& k) { k.type("\x1b"); },
       [](const db::Config& c) { EXPECT_EQ(c.ListKeeper, db::default_config().ListKeeper); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_state();
    write_file(db::default_config());
    // The cases share one console: a key left unread by one of them would be typed into the next.
    p.console.keys.clear();
    c.keys(p.console);
    // The form ends on Esc, so each case gets one here; for the case that has already typed its
    // own, this one is left over.
    p.console.type("\x1b");
    EXPECT_EQ(edit_config(session), 0);
    c.check(saved());
  }
}

TEST_F(ConfigEditorTest, AnnouncementFieldsAreShownEditedAndSaved) {
  db::Config start = db::default_config();
  db::set_text(start.ann_areatag, "OLD.ANNOUNCE");
  db::set_text(start.AnnounceFrom, "Old Announcer");
  db::set_text(start.originline, "Old origin");
  write_file(start);
  // The lengths are the widths of fields 19, 20 and 21 in the form table, so each text fills its
  // field exactly and "more" has no room.
  const std::string area(35, 'A'), from(34, 'F'), origin(64, 'O');
  go_to(19);
  p.console.type("\x19" + area + "more\r");    // each field takes its width, no more
  p.console.type("\x19" + from + "more\r");
  p.console.type("\x19" + origin + "more\r");  // and Enter goes back to Moderator
  // Enter in field 21 wraps to field 1, where the X is added after the existing name; the check of
  // ListKeeper.name below relies on this.
  p.console.type("X\r\x1b");
  ASSERT_EQ(edit_config(session), 0);
  db::Config s = saved();
  EXPECT_EQ(db::text(s.ann_areatag), area);
  EXPECT_EQ(db::text(s.AnnounceFrom), from);
  EXPECT_EQ(db::text(s.originline), origin);
  EXPECT_EQ(db::text(s.ListKeeper.name), "F. H. MessengerX");

  // The form shows the values read from the file, padded to the field widths.
  const std::string out = p.console.output();
  // The console output keeps the first pass of the form, printed before any key was read. The
  // padding is width less text: 35 - 12 = 23, 34 - 13 = 21 and 64 - 10 = 54 spaces.
  EXPECT_NE(out.find("\nAnnounce echo:  OLD.ANNOUNCE" + std::string(23, ' ') +
                     "\nAnnounce from:  Old Announcer" + std::string(21, ' ') +
                     "\nOrigin line:    Old origin" + std::string(54, ' ')),
            std::string::npos);
}

TEST_F(ConfigEditorTest, AddressFieldsAreParsedBackIntoTheirNode) {
  struct Case {
    const char* name;
    int field;
    const char* typed;
    // The member pointer picks which of the three nodes of the configuration the case checks; it
    // must belong to the field number given above.
    db::Node db::Config::*node;
    uint16_t zone, net, node_number, point;
    const char* domain;
  } cases[] = {
      {"moderator", 2, "2:250/101.3@fidonet", &db::Config::ListKeeper, 2, 250, 101, 3, "fidonet"},
      {"moderator without zone", 2, "250/101", &db::Config::ListKeeper, 1, 250, 101, 0, ""},
      {"moderator emptied", 2, "", &db::Config::ListKeeper, 0, 0, 0, 0, ""},
      {"list keeper", 9, "2:2/20", &db::Config::OtherListKeeper, 2, 2, 20, 0, ""},
      {"gateway domain only", 11, "gate.example.org", &db::Config::InternetGateway, 1, 0, 0, 0,
       "gate.example.org"},
      {"gateway address", 11, "1:1/1@fido", &db::Config::InternetGateway, 1, 1, 1, 0, "fido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_state();
    db::Config start = db::default_config();
    // With an old domain in place, the moderator cases also show that an address typed without a
    // domain removes it, and that an emptied field does not bring it back.
    db::set_text(start.ListKeeper.domain, "olddomain");
    write_file(start);
    p.console.keys.clear();
    go_to(c.field);
    // Typing adds to the prefilled address, so without this key the old and new text would run
    // together.
    p.console.type("\x19");  // Ctrl-Y empties the field
    p.console.type(c.typed);
    // Enter has to come before Esc: edit_address drops the text of a field that is left with Esc.
    // The Esc then ends the form in the following field.
    p.console.type("\r\x1b");
    ASSERT_EQ(edit_config(session), 0);
    db::Config s = saved();
    // The dot binds tighter than the member pointer operator, so this reads s.*(c.node).
    const db::Node& n = s.*c.node;
    EXPECT_EQ(n.zone, c.zone);
    EXPECT_EQ(n.net, c.net);
    EXPECT_EQ(n.node, c.node_number);
    EXPECT_EQ(n.point, c.point);
    EXPECT_EQ(db::text(n.domain), c.domain);
    EXPECT_EQ(db::text(n.name), db::text((start.*c.node).name));  // the name is left alone
    // edit_config copies ListKeeper to SubmitFrom after the form, so this holds for the cases that
    // edit another node as well.
    EXPECT_EQ(s.SubmitFrom, s.ListKeeper);
  }
}

// The net decides whether there is an address: with net 0 the zone, node and point are ignored, so
// node 5 alone gives an empty text. The at flag matters only then, and only if there is a domain.
TEST_F(ConfigEditorTest, AddressFieldTexts) {
  struct Case {
    uint16_t zone, net, node, point;
    const char* domain;
    bool at;
    const char* want;
  } cases[] = {
      {2, 250, 101, 3, "fidonet", true, "2:250/101.3@fidonet"},
      {1, 105, 42, 0, "", true, "1:105/42"},
      {0, 0, 0, 0, "fidonet", true, "@fidonet"},
      {0, 0, 0, 0, "gate.org", false, "gate.org"},
      {0, 0, 5, 0, "", true, ""},
  };
  for (const Case& c : cases) {
    db::Node n;
    n.zone = c.zone;
    n.net = c.net;
    n.node = c.node;
    n.point = c.point;
    db::set_text(n.domain, c.domain);
    EXPECT_EQ(address_field_text(n, c.at), c.want);
  }
}

// Enter in an address field parses the prefilled text back into the node even when nothing was
// typed, so address_field_text and the parser must agree on every part of the address.
TEST_F(ConfigEditorTest, AnUnchangedAddressFieldKeepsItsNode) {
  db::Config start = db::default_config();
  start.ListKeeper = {};
  db::set_text(start.ListKeeper.name, "Mod");
  start.ListKeeper.zone = 3;
  start.ListKeeper.net = 4;
  start.ListKeeper.node = 5;
  start.ListKeeper.point = 6;
  db::set_text(start.ListKeeper.domain, "zz");
  // The moderator's zone is 3 as well, so the result is 3 whether the parser keeps the zone or
  // fills it in from ListKeeper.
  start.OtherListKeeper.zone = 3;  // no address: only the domain comes back
  start.OtherListKeeper.net = 0;
  start.OtherListKeeper.node = 0;
  db::set_text(start.OtherListKeeper.domain, "onlydomain");
  write_file(start);
  // Nine Enters pass fields 2 and 9. Esc in one of them would skip the parsing that this test is
  // about.
  go_to(10);  // through both address fields, Enter in each
  p.console.type("\x1b");
  ASSERT_EQ(edit_config(session), 0);
  db::Config s = saved();
  EXPECT_EQ(s.ListKeeper, start.ListKeeper);
  EXPECT_EQ(s.OtherListKeeper, start.OtherListKeeper);
}

TEST_F(ConfigEditorTest, BitFieldsLeaveTheOtherBitsAlone) {
  db::Config start = db::default_config();
  start.ruletype = 1;
  // Both bytes start with bits that no field of this test edits; an editor that stored the flag
  // instead of merging it would lose them.
  start.otherbit = 0xF0;
  start.replybit = 0xA0;
  write_file(start);
  go_to(14);
  p.console.type("y");   // 14: touch rule files
  // The "y" before it has already moved on to field 15, but the space stays in the check box,
  // hence the Enter that follows.
  p.console.type(" ");   // 15: Private on
  p.console.type("\r");
  p.console.type("y\r");  // 16: Crash on
  p.console.type("\x1b");
  ASSERT_EQ(edit_config(session), 0);
  db::Config s = saved();
  // 0xF0 with the touch bit added gives 0xF1.
  EXPECT_EQ(s.otherbit, 0xF1);
  EXPECT_EQ(s.replybit, 0xA0 | db::kReplyPrivate | db::kReplyCrash);
  // The Enter in field 13 on the way stores the rule type again, and 1 must come back as 1.
  EXPECT_EQ(s.ruletype, 1);

  // Switching the touch bit off clears only that bit as well.
  write_file(s);
  go_to(14);
  p.console.type("n\x1b");
  ASSERT_EQ(edit_config(session), 0);
  EXPECT_EQ(saved().otherbit, 0xF0);
}

TEST_F(ConfigEditorTest, SubmitRuletextStoresTwoOrOne) {
  struct Case {
    int8_t start;
    const char* typed;
    // Passing the field is enough to change the value: edit_field writes 1 for anything but yes,
    // so a stored 0 becomes 1 on a plain Enter.
    int8_t want;
  } cases[] = {{0, "y", 2}, {2, "n", 1}, {0, "\r", 1}, {2, "\r", 2}};
  for (const Case& c : cases) {
    reset_state();
    db::Config start = db::default_config();
    start.ruletype = c.start;
    write_file(start);
    p.console.keys.clear();
    go_to(13);
    // A "y" or "n" leaves the field by itself, so the Esc after it is read in the next one.
    p.console.type(c.typed);
    p.console.type("\x1b");
    ASSERT_EQ(edit_config(session), 0);
    EXPECT_EQ(saved().ruletype, c.want) << c.typed;
  }
}

TEST_F(ConfigEditorTest, DirectoriesAreCheckedAndEndWithABackslash) {
  go_to(5);
  p.console.type("\x19OUT\r");   // mail path without a backslash
  p.console.type("\r");          // rules path kept
  p.console.type("\x19IN\\\\\r");  // secure inbound with two
  p.console.type("\x1b");
  // The answers follow the Esc because the directories are checked after the form, in the order
  // mail, rules, secure inbound. RULES exists and takes no key, so the "n" goes to IN.
  p.console.type("y");  // create OUT
  p.console.type("n");  // do not create IN
  ASSERT_EQ(edit_config(session), 0);
  db::Config s = saved();
  EXPECT_EQ(db::text(s.mailpath), "OUT\\");
  EXPECT_EQ(db::text(s.rulepath), "RULES\\");
  // Refusing to create the directory does not end the run: the path is still saved, with its two
  // backslashes cut to one.
  EXPECT_EQ(db::text(s.secure), "IN\\");
  EXPECT_TRUE(p.fs.is_directory("OUT"));
  EXPECT_FALSE(p.fs.exists("IN"));
  std::string out = p.console.output();
  EXPECT_NE(out.find("Directory OUT not found. Create (Y/n)?  Y"), std::string::npos);
  EXPECT_NE(out.find("Making directory OUT"), std::string::npos);
  EXPECT_NE(out.find("Directory IN not found. Create (Y/n)?  N"), std::string::npos);
  EXPECT_EQ(out.find("Directory RULES"), std::string::npos);
}

TEST_F(ConfigEditorTest, SavesTheRecordReadFromTheFileWhole) {
  db::Config start = db::default_config();
  // The form has no field for uplinkfile, defaults, tail or coloring, so they survive only if the
  // record is read and written whole.
  db::set_text(start.uplinkfile, "UPLINK.TXT");
  db::set_text(start.defaults.areatag, "KEPT");
  db::set_text(start.tail, "TAILPATH\\");
  start.coloring = 0x1234;
  // This value must not survive, since SubmitFrom is set from ListKeeper on the way out.
  start.SubmitFrom.net = 999;
  write_file(start);
  // Changes made in memory before the editor starts are not saved.
  session.cfg = start;
  // edit_config reloads the configuration from the file first, so this name must appear neither in
  // the saved record nor in the session.
  db::set_text(session.cfg.logfile, "MEMORY.LOG");
  p.console.type("\x1b");
  ASSERT_EQ(edit_config(session), 0);

  db::Config want = start;
  want.SubmitFrom = start.ListKeeper;
  EXPECT_EQ(saved(), want);
  EXPECT_EQ(session.cfg, want);
}

TEST_F(ConfigEditorTest, DatabaseIsReopenedAndReindexed) {
  db::v3echo e;
  // A database of an older version would end the run with 13 before any index is built.
  e.version = 3;
  db::set_text(e.areatag, "FIRST");
  std::string two = db::encoded(e);
  db::set_text(e.areatag, "SECOND");
  // The two records stand back to back in one file and differ only in their tag.
  two += db::encoded(e);
  p.fs.add_file("OTHER.DAT", two);
  p.fs.add_file("BRINDLE.DAT", "");
  // A database has to be open beforehand, even an empty one, because edit_config rebuilds the
  // index only in that case.
  session.db.open("BRINDLE.DAT", false);
  ASSERT_TRUE(session.db.is_open());

  go_to(3);
  p.console.type("\x19OTHER.DAT\r\x1b");
  ASSERT_EQ(edit_config(session), 0);
  ASSERT_TRUE(session.db.is_open());
  EXPECT_EQ(session.db.size(), 2u);
  // This stops the test if the index is short, before tag(1) asks for the second entry; positions
  // count from 0.
  ASSERT_EQ(session.db.size(), 2u);
  EXPECT_EQ(session.db.tag(1), "SECOND");
}

TEST_F(ConfigEditorTest, DatabaseThatCannotBeOpenedGivesThirteen) {
  p.fs.deny_open("BRINDLE.DAT");
  p.console.type("\x1b");
  EXPECT_EQ(edit_config(session), 13);
  EXPECT_FALSE(session.db.is_open());
  EXPECT_NE(p.console.output().find("Error encountered while opening BRINDLE.DAT"),
            std::string::npos);
  // save_config runs before the database is reopened, so a failure there does not lose the edited
  // configuration.
  EXPECT_EQ(saved().version, 3);  // the record was saved before
}

TEST_F(ConfigEditorTest, NoDatabaseOpenBeforeMeansNoIndex) {
  db::v3echo e;
  e.version = 3;
  p.fs.add_file("BRINDLE.DAT", db::encoded(e));
  p.console.type("\x1b");
  ASSERT_EQ(edit_config(session), 0);
  EXPECT_TRUE(session.db.is_open());
  // The file holds one record, but size() stays 0: with no database open before the call,
  // edit_config opens the file and skips the index build.
  EXPECT_EQ(session.db.size(), 0u);
}

}  // namespace
}  // namespace ui
