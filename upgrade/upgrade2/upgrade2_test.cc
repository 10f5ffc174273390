// upgrade2: the record conversions, and whole runs on a temporary directory
// -- the messages, the converted bytes and the backups.
#include "upgrade/upgrade2/upgrade2.h"

#include <gtest/gtest.h>

#include <sstream>

#include "upgrade/common/test_support.h"

namespace upgrade2 {
namespace {

using upgrade::testing::FaultyFiles;
using upgrade::testing::TempDir;
using Names = std::set<std::string>;

// The four numbers run upwards from `base`, so address(10) is zone 10, net 11, node 12, point 13.
// Because they all differ, a conversion that swaps two of them cannot pass a comparison.
v1::NetAddress address(uint16_t base, const char* domain = "fidonet") {
  v1::NetAddress a;
  db::set_text(a.domain, domain);
  a.zone = base;
  a.net = base + 1;
  a.node = base + 2;
  a.point = base + 3;
  return a;
}

// Numbers the address exactly as address() does. A conversion of a name with address(n) can
// therefore be checked against person(name, n).
v2::v2Node person(const char* name, uint16_t base, const char* domain = "fidonet") {
  v2::v2Node n;
  db::set_text(n.name, name);
  db::set_text(n.domain, domain);
  n.zone = base;
  n.net = base + 1;
  n.node = base + 2;
  n.point = base + 3;
  return n;
}

TEST(Upgrade2Records, AddressCopyCutsTheDomainTo23Characters) {
  // 49 characters plus the terminator fill the 50-byte version-1 domain, so this is the longest
  // domain an old record can hold as terminated text.
  std::string long_domain(49, 'd');
  EXPECT_EQ(addrcpy("Ann", address(2, long_domain.c_str())),
            person("Ann", 2, std::string(23, 'd').c_str()));
  // An unused person slot, with no name and a zero address, must come out as a default v2Node with
  // nothing made up for it.
  EXPECT_EQ(addrcpy("", v1::NetAddress{}), v2::v2Node{});
}

// Fills every field of the old record with its own value, so a field copied to the wrong place or
// dropped shows up in a whole-record comparison. The address bases are ten apart (10 to 13, 20 to
// 23 and so on), which keeps the five addresses from sharing a number.
v1::echo old_echo(const char* tag) {
  v1::echo e;
  db::set_text(e.areatag, tag);
  // 55 and 1023 characters fill the 56- and 1024-byte fields up to the terminator. The same
  // lengths are expected in new_echo(), so neither text may lose a character.
  db::set_text(e.ShortDesc, std::string(55, 'S'));
  db::set_text(e.LongDesc, std::string(1023, 'L'));
  db::set_text(e.Restr, "Notes");
  db::set_text(e.Msgr, "Messenger");
  e.MsgrAddr = address(10);
  db::set_text(e.Mod, "Moderator");
  e.ModAddr = address(20);
  db::set_text(e.CoMod, "First co");
  e.CoModAddr = address(30);
  db::set_text(e.Mod3, "Second co");
  e.Mod3Addr = address(40);
  db::set_text(e.password, "secret");
  e.ActiveStatus = 1;
  e.creation = {1993, 1, 2};
  e.update = {1994, 3, 4};
  e.traffic = 56;
  e.TrafficPeriod = 3;
  db::set_text(e.OrigNetw, "Origin");
  db::set_text(e.group, "GRP");
  db::set_text(e.distribution, "Dist");
  db::set_text(e.gates, "Gates");
  e.nodes = 78;
  db::set_text(e.RuleFile, "TAG.RUL");
  db::set_text(e.key, "KEY");
  db::set_text(e.pwhistory, "old passwords");
  db::set_text(e.hole, "hole");
  db::set_text(e.ForwardListKeeper, "Forward");
  e.ForwardAddr = address(50);
  e.RestFlag = 0x12;
  db::set_text(e.wings, "wings");
  return e;
}

// The record that echo_from(old_echo(tag)) must give. It is written out by hand, not derived from
// the old record, so the two functions have to be changed together. Fields not set here are
// expected to be zero.
v2::v2echo new_echo(const char* tag) {
  v2::v2echo e;
  e.version = 2;
  db::set_text(e.areatag, tag);
  db::set_text(e.ShortDesc, std::string(55, 'S'));
  db::set_text(e.Restr, "Notes");
  db::set_text(e.LongDesc, std::string(1023, 'L'));
  e.Msgr = person("Messenger", 10);
  // The three separately named moderators of version 1 become one array, in the order Mod, CoMod,
  // Mod3. The bases 20, 30 and 40 would reveal a changed order.
  e.Mod[0] = person("Moderator", 20);
  e.Mod[1] = person("First co", 30);
  e.Mod[2] = person("Second co", 40);
  e.RestFlag = 0x12;
  e.ActiveStatus = 1;
  e.creation = {1993, 1, 2};
  e.update = {1994, 3, 4};
  e.nodes = 78;
  e.traffic = 56;
  e.TrafficPeriod = 3;
  db::set_text(e.OrigNetw, "Origin");
  db::set_text(e.group, "GRP");
  db::set_text(e.distribution, "Dist");
  db::set_text(e.gates, "Gates");
  db::set_text(e.RuleFile, "TAG.RUL");
  db::set_text(e.key, "KEY");
  db::set_text(e.password, "secret");
  return e;
}

TEST(Upgrade2Records, EchoDropsTheOldOnlyFields) {
  // Password history, hole, forwarding list keeper and wings are not carried.
  EXPECT_EQ(echo_from(old_echo("TAG")), new_echo("TAG"));
}

// The old network name and title are filled to their limits, 20 and 72 characters. Version 2 keeps
// 17 and 71 of them, so A to T becomes A to Q and one S is lost.
TEST(Upgrade2Records, GroupCutsItsNetworkAndTitle) {
  v1::group g;
  db::set_text(g.abbr, "ABBR");
  db::set_text(g.ann_areatag, "ANN");
  db::set_text(g.listfile, "LIST");
  db::set_text(g.uplinkfile, "UPLINK");
  db::set_text(g.GroupListKeeper, "Keeper");
  g.GroupKeeperAddr = address(1);
  db::set_text(g.Contact, "Contact");
  g.ContactAddr = address(2);
  db::set_text(g.network, "ABCDEFGHIJKLMNOPQRST");  // 20 characters
  g.zone = 2;
  db::set_text(g.ShortDesc, std::string(72, 'S'));
  db::set_text(g.Infofile, "INFO.TXT");
  db::set_text(g.Adfile, "AD.TXT");
  g.ActiveStatus = 1;
  v2::v2group want;
  want.version = 2;
  db::set_text(want.abbr, "ABBR");
  db::set_text(want.ann_areatag, "ANN");
  db::set_text(want.listfile, "LIST");
  db::set_text(want.uplinkfile, "UPLINK");
  want.ListKeeper = person("Keeper", 1);
  // The single old contact goes into slot 0. Nothing else in the array is set, so the comparison
  // requires the rest to be zero.
  want.Contact[0] = person("Contact", 2);
  db::set_text(want.network, "ABCDEFGHIJKLMNOPQ");
  want.zone = 2;
  db::set_text(want.ShortDesc, std::string(71, 'S'));
  db::set_text(want.Infofile, "INFO.TXT");
  db::set_text(want.Adfile, "AD.TXT");
  want.ActiveStatus = 1;
  EXPECT_EQ(group_from(g), want);
  // Reading the field as a C string stops at the first zero byte, so this also shows that the
  // shortened name still ends with a terminator.
  EXPECT_EQ(std::string(group_from(g).network), "ABCDEFGHIJKLMNOPQ");
}

// `database` is the file name that a whole run goes on to convert after the configuration, so
// tests of whole runs must pass the name of the file they create. The flag and period values count
// up from 1 to 8, which makes an exchanged pair visible.
v1::Config old_config(const char* database) {
  v1::Config k;
  k.version = 1;
  db::set_text(k.ListKeeper, "Keeper");
  k.KeeperAddr = address(1);
  k.defbit = 1;
  k.optionbit = 2;
  k.errorbit = 3;
  k.replybit = 4;
  k.purgebit = 5;
  k.WarnPeriod = 6;
  k.PurgePeriod = 7;
  k.UpdatePeriod = 8;
  db::set_text(k.bools, "b");
  k.mailertype = 9;
  db::set_text(k.mailpath, "MAIL\\");
  db::set_text(k.rcvdpath, "RCVD\\");
  db::set_text(k.secure, "SECURE\\");
  db::set_text(k.database, database);
  db::set_text(k.logfile, "LOG.LOG");
  db::set_text(k.uplinkfile, "UPL");
  db::set_text(k.upl_hatchcmd, "UPH");
  db::set_text(k.helpfile, "HELP");
  db::set_text(k.editcmd, "EDIT");
  db::set_text(k.listfile, "LISTF");
  db::set_text(k.list_archivecmd, "ARC");
  db::set_text(k.list_hatchcmd, "HATCH");
  db::set_text(k.ann_areatag, "ANN");
  k.ann_HMB = 10;
  db::set_text(k.originline, "Origin");
  db::set_text(k.filespath, "FILES\\");
  db::set_text(k.rulepath, "RULES\\");
  db::set_text(k.OtherListKeeper, "Other");
  k.OtherKeeperAddr = address(2);
  db::set_text(k.SubmitFrom, "Submit");
  k.SubmitFromAddr = address(3);
  db::set_text(k.process_name, "Proc");
  db::set_text(k.cook_str, "Cook");
  db::set_text(k.wings, "Wings");
  // The defaults inside a version-1 configuration are already a version-2 echo record, hence
  // new_echo() and not old_echo().
  k.defaults = new_echo("DEFAULT");
  k.coloring = 0x0102;
  return k;
}

// The expected result for old_config(database). The names and addresses that were separate fields
// are joined into persons 1, 2 and 3, while flags, periods, paths and commands keep their values.
v2::v2SavedConfig new_config(const char* database) {
  v2::v2SavedConfig c;
  c.version = 2;
  c.ListKeeper = person("Keeper", 1);
  c.OtherListKeeper = person("Other", 2);
  c.SubmitFrom = person("Submit", 3);
  c.defbit = 1;
  c.optionbit = 2;
  c.errorbit = 3;
  c.replybit = 4;
  c.purgebit = 5;
  c.WarnPeriod = 6;
  c.PurgePeriod = 7;
  c.UpdatePeriod = 8;
  db::set_text(c.mailpath, "MAIL\\");
  db::set_text(c.rcvdpath, "RCVD\\");
  db::set_text(c.secure, "SECURE\\");
  db::set_text(c.database, database);
  db::set_text(c.logfile, "LOG.LOG");
  db::set_text(c.uplinkfile, "UPL");
  db::set_text(c.upl_hatchcmd, "UPH");
  db::set_text(c.helpfile, "HELP");
  db::set_text(c.editcmd, "EDIT");
  db::set_text(c.listfile, "LISTF");
  db::set_text(c.list_archivecmd, "ARC");
  db::set_text(c.list_hatchcmd, "HATCH");
  db::set_text(c.ann_areatag, "ANN");
  db::set_text(c.originline, "Origin");
  db::set_text(c.filespath, "FILES\\");
  db::set_text(c.rulepath, "RULES\\");
  return c;
}

// The input gives bools, mailertype, ann_HMB, process_name, cook_str and wings non-empty values,
// so their absence from the result comes from the conversion and not from an empty source.
TEST(Upgrade2Records, Configuration) {
  // bools, mailertype, ann_HMB, the strings after SubmitFrom, the defaults
  // and the colours are zero.
  EXPECT_EQ(config_from(old_config("ECHOES.DAT")), new_config("ECHOES.DAT"));
}

// --- whole runs ----------------------------------------------------------------

std::string echoes_v1(std::initializer_list<const char*> tags) {
  // A version-1 database is its 2000-byte records laid end to end with no header, so two tags give
  // 4000 bytes.
  std::string s;
  for (const char* t : tags) s += v1::encoded(old_echo(t));
  return s;
}

std::string echoes_v2(std::initializer_list<const char*> tags) {
  // The records follow one another here as well, but each is a byte longer for its version number:
  // two tags give 4002 bytes.
  std::string s;
  for (const char* t : tags) s += v2::encoded(new_echo(t));
  return s;
}

struct Outcome {
  int status;
  std::string out;
};

// Each call collects its output in a new stream, so a second run in the same test is compared with
// its own messages alone.
Outcome run_in(upgrade::Files& files, std::vector<std::string> args) {
  std::ostringstream out;
  int status = run(args, files, out);
  return {status, out.str()};
}

// Builds a new Disk on the directory for every run. Successive runs share only what is on the
// disk, as separate program starts would.
Outcome run_in(const TempDir& dir, std::vector<std::string> args) {
  upgrade::Disk disk(dir.path());
  return run_in(disk, std::move(args));
}

// Messages start with a newline and do not end with one, so the expected texts of several steps
// can simply be joined. The backup is called TALWORTH.V1D whatever the database is called.
const char kConvertingEchoes[] =
    "\nConverting database ECHOES.DAT to version 2"
    "\nSaving backup of version 1 as TALWORTH.V1D";

TEST(Upgrade2Run, DatabaseConvertedThenRecognised) {
  TempDir dir;
  // The seven extra bytes are too short for a third record. They are left out of the converted
  // file, 4007 bytes becoming 4002, but must survive in the backup, which is the old file byte for
  // byte.
  std::string old = echoes_v1({"ONE", "TWO"}) + "partial";
  dir.write("ECHOES.DAT", old);
  Outcome r = run_in(dir, {"ECHOES.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kConvertingEchoes);
  EXPECT_EQ(dir.read("ECHOES.DAT"), echoes_v2({"ONE", "TWO"}));
  EXPECT_EQ(dir.read("TALWORTH.V1D"), old);
  // Listing the directory also proves that no working file is left behind after a successful
  // conversion.
  EXPECT_EQ(dir.names(), (Names{"ECHOES.DAT", "TALWORTH.V1D"}));
  // A version-2 file: only the already-converted message.
  r = run_in(dir, {"ECHOES.DAT"});
  EXPECT_EQ(r.out, "This is already a version 2 database");
  // At 4002 bytes the converted file is long enough to be read as version-1 records, so length
  // alone could not protect it from a second conversion.
  EXPECT_EQ(dir.read("ECHOES.DAT"), echoes_v2({"ONE", "TWO"}));
}

// Files that must be left alone: those of a later version and those too short for version 1. The
// arguments vary in letter case, and an empty list selects TALWORTH.CFG.
TEST(Upgrade2Run, FilesItDoesNotConvert) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string file, bytes, message;
  };
  // 1 + 3 + 2477 bytes make 2481, more than one 2000-byte version-1 record. The leading version
  // byte, not the length, has to turn this file away.
  std::string v3echo_start = "\x03TAG" + std::string(2477, '\0');
  // The version-2 cases are only one or five bytes long and still get the "already" message, so
  // the version is looked at before the length. The short group is one byte below 512, and the
  // short configuration one byte below kConfigCopiedLength, 1447.
  const Case cases[] = {
      {"group version 2", {"groups"}, "TALWORTH.GRP", "\x02rest",
       "This is already a version 2 group database"},
      {"configuration version 2", {}, "TALWORTH.CFG", "\x02",
       "This is already a version 2 configuration file"},
      {"brindle configuration version 2", {"brindle"}, "BRINDLE.CFG", "\x02",
       "This is already a version 2 configuration file"},
      // Files upgrade3 has converted already would be garbled as version 1.
      {"database version 3", {"E.DAT"}, "E.DAT", v3echo_start,
       "This is already a version 3 database"},
      {"group version 3", {"GROUPS"}, "TALWORTH.GRP", "\x03" + std::string(2098, '\0'),
       "This is already a version 3 group database"},
      {"brindle configuration version 3", {"BRINDLE"}, "BRINDLE.CFG",
       "\x03" + std::string(4566, '\0'), "This is already a version 3 configuration file"},
      // Too short to hold one version-1 record.
      {"empty database", {"E.DAT"}, "E.DAT", "", "This isn't a version 1 database"},
      {"partial group", {"GROUPS"}, "TALWORTH.GRP", std::string(511, 'A'),
       "This isn't a version 1 group database"},
      {"partial configuration", {}, "TALWORTH.CFG",
       v1::encoded(old_config("E.DAT")).substr(0, 1446),
       "This isn't a version 1 configuration file"},
  };
  // A new directory for each case keeps one case's file out of the next one's listing.
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(c.file, c.bytes);
    Outcome r = run_in(dir, c.args);
    // Having nothing to convert is not a failure, so the status stays 0.
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.message) << c.what;
    EXPECT_EQ(dir.read(c.file), c.bytes) << c.what;
    // No backup may appear, because its fixed name would block a later real conversion.
    EXPECT_EQ(dir.names(), Names{c.file}) << c.what;
  }
}

// The name of the database comes out of the configuration, so one argument converts two files, and
// the messages must follow in that order.
TEST(Upgrade2Run, ConfigurationThenItsDatabase) {
  TempDir dir;
  std::string cfg = v1::encoded(old_config("ECHOES.DAT"));
  dir.write("BRINDLE.CFG", cfg);
  dir.write("ECHOES.DAT", echoes_v1({"ONE"}));
  Outcome r = run_in(dir, {"BRINDLE"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("\nConverting configuration file to version 2"
                               "\nSaving backup of version 1 as BRINDLE.V1C") +
                       kConvertingEchoes);
  std::string v2cfg = dir.read("BRINDLE.CFG");
  EXPECT_EQ(v2cfg.size(), 3528u);
  EXPECT_EQ(v2cfg, v2::encoded(new_config("ECHOES.DAT")));
  EXPECT_EQ(dir.read("BRINDLE.V1C"), cfg);
  EXPECT_EQ(dir.read("ECHOES.DAT"), echoes_v2({"ONE"}));
  // The database backup has the same name when the run starts from BRINDLE.CFG; only the
  // configuration's backup name differs.
  EXPECT_EQ(dir.read("TALWORTH.V1D"), echoes_v1({"ONE"}));
}

TEST(Upgrade2Run, ListKeeperConfigurationAndGroups) {
  TempDir dir;
  dir.write("TALWORTH.CFG", v1::encoded(old_config("ECHOES.DAT")));
  // A backup that already exists stops the conversion, since writing over it could destroy the
  // only copy of an older file.
  dir.write("TALWORTH.V1C", "earlier backup");
  dir.write("ECHOES.DAT", echoes_v1({"ONE"}));
  Outcome r = run_in(dir, {});
  EXPECT_EQ(r.out,
            "\nConverting configuration file to version 2"
            "\nSaving backup of version 1 as TALWORTH.V1C"
            "\nBackup file already created - \nDelete or rename TALWORTH.V1C");
  // Once the configuration has been refused, its database must not be converted either.
  EXPECT_EQ(dir.read("ECHOES.DAT"), echoes_v1({"ONE"}));

  v1::group g;
  db::set_text(g.abbr, "ABBR");
  // Two records show that the conversion carries on past the first one. The leading 'A' of the
  // abbreviation is what the program finds where a version-2 file has its version number.
  std::string old = v1::encoded(g) + v1::encoded(g);
  dir.write("TALWORTH.GRP", old);
  r = run_in(dir, {"Groups"});
  EXPECT_EQ(r.out,
            "\nConverting group database to version 2"
            "\nSaving backup of version 1 as TALWORTH.V1G");
  // group_from() supplies the expected bytes; its own result is checked field by field in
  // GroupCutsItsNetworkAndTitle.
  std::string one = v2::encoded(group_from(g));
  EXPECT_EQ(dir.read("TALWORTH.GRP"), one + one);
  EXPECT_EQ(dir.read("TALWORTH.V1G"), old);
}

TEST(Upgrade2Run, AFullDiskLeavesTheOldFileWhole) {
  TempDir dir;
  std::string old = echoes_v1({"ONE", "TWO"});
  dir.write("ECHOES.DAT", old);
  FaultyFiles files(dir.path());
  // The limit lies between one version-2 record, 2001 bytes, and the two that are needed, 4002, so
  // the new file cannot be completed.
  files.write_limit = 3000;
  Outcome r = run_in(files, {"ECHOES.DAT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(kConvertingEchoes) +
                       "\nCan't write the new ECHOES.DAT: No space left on device"
                       " - nothing has been changed");
  EXPECT_EQ(dir.read("ECHOES.DAT"), old);
  // Although the backup message has been printed, neither a backup nor a half-written new file may
  // remain, so the run can be repeated once there is room.
  EXPECT_EQ(dir.names(), Names{"ECHOES.DAT"});
}

}  // namespace
}  // namespace upgrade2
