// upgrade3: the record conversions, and whole runs on a temporary directory
// -- the messages, the converted bytes, the backups, and the old file left
// whole when a step fails.
#include "upgrade/upgrade3/upgrade3.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "upgrade/common/test_support.h"

namespace upgrade3 {
namespace {

using upgrade::testing::FaultyFiles;
using upgrade::testing::TempDir;
using Names = std::set<std::string>;

// Checks the conversions at two levels: the record functions on structs in memory, and whole runs
// of the program on files in a temporary directory. The old_ builders fill version-2 records,
// including fields that version 3 drops, so that a dropped field that leaks through is noticed.
// The run tests encode those records into files, call run through run_in, and compare the
// messages, the bytes and the list of file names left behind. Their expected bytes are made with
// the conversion functions themselves, so they depend on the record tests for the correctness of
// each field.
v2::v2Node person(const char* name, uint16_t base, const char* domain = "fidonet") {
  v2::v2Node n;
  db::set_text(n.name, name);
  db::set_text(n.domain, domain);
  n.zone = base;
  // Each number differs from its neighbours, so a conversion that mixed up two of them would fail:
  // base 10 gives zone 10, net 11, node 12 and point 13.
  n.net = base + 1;
  n.node = base + 2;
  n.point = base + 3;
  return n;
}

// The e-mail address is a separate argument, so a test states the address it expects and does not
// repeat the "@" rule it is checking.
db::Node new_person(const char* name, uint16_t base, const char* email = "",
                    const char* domain = "fidonet") {
  db::Node n;
  db::set_text(n.name, name);
  db::set_text(n.email, email);
  db::set_text(n.domain, domain);
  n.zone = base;
  n.net = base + 1;
  n.node = base + 2;
  n.point = base + 3;
  return n;
}

TEST(Upgrade3Records, NodeCopy) {
  struct Case {
    v2::v2Node old;
    db::Node expected;
  };
  v2::v2Node unterminated = person("", 1);
  // Fills the array to its last byte, leaving no room for a terminator. The 35 characters expected
  // below are what fits in the new name once a terminator is added.
  std::memset(unterminated.name, 'N', sizeof unterminated.name);
  std::memset(unterminated.domain, 'D', sizeof unterminated.domain);
  const Case cases[] = {
      {person("Ann Moderator", 2), new_person("Ann Moderator", 2)},
      // An Internet address in the name is the e-mail address as well.
      {person("ann@example.org", 3), new_person("ann@example.org", 3, "ann@example.org")},
      // Full fields without terminators are cut to 35 and 23 characters.
      {unterminated, new_person(std::string(35, 'N').c_str(), 1, "",
                                std::string(23, 'D').c_str())},
      {v2::v2Node{}, db::Node{}},
  };
  for (const Case& c : cases) EXPECT_EQ(nodecopy(c.old), c.expected) << c.old.name;
}

// Gives values to the dropped fields as well (OtherFlag, deletion, space and the last two
// moderators), so that the comparison in the Echo test can show they are not carried over.
v2::v2echo old_echo(const char* tag) {
  v2::v2echo e;
  e.version = 2;
  db::set_text(e.areatag, tag);
  db::set_text(e.ShortDesc, "Title");
  db::set_text(e.Restr, "Notes");
  e.Msgr = person("msgr@example.org", 10);
  // The five moderators get bases 20, 30, 40, 50 and 60, which tells them apart even though they
  // share a name; only the first three should survive.
  for (int i = 0; i < 5; ++i) e.Mod[i] = person("Mod", uint16_t(20 + 10 * i));
  e.RestFlag = 0x11;
  e.ActiveStatus = 1;
  e.OtherFlag = 7;
  e.creation = {1996, 3, 4};
  e.update = {1997, 5, 6};
  e.nodes = 12;
  e.traffic = 34;
  e.TrafficPeriod = 9;
  db::set_text(e.OrigNetw, "Origin");
  db::set_text(e.group, "GRP");
  db::set_text(e.distribution, "Dist");
  db::set_text(e.gates, "Gates");
  db::set_text(e.RuleFile, "TAG.RUL");
  db::set_text(e.key, "KEY");
  db::set_text(e.password, "secret");
  e.deletion = {1998, 7, 8};
  db::set_text(e.space, "spare");
  db::set_text(e.LongDesc, "Long description");
  return e;
}

TEST(Upgrade3Records, Echo) {
  v2::v2echo old = old_echo("TAG");
  // "TAG" and its terminator take up bytes 0 to 3, so the junk starts at byte 4. The text still
  // reads as "TAG", and the junk must not reach the new record.
  std::strcpy(old.areatag + 4, "junk after the terminator");
  db::v3echo want;
  want.version = 3;
  db::set_text(want.areatag, "TAG");
  db::set_text(want.ShortDesc, "Title");
  db::set_text(want.Restr, "Notes");
  want.Msgr = new_person("msgr@example.org", 10, "msgr@example.org");
  // Stops at three, with bases 20, 30 and 40, leaving any later entries of the expected record
  // untouched.
  for (int i = 0; i < 3; ++i) want.Mod[i] = new_person("Mod", uint16_t(20 + 10 * i));
  want.RestFlag = 0x11;
  want.ActiveStatus = 1;
  want.creation = {1996, 3, 4};
  want.update = {1997, 5, 6};
  want.nodes = 12;
  want.traffic = 34;
  want.TrafficPeriod = 9;
  db::set_text(want.OrigNetw, "Origin");
  db::set_text(want.group, "GRP");
  db::set_text(want.distribution, "Dist");
  db::set_text(want.gates, "Gates");
  db::set_text(want.RuleFile, "TAG.RUL");
  db::set_text(want.key, "KEY");
  db::set_text(want.password, "secret");
  db::set_text(want.LongDesc, "Long description");
  // Mod entries 3 and 4, OtherFlag, deletion, Language and Warnings stay zero.
  EXPECT_EQ(echo_from(old), want);
}

// Every person has a different name and base, so a contact or keeper copied from the wrong place
// is noticed.
v2::v2group old_group() {
  v2::v2group g;
  g.version = 2;
  db::set_text(g.network, "FidoNet");
  g.zone = 2;
  db::set_text(g.ShortDesc, "Short");
  db::set_text(g.LongDesc, "Long");
  db::set_text(g.Infofile, "INFO.TXT");
  db::set_text(g.Adfile, "AD.TXT");
  g.Contact[0] = person("First", 1);
  g.Contact[1] = person("Second", 2);
  g.ListKeeper = person("Keeper", 3);
  g.Empty = person("Empty", 4);
  db::set_text(g.password, "pw");
  g.ActiveStatus = 1;
  g.creation = {1995, 1, 2};
  g.update = {1996, 3, 4};
  db::set_text(g.OrigNetw, "Orig");
  db::set_text(g.abbr, "ABBR");
  db::set_text(g.distribution, "World");
  g.nodes = 77;
  db::set_text(g.ann_areatag, "ANNOUNCE");
  db::set_text(g.listfile, "LIST.TXT");
  db::set_text(g.uplinkfile, "UPLINK.TXT");
  db::set_text(g.wings, "WING");
  return g;
}

TEST(Upgrade3Records, GroupKeepsItsFirstContactOnly) {
  db::v3group want;
  want.version = 3;
  db::set_text(want.network, "FidoNet");
  want.zone = 2;
  db::set_text(want.ShortDesc, "Short");
  db::set_text(want.Infofile, "INFO.TXT");
  db::set_text(want.Adfile, "AD.TXT");
  // "Second" is left out on purpose: it is set in old_group, and the comparison fails if it comes
  // through.
  want.Contact[0] = new_person("First", 1);
  want.ListKeeper = new_person("Keeper", 3);
  want.ActiveStatus = 1;
  db::set_text(want.abbr, "ABBR");
  db::set_text(want.ann_areatag, "ANNOUNCE");
  db::set_text(want.listfile, "LIST.TXT");
  db::set_text(want.uplinkfile, "UPLINK.TXT");
  // The long description, second contact, password, dates, origin,
  // distribution, nodes and wings are empty.
  EXPECT_EQ(group_from(old_group()), want);
}

// The database name is a parameter because the run tests need the configuration to lead to a
// particular file, or to one that is missing.
v2::v2Config old_config(const char* database) {
  v2::v2Config k;
  k.version = 2;
  k.ListKeeper = person("Keeper", 1);
  k.defbit = 1;
  k.optionbit = 2;
  k.errorbit = 3;
  // This value and the next fit in one byte, so the narrowing in config_from leaves them
  // unchanged.
  k.replybit = 4;
  k.purgebit = 5;
  k.WarnPeriod = 6;
  k.PurgePeriod = 7;
  k.UpdatePeriod = 8;
  k.ruletype = 1;
  k.otherbit = 1;
  k.mailertype = 2;
  db::set_text(k.mailpath, "MAIL\\");
  db::set_text(k.rcvdpath, "RCVD\\");
  db::set_text(k.secure, "SECURE\\");
  db::set_text(k.database, database);
  db::set_text(k.logfile, "LOG.LOG");
  db::set_text(k.uplinkfile, "UPLINK");
  db::set_text(k.upl_hatchcmd, "UPLHATCH");
  db::set_text(k.helpfile, "HELP");
  db::set_text(k.editcmd, "EDIT");
  db::set_text(k.listfile, "LISTF");
  db::set_text(k.list_archivecmd, "ARC");
  db::set_text(k.list_hatchcmd, "HATCH");
  db::set_text(k.ann_areatag, "ANN");
  k.ann_HMB = 9;
  db::set_text(k.originline, "Origin line");
  db::set_text(k.filespath, "FILES\\");
  db::set_text(k.rulepath, "RULES\\");
  k.OtherListKeeper = person("Other", 2);
  k.SubmitFrom = person("Submit", 3);
  db::set_text(k.AnnounceFrom, "Announcer");
  db::set_text(k.process_name, "Proc");
  db::set_text(k.cook_str, "Cook");
  db::set_text(k.deletefile, "DELETE");
  db::set_text(k.wings, "WI");
  // A whole echo record sits inside the configuration. None of it is carried over, so its values
  // would show up only if the conversion read too far.
  k.defaults = old_echo("DEFAULT");
  k.coloring = 0x1234;
  return k;
}

TEST(Upgrade3Records, Configuration) {
  db::v3Config want;
  want.version = 3;
  want.ListKeeper = new_person("Keeper", 1);
  want.OtherListKeeper = new_person("Other", 2);
  want.SubmitFrom = new_person("Submit", 3);
  want.defbit = 1;
  want.optionbit = 2;
  want.errorbit = 3;
  want.replybit = 4;
  want.purgebit = 5;
  want.WarnPeriod = 6;
  want.PurgePeriod = 7;
  want.UpdatePeriod = 8;
  db::set_text(want.mailpath, "MAIL\\");
  db::set_text(want.rcvdpath, "RCVD\\");
  db::set_text(want.secure, "SECURE\\");
  db::set_text(want.database, "ECHOES.DAT");
  db::set_text(want.logfile, "LOG.LOG");
  db::set_text(want.uplinkfile, "UPLINK");
  db::set_text(want.upl_hatchcmd, "UPLHATCH");
  db::set_text(want.helpfile, "HELP");
  db::set_text(want.editcmd, "EDIT");
  db::set_text(want.listfile, "LISTF");
  db::set_text(want.list_archivecmd, "ARC");
  db::set_text(want.list_hatchcmd, "HATCH");
  db::set_text(want.ann_areatag, "ANN");
  db::set_text(want.originline, "Origin line");
  db::set_text(want.filespath, "FILES\\");
  db::set_text(want.rulepath, "RULES\\");
  // ruletype, otherbit, mailertype, ann_HMB, the strings after SubmitFrom,
  // the defaults, the colours and the gateway are zero.
  EXPECT_EQ(config_from(old_config("ECHOES.DAT")), want);
}

// --- whole runs ----------------------------------------------------------------

std::string echoes_v2(std::initializer_list<const char*> tags) {
  std::string s;
  // Records follow each other with no header or separator, so a database of two echoes is exactly
  // two encoded records long.
  for (const char* t : tags) s += v2::encoded(old_echo(t));
  return s;
}

std::string echoes_v3(std::initializer_list<const char*> tags) {
  std::string s;
  // Uses echo_from to make the expected bytes, so a mistake in the field mapping would not show
  // here; the Echo record test covers that.
  for (const char* t : tags) s += db::encoded(echo_from(old_echo(t)));
  return s;
}

struct Outcome {
  int status;
  std::string out;
};

// Takes any Files, so a test can pass one that fails on purpose.
Outcome run_in(upgrade::Files& files, std::vector<std::string> args) {
  std::ostringstream out;
  int status = run(args, files, out);
  return {status, out.str()};
}

// The Disk is rooted at the test's own directory, so relative names resolve there and the tests
// need not change the working directory.
Outcome run_in(const TempDir& dir, std::vector<std::string> args) {
  upgrade::Disk disk(dir.path());
  return run_in(disk, std::move(args));
}

// Both lines are printed before the new file is written, so they also come first in the messages
// of runs that fail later.
const char kConvertingEchoes[] =
    "\nConverting database ECHOES.DAT to version 3"
    "\nSaving backup of version 2 as TALWORTH.V2D";

TEST(Upgrade3Run, DatabaseConvertedThenRecognised) {
  TempDir dir;
  // The extra 100 bytes begin with the version-2 byte but are far too few for a record, so they
  // must be neither converted nor treated as an error.
  std::string old = echoes_v2({"ONE", "TWO"}) + std::string(100, '\x02');
  dir.write("ECHOES.DAT", old);
  // A second word on the command line has no effect; the result is the same as for the database
  // name alone.
  Outcome r = run_in(dir, {"ECHOES.DAT", "ignored"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kConvertingEchoes);
  // The partial last record is dropped; the backup is the old file whole.
  EXPECT_EQ(dir.read("ECHOES.DAT"), echoes_v3({"ONE", "TWO"}));
  EXPECT_EQ(dir.read("TALWORTH.V2D"), old);
  EXPECT_EQ(dir.names(), (Names{"ECHOES.DAT", "TALWORTH.V2D"}));

  // TALWORTH.V2D exists by now, yet the message is about the version: a converted file is
  // recognised before the existing backup matters.
  r = run_in(dir, {"ECHOES.DAT"});
  EXPECT_EQ(r.out, "\nThis is already a version 3 database");
  EXPECT_EQ(dir.read("ECHOES.DAT"), echoes_v3({"ONE", "TWO"}));
}

TEST(Upgrade3Run, FilesThatAreNotVersion2AreLeftAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string file, bytes, message;
  };
  // Encoded in the longer layout, to be cut below to a length that falls short of the copied
  // fields.
  std::string v2cfg = v2::encoded(old_config("ECHOES.DAT"));
  const Case cases[] = {
      {"empty database", {"E.DAT"}, "E.DAT", "", "\nThis isn't a version 2 database"},
      {"version 1", {"E.DAT"}, "E.DAT", std::string(2001, '\x01'),
       "\nThis isn't a version 2 database"},
      {"incomplete first record", {"E.DAT"}, "E.DAT", echoes_v2({"A"}).substr(0, 2000),
       "\nThis isn't a version 2 database"},
      {"group version 3", {"Groups"}, "TALWORTH.GRP", std::string("\x03") + std::string(2098, '\0'),
       "\nThis is already a version 3 group database"},
      {"group version 1", {"GROUPS"}, "TALWORTH.GRP", std::string(1779, 'A'),
       "\nThis isn't a version 2 group database"},
      {"list keeper configuration version 3", {}, "TALWORTH.CFG", "\x03rest",
       "\nThis is already a version 3 configuration file"},
      {"list keeper configuration version 1", {}, "TALWORTH.CFG", "\x01rest",
       "\nThis isn't a version 2 configuration file"},
      {"brindle configuration version 3", {"brindle"}, "BRINDLE.CFG", "\x03",
       "\nThis is already a version 3 brindle configuration file"},
      {"brindle configuration version 1", {"BRINDLE"}, "BRINDLE.CFG", "\x01",
       "\nThis isn't a version 2 brindle configuration file"},
      // Shorter than the fields that are copied: not a whole configuration.
      {"truncated configuration", {"BRINDLE"}, "BRINDLE.CFG", v2cfg.substr(0, 1371),
       "\nThis isn't a version 2 brindle configuration file"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that files from an earlier case cannot affect the list of
    // names checked below.
    TempDir dir;
    dir.write(c.file, c.bytes);
    Outcome r = run_in(dir, c.args);
    // Declining to convert a file is not a failure: the status is 1 only when reading or writing
    // goes wrong.
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.message) << c.what;
    EXPECT_EQ(dir.read(c.file), c.bytes) << c.what;
    // The input is the only file left, so no backup or temporary file was made for a file that is
    // not converted.
    EXPECT_EQ(dir.names(), Names{c.file}) << c.what;
  }
}

TEST(Upgrade3Run, AnExistingBackupStopsTheSecondDatabase) {
  TempDir dir;
  dir.write("ONE.DAT", echoes_v2({"ONE"}));
  dir.write("TWO.DAT", echoes_v2({"TWO"}));
  // This run leaves TALWORTH.V2D holding ONE, which is what stands in the way of the second run.
  EXPECT_EQ(run_in(dir, {"ONE.DAT"}).status, 0);
  Outcome r = run_in(dir, {"TWO.DAT"});
  // An existing backup also gives status 0, even though the database stays unconverted; the
  // message is the only sign of it.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "\nConverting database TWO.DAT to version 3"
            "\nSaving backup of version 2 as TALWORTH.V2D"
            "\nBackup file already created - \nDelete or rename TALWORTH.V2D");
  EXPECT_EQ(dir.read("TWO.DAT"), echoes_v2({"TWO"}));
  // The first backup must survive: overwriting it would destroy the only version-2 copy of
  // ONE.DAT.
  EXPECT_EQ(dir.read("TALWORTH.V2D"), echoes_v2({"ONE"}));
  EXPECT_EQ(dir.names(), (Names{"ONE.DAT", "TWO.DAT", "TALWORTH.V2D"}));
}

TEST(Upgrade3Run, ListKeeperThenModeratorConfigurationSharingADatabase) {
  TempDir dir;
  std::string talworth = v2::encoded(old_config("ECHOES.DAT"));
  // BRINDLE.CFG as upgrade2 writes it: the shorter version-2 record.
  v2::v2SavedConfig saved;
  // The cast assigns only the shared head. The fields after it keep their initial values, which is
  // enough because the conversion does not read them.
  static_cast<v2::v2ConfigHead&>(saved) = old_config("ECHOES.DAT");
  std::string brindle = v2::encoded(saved);
  dir.write("TALWORTH.CFG", talworth);
  dir.write("BRINDLE.CFG", brindle);
  dir.write("ECHOES.DAT", echoes_v2({"ONE"}));

  // With no arguments, one run converts TALWORTH.CFG and then ECHOES.DAT, so both pairs of
  // messages appear in that order.
  Outcome r = run_in(dir, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("\nConverting configuration file to version 3"
                               "\nSaving backup of version 2 as TALWORTH.V2C") +
                       kConvertingEchoes);
  std::string v3cfg = db::encoded(config_from(old_config("ECHOES.DAT")));
  // The size is written out as a number and not taken from kEncodedLength, so an accidental change
  // of the version-3 layout is noticed here.
  EXPECT_EQ(v3cfg.size(), 4501u);
  EXPECT_EQ(dir.read("TALWORTH.CFG"), v3cfg);
  EXPECT_EQ(dir.read("TALWORTH.V2C"), talworth);
  EXPECT_EQ(dir.read("ECHOES.DAT"), echoes_v3({"ONE"}));

  // The second configuration names the database that the first run converted. It is found to be
  // version 3 already, so the existing TALWORTH.V2D causes no complaint.
  r = run_in(dir, {"Brindle"});
  EXPECT_EQ(r.out,
            "\nConverting configuration file to version 3"
            "\nSaving backup of version 2 as BRINDLE.V2C"
            "\nThis is already a version 3 database");
  // The same bytes as for TALWORTH.CFG: the two old files have equal heads, and their different
  // tails leave no trace.
  EXPECT_EQ(dir.read("BRINDLE.CFG"), v3cfg);
  EXPECT_EQ(dir.read("BRINDLE.V2C"), brindle);
  EXPECT_EQ(dir.names(), (Names{"TALWORTH.CFG", "TALWORTH.V2C", "BRINDLE.CFG", "BRINDLE.V2C",
                                "ECHOES.DAT", "TALWORTH.V2D"}));
}

TEST(Upgrade3Run, ConfigurationWithAnExistingBackupLeavesItsDatabase) {
  TempDir dir;
  dir.write("TALWORTH.CFG", v2::encoded(old_config("ECHOES.DAT")));
  // The content is not a real configuration, because it is the existence of the file that counts.
  dir.write("TALWORTH.V2C", "earlier backup");
  dir.write("ECHOES.DAT", echoes_v2({"ONE"}));
  Outcome r = run_in(dir, {});
  EXPECT_EQ(r.out,
            "\nConverting configuration file to version 3"
            "\nSaving backup of version 2 as TALWORTH.V2C"
            "\nBackup file already created - \nDelete or rename TALWORTH.V2C");
  EXPECT_EQ(dir.read("TALWORTH.CFG"), v2::encoded(old_config("ECHOES.DAT")));
  // ECHOES.DAT could have been converted, but it stays at version 2 because its configuration was
  // not converted first.
  EXPECT_EQ(dir.read("ECHOES.DAT"), echoes_v2({"ONE"}));
}

TEST(Upgrade3Run, GroupsInSmallLetters) {
  TempDir dir;
  // Two records, to show that the group file is converted to its end and not treated as a single
  // record like a configuration.
  std::string old = v2::encoded(old_group()) + v2::encoded(old_group());
  dir.write("TALWORTH.GRP", old);
  Outcome r = run_in(dir, {"groups"});
  EXPECT_EQ(r.out,
            "\nConverting group database to version 3"
            "\nSaving backup of version 2 as TALWORTH.V2G");
  std::string one = db::encoded(group_from(old_group()));
  EXPECT_EQ(dir.read("TALWORTH.GRP"), one + one);
  EXPECT_EQ(dir.read("TALWORTH.V2G"), old);
}

TEST(Upgrade3Run, DosNamesWhateverTheirLetterCase) {
  // A database path with a backslash, files stored in small letters, and a
  // backup that exists in small letters counts as existing.
  TempDir dir;
  // The directory is "data" while the configuration says "DATA\\", so both the separator and the
  // letter case have to be matched to find the file.
  ASSERT_EQ(mkdir((dir / "data").c_str(), 0777), 0);
  dir.write("talworth.cfg", v2::encoded(old_config("DATA\\ECHOES.DAT")));
  dir.write("data/echoes.dat", echoes_v2({"ONE"}));
  Outcome r = run_in(dir, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "\nConverting configuration file to version 3"
            "\nSaving backup of version 2 as TALWORTH.V2C"
            "\nConverting database DATA\\ECHOES.DAT to version 3"
            "\nSaving backup of version 2 as TALWORTH.V2D");
  EXPECT_EQ(dir.read("data/echoes.dat"), echoes_v3({"ONE"}));
  EXPECT_EQ(dir.read("TALWORTH.V2D"), echoes_v2({"ONE"}));
  // The converted file keeps the small-letter name it was stored under, while the new backups get
  // their names in capitals.
  EXPECT_EQ(dir.names(), (Names{"talworth.cfg", "TALWORTH.V2C", "data", "TALWORTH.V2D"}));

  TempDir other;
  other.write("e.dat", echoes_v2({"ONE"}));
  other.write("talworth.v2d", "earlier backup");
  r = run_in(other, {"E.DAT"});
  // Only the part that names the backup is looked for; the full message is compared in the test of
  // the second database.
  EXPECT_NE(r.out.find("Delete or rename TALWORTH.V2D"), std::string::npos);
  EXPECT_EQ(other.read("e.dat"), echoes_v2({"ONE"}));
}

TEST(Upgrade3Run, AFailedStepLeavesTheOldFileWhole) {
  struct Case {
    const char* what;
    // Each case uses one of the four settings. A limit of -1 and an error of 0 leave the others
    // out of play.
    long write_limit, read_limit;
    int keep_error, replace_error;
    std::string message;
  };
  // The limits are set from the record lengths so that a failure falls inside the second record:
  // rec3 + 100 lets one whole new record be written, and rec2 + 5 lets one old record and five
  // bytes be read. The first record has then gone through already, which is when a half-finished
  // result could do harm.
  const long rec3 = db::v3echo::kEncodedLength, rec2 = v2::v2echo::kEncodedLength;
  const Case cases[] = {
      {"disk full", rec3 + 100, -1, 0, 0,
       "\nCan't write the new ECHOES.DAT: No space left on device - nothing has been changed"},
      {"bad sector in the second record", -1, rec2 + 5, 0, 0,
       "\nCan't read ECHOES.DAT: Input/output error - nothing has been changed"},
      {"backup not saved", -1, -1, EACCES, 0,
       "\nCan't save the backup TALWORTH.V2D: Permission denied - nothing has been changed"},
      {"new file not renamed", -1, -1, 0, EIO,
       "\nCan't replace ECHOES.DAT: Input/output error - nothing has been changed"},
  };
  std::string old = echoes_v2({"ONE", "TWO", "THREE"});
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("ECHOES.DAT", old);
    FaultyFiles files(dir.path());
    files.write_limit = c.write_limit;
    files.read_limit = c.read_limit;
    files.keep_error = c.keep_error;
    files.replace_error = c.replace_error;
    Outcome r = run_in(files, {"ECHOES.DAT"});
    // Unlike a file that is declined, a step that fails gives status 1.
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, kConvertingEchoes + c.message) << c.what;
    EXPECT_EQ(dir.read("ECHOES.DAT"), old) << c.what;
    // Neither a backup nor a partly written new file may remain. A leftover TALWORTH.V2D would
    // block the second run below.
    EXPECT_EQ(dir.names(), Names{"ECHOES.DAT"}) << c.what;
    // Once the trouble is gone, the same file converts.
    EXPECT_EQ(run_in(dir, {"ECHOES.DAT"}).out, kConvertingEchoes) << c.what;
  }
}

TEST(Upgrade3Run, MissingFilesAreReported) {
  TempDir dir;
  Outcome r = run_in(dir, {});
  EXPECT_EQ(r.status, 1);
  // The file is opened before anything is announced, so no converting message comes before the
  // error.
  EXPECT_EQ(r.out, "\nCan't open TALWORTH.CFG: No such file or directory");
  // A converted configuration whose database is missing.
  dir.write("BRINDLE.CFG", v2::encoded(old_config("GONE.DAT")));
  r = run_in(dir, {"BRINDLE"});
  // The status is that of the database step, although the configuration before it was converted.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "\nConverting configuration file to version 3"
            "\nSaving backup of version 2 as BRINDLE.V2C"
            "\nCan't open GONE.DAT: No such file or directory");
  // The configuration stays at version 3 when its database cannot be opened; the finished first
  // step is not undone.
  EXPECT_EQ(dir.read("BRINDLE.CFG").size(), 4501u);
}

TEST(Upgrade3Run, BackupOnAnotherFileSystemIsACopy) {
  TempDir here;
  TempDir there("/dev/shm");
  struct stat a, b;
  // The test means something only if the two directories are on different devices, so it is
  // skipped when the second one cannot be used or has the same device number.
  if (there.path().empty() || stat(here.path().c_str(), &a) != 0 ||
      stat(there.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system";
  there.write("ECHOES.DAT", echoes_v2({"ONE"}));
  // 0640 differs from the 0644 that a new file usually gets, so permissions that were not carried
  // over would show.
  chmod((there / "ECHOES.DAT").c_str(), 0640);
  // The database is given by its full path while the backup name is relative, so the backup lands
  // in `here`, on the other file system. A rename or hard link cannot cross that boundary, so the
  // old bytes have to be copied.
  Outcome r = run_in(here, {there / "ECHOES.DAT"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(there.read("ECHOES.DAT"), echoes_v3({"ONE"}));
  EXPECT_EQ(here.read("TALWORTH.V2D"), echoes_v2({"ONE"}));
  // The directory of the database holds nothing else afterwards: no backup and no temporary file.
  EXPECT_EQ(there.names(), Names{"ECHOES.DAT"});
  // The new file keeps the permissions of the old one.
  struct stat st;
  ASSERT_EQ(stat((there / "ECHOES.DAT").c_str(), &st), 0);
  // st_mode also holds the file type, so the mask keeps only the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace upgrade3
