// The version-1 layouts byte for byte: every field at its offset, and
// decoding gives back what was encoded.
#include "upgrade/upgrade2/v1records.h"

#include <gtest/gtest.h>

#include <string>

namespace v1 {
namespace {

// `bytes` may be shorter than the field it checks, since only as many bytes as it holds are
// compared.
struct At {
  size_t offset;
  std::string bytes;
};

// Checks absolute offsets because a round trip is not enough: encoding and decoding share one
// field list, so two exchanged fields would still come back correctly.
void expect_layout(const std::string& rec, size_t length, std::initializer_list<At> fields) {
  // A wrong length leaves this helper before substr() can be given an offset beyond the end, which
  // would throw. The calling test itself carries on.
  ASSERT_EQ(rec.size(), length);
  for (const At& f : fields)
    EXPECT_EQ(rec.substr(f.offset, f.bytes.size()), f.bytes) << "at offset " << f.offset;
}

// Low byte first, so 0x0102 gives 02 01. Building the string from a list of characters keeps zero
// bytes, which a literal converted to a string would lose: le16(1) is two bytes, 01 00.
std::string le16(unsigned v) { return {char(v & 0xff), char(v >> 8)}; }
// The low half comes first, then the high half: 0x01020304 gives 04 03 02 01.
std::string le32(unsigned v) { return le16(v & 0xffff) + le16(v >> 16); }

// Consecutive numbers make the order of zone, net, node and point visible in the packed bytes.
NetAddress address(uint16_t base) {
  NetAddress a;
  db::set_text(a.domain, "fidonet");
  a.zone = base;
  a.net = base + 1;
  a.node = base + 2;
  a.point = base + 3;
  return a;
}

TEST(V1Layouts, AddressAndEcho) {
  // The address is checked in full once here. The records below only look at the zone, 50 bytes
  // into each address, to prove where that address starts.
  expect_layout(encoded(address(0x0102)), 58,
                {{0, "fidonet"}, {50, le16(0x0102) + le16(0x0103) + le16(0x0104) + le16(0x0105)}});
  echo e;
  db::set_text(e.areatag, "TAG");
  db::set_text(e.ShortDesc, "Title");
  db::set_text(e.LongDesc, "Long");
  db::set_text(e.Restr, "Notes");
  db::set_text(e.Msgr, "Msgr");
  // Bases 1 to 5 tell the five addresses apart: the zone found at 1178 + 50 must be 1, the one at
  // 1272 + 50 must be 2, and so on.
  e.MsgrAddr = address(1);
  db::set_text(e.Mod, "Mod");
  e.ModAddr = address(2);
  db::set_text(e.CoMod, "CoMod");
  e.CoModAddr = address(3);
  db::set_text(e.Mod3, "Mod3");
  e.Mod3Addr = address(4);
  db::set_text(e.password, "pw");
  e.ActiveStatus = 1;
  e.creation = {1993, 1, 2};
  e.update = {1994, 3, 4};
  // Four different bytes, so a wrong byte order or a field of the wrong width cannot give the
  // expected result.
  e.traffic = 0x01020304;
  e.TrafficPeriod = 5;
  db::set_text(e.OrigNetw, "Origin");
  db::set_text(e.group, "GRP");
  db::set_text(e.distribution, "Dist");
  db::set_text(e.gates, "Gates");
  e.nodes = 0x05060708;
  db::set_text(e.RuleFile, "TAG.RUL");
  db::set_text(e.key, "KEY");
  db::set_text(e.pwhistory, "old");
  db::set_text(e.hole, "hole");
  db::set_text(e.ForwardListKeeper, "Forward");
  e.ForwardAddr = address(5);
  e.RestFlag = 0x12;
  db::set_text(e.wings, "wings");
  // Marks the very last byte, offset 1999. It lies behind the terminator of "wings", so the test
  // also requires the bytes after a text's end to be kept in both directions.
  e.wings[57] = 'Z';
  std::string rec = encoded(e);
  expect_layout(rec, 2000,
                {{0, "TAG"}, {36, "Title"}, {92, "Long"}, {1116, "Notes"}, {1142, "Msgr"},
                 {1178 + 50, le16(1)}, {1236, "Mod"}, {1272 + 50, le16(2)}, {1330, "CoMod"},
                 {1366 + 50, le16(3)}, {1424, "Mod3"}, {1460 + 50, le16(4)}, {1518, "pw"},
                 {1554, "\x01"}, {1555, le16(1993) + "\x01\x02"}, {1559, le16(1994) + "\x03\x04"},
                 {1563, le32(0x01020304)}, {1567, "\x05"}, {1568, "Origin"}, {1604, "GRP"},
                 {1610, "Dist"}, {1666, "Gates"}, {1702, le32(0x05060708)}, {1706, "TAG.RUL"},
                 {1720, "KEY"}, {1729, "old"}, {1789, "hole"}, {1848, "Forward"},
                 {1883 + 50, le16(5)}, {1941, "\x12wings"}, {1999, "Z"}});
  // Starts out all zero, so each value that matches afterwards must have come from the packed
  // bytes.
  echo back;
  decode(reinterpret_cast<const uint8_t*>(rec.data()), back);
  EXPECT_EQ(back, e);
}

TEST(V1Layouts, Group) {
  group g;
  db::set_text(g.abbr, "ABBR");
  db::set_text(g.ann_areatag, "ANN");
  db::set_text(g.listfile, "LIST");
  db::set_text(g.uplinkfile, "UPLINK");
  db::set_text(g.GroupListKeeper, "Keeper");
  g.GroupKeeperAddr = address(1);
  db::set_text(g.Contact, "Contact");
  g.ContactAddr = address(2);
  db::set_text(g.network, "FidoNet");
  // The two bytes differ, which shows the byte order at offset 410, directly after the 21-byte
  // network name.
  g.zone = 0x0203;
  db::set_text(g.ShortDesc, "Short");
  db::set_text(g.Infofile, "INFO");
  db::set_text(g.Adfile, "AD");
  // Stored at offset 511, so finding it there confirms that the fields before it fill the record
  // without a gap.
  g.ActiveStatus = 2;
  std::string rec = encoded(g);
  expect_layout(rec, 512,
                {{0, "ABBR"}, {6, "ANN"}, {42, "LIST"}, {122, "UPLINK"}, {202, "Keeper"},
                 {237 + 50, le16(1)}, {295, "Contact"}, {331 + 50, le16(2)}, {389, "FidoNet"},
                 {410, le16(0x0203)}, {412, "Short"}, {485, "INFO"}, {498, "AD"},
                 {511, "\x02"}});
  group back;
  decode(reinterpret_cast<const uint8_t*>(rec.data()), back);
  EXPECT_EQ(back, g);
}

TEST(V1Layouts, Configuration) {
  Config k;
  k.version = 1;
  db::set_text(k.ListKeeper, "Keeper");
  k.KeeperAddr = address(1);
  // The five one-byte flags lie side by side from offset 94 and are checked as one run, 01 to 05.
  // The three periods follow as 2-byte numbers from 99.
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
  db::set_text(k.mailpath, "MAIL");
  db::set_text(k.rcvdpath, "RCVD");
  db::set_text(k.secure, "SECURE");
  db::set_text(k.database, "DB");
  db::set_text(k.logfile, "LOG");
  db::set_text(k.uplinkfile, "UPL");
  db::set_text(k.upl_hatchcmd, "UPH");
  db::set_text(k.helpfile, "HELP");
  db::set_text(k.editcmd, "EDIT");
  db::set_text(k.listfile, "LISTF");
  db::set_text(k.list_archivecmd, "ARC");
  db::set_text(k.list_hatchcmd, "HATCH");
  db::set_text(k.ann_areatag, "ANN");
  // Splits the run of text fields: it must land at 1062, after the 36-byte area tag, and push the
  // origin line to 1064.
  k.ann_HMB = 0x0a0b;
  db::set_text(k.originline, "Origin");
  db::set_text(k.filespath, "FILES");
  db::set_text(k.rulepath, "RULES");
  db::set_text(k.OtherListKeeper, "Other");
  k.OtherKeeperAddr = address(2);
  db::set_text(k.SubmitFrom, "Submit");
  k.SubmitFromAddr = address(3);
  // Offset 1447, the first byte past the part the conversion copies. The fields from here on are
  // still packed and read back, so their places are checked too.
  db::set_text(k.process_name, "Proc");
  db::set_text(k.modupd_str, "Modupd");
  db::set_text(k.query_str, "Query");
  db::set_text(k.cook_str, "Cook");
  db::set_text(k.wings, "Wings");
  // Two fields are enough to show that the embedded record starts at 1600, with its version number
  // first and the tag straight after it.
  k.defaults.version = 2;
  db::set_text(k.defaults.areatag, "DEF");
  // Expected at 3601, which holds only if the embedded echo takes exactly 2001 bytes.
  k.coloring = 0x0c0d;
  std::string rec = encoded(k);
  // In the entry for offset 1600 the literal is split after \x02 because D, E and F are
  // hexadecimal digits and would otherwise be read as part of the escape.
  expect_layout(rec, 3603,
                {{0, "\x01Keeper"}, {36 + 50, le16(1)}, {94, "\x01\x02\x03\x04\x05"},
                 {99, le16(6) + le16(7) + le16(8)}, {105, "b"}, {107, "\x09MAIL"},
                 {174, "RCVD"}, {240, "SECURE"}, {306, "DB"}, {386, "LOG"}, {466, "UPL"},
                 {546, "UPH"}, {626, "HELP"}, {706, "EDIT"}, {786, "LISTF"}, {866, "ARC"},
                 {946, "HATCH"}, {1026, "ANN"}, {1062, le16(0x0a0b)}, {1064, "Origin"},
                 {1129, "FILES"}, {1195, "RULES"}, {1261, "Other"}, {1296 + 50, le16(2)},
                 {1354, "Submit"}, {1389 + 50, le16(3)}, {1447, "Proc"}, {1482, "Modupd"},
                 {1517, "Query"}, {1552, "Cook"}, {1587, "Wings"}, {1600, "\x02" "DEF"},
                 {3601, le16(0x0c0d)}});
  Config back;
  decode(reinterpret_cast<const uint8_t*>(rec.data()), back);
  // Compares the defaults record as well, so the embedded version-2 decoding is part of the round
  // trip.
  EXPECT_EQ(back, k);
}

}  // namespace
}  // namespace v1
