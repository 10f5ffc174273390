// The version-2 layouts byte for byte: every field at its offset, and
// decoding gives back what was encoded.
#include "upgrade/upgrade3/v2records.h"

#include <gtest/gtest.h>

#include <string>

namespace v2 {
namespace {

// An entry compares exactly as many bytes as its string holds, so a text entry does not cover the
// NUL or the padding after it unless the string includes them.
struct At {
  size_t offset;
  std::string bytes;
};

// Only the listed spans are compared. A size mismatch returns from this helper before substr()
// could be given an offset past the end, but the calling test carries on. The round trip in each
// test cannot replace these entries: if encode() and decode() both swapped two fields, the record
// would still come back equal.
void expect_layout(const std::string& rec, size_t length, std::initializer_list<At> fields) {
  ASSERT_EQ(rec.size(), length);
  for (const At& f : fields)
    EXPECT_EQ(rec.substr(f.offset, f.bytes.size()), f.bytes) << "at offset " << f.offset;
}

// The low byte comes first, so 0x0102 gives 02 01. The braces build a string of exactly two chars,
// which keeps a zero byte: le16(10) is 0a 00.
std::string le16(unsigned v) { return {char(v & 0xff), char(v >> 8)}; }
// The low half goes first, so 0x01020304 becomes 04 03 02 01.
std::string le32(unsigned v) { return le16(v & 0xffff) + le16(v >> 16); }

// The four numbers run on from base, so two of them stored in the wrong order show up: base 10
// gives 10, 11, 12 and 13.
v2Node person(const char* name, uint16_t base) {
  v2Node n;
  db::set_text(n.name, name);
  db::set_text(n.domain, "fidonet");
  n.zone = base;
  n.net = base + 1;
  n.node = base + 2;
  n.point = base + 3;
  return n;
}

// Every field gets a value other than its default, so a field that encode() or decode() skipped
// would make the round trip unequal. Both configuration tests also use this echo as their defaults
// record; a new v2echo field needs a value here too.
v2echo full_echo() {
  v2echo e;
  e.version = 2;
  db::set_text(e.areatag, "TAG");
  db::set_text(e.ShortDesc, "Title");
  db::set_text(e.Restr, "Notes");
  e.Msgr = person("Messenger", 10);
  // The five names are the same, so the numbers tell the entries apart: the zones are 20, 30, 40,
  // 50 and 60.
  for (int i = 0; i < 5; ++i) e.Mod[i] = person("Mod", uint16_t(20 + 10 * i));
  e.RestFlag = 0x11;
  e.ActiveStatus = 1;
  e.OtherFlag = 7;
  e.creation = {1996, 3, 4};
  e.update = {1997, 5, 6};
  e.nodes = 0x01020304;
  e.traffic = 0x05060708;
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
  db::set_text(e.LongDesc, "Long");
  // This is the last byte of the field and, at 890 + 1110 = 2000, of the record. It lies beyond
  // the NUL after "Long", so the test passes only if the full width is carried and not just the
  // text.
  e.LongDesc[1110] = 'Z';
  return e;
}

TEST(V2Layouts, PersonAndEcho) {
  // The explicit length 4 keeps the NUL in the expected bytes; built from the plain literal, the
  // string would end at "Ann".
  expect_layout(encoded(person("Ann", 0x0102)), 68,
                {{0, std::string("Ann\0", 4)}, {36, "fidonet"}, {60, le16(0x0102)},
                 {62, le16(0x0103)}, {64, le16(0x0104)}, {66, le16(0x0105)}});
  v2echo e = full_echo();
  // A person's zone follows 36 bytes of name and 24 of domain, hence the + 60. The last Mod starts
  // at 249 + 4 * 68 = 521, so its zone is at 581.
  expect_layout(encoded(e), 2001,
                {{0, "\x02TAG"}, {37, "Title"}, {109, "Notes"}, {181, "Messenger"},
                 {181 + 60, le16(10)}, {249, "Mod"}, {249 + 60, le16(20)},
                 {249 + 4 * 68 + 60, le16(60)}, {589, "\x11\x01\x07"},
                 {592, le16(1996) + "\x03\x04"}, {596, le16(1997) + "\x05\x06"},
                 {600, le32(0x01020304)}, {604, le32(0x05060708)}, {608, "\x09"},
                 {609, "Origin"}, {645, "GRP"}, {651, "Dist"}, {723, "Gates"},
                 {795, "TAG.RUL"}, {809, "KEY"}, {818, "secret"},
                 {854, le16(1998) + "\x07\x08"}, {858, "spare"}, {890, "Long"},
                 {2000, "Z"}});
  v2echo back;
  // The temporary string lives until the end of the full expression, so its data stays valid while
  // decode() reads it.
  decode(reinterpret_cast<const uint8_t*>(encoded(e).data()), back);
  EXPECT_EQ(back, e);
}

TEST(V2Layouts, Group) {
  v2group g;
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
  g.ActiveStatus = 2;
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
  std::string rec = encoded(g);
  // The first literal is split because F is a hex digit and would otherwise be taken into the \x02
  // escape. "\x02TAG" needs no split, as T is not one.
  expect_layout(rec, 1779,
                {{0, "\x02" "FidoNet"}, {19, le16(2)}, {21, "Short"}, {93, "Long"},
                 {1117, "INFO.TXT"}, {1130, "AD.TXT"}, {1143, "First"}, {1211, "Second"},
                 {1279, "Keeper"}, {1347, "Empty"}, {1415, "pw"}, {1451, "\x02"},
                 {1452, le16(1995) + "\x01\x02"}, {1456, le16(1996) + "\x03\x04"},
                 {1460, "Orig"}, {1496, "ABBR"}, {1502, "World"}, {1574, le32(77)},
                 {1578, "ANNOUNCE"}, {1614, "LIST.TXT"}, {1694, "UPLINK.TXT"},
                 {1774, "WING"}});
  v2group back;
  decode(reinterpret_cast<const uint8_t*>(rec.data()), back);
  EXPECT_EQ(back, g);
}

// Fills the shared first part of both configuration layouts.
void fill_head(v2ConfigHead& k) {
  k.version = 2;
  k.ListKeeper = person("Keeper", 1);
  k.defbit = 1;
  k.optionbit = 2;
  k.errorbit = 3;
  k.replybit = 4;
  k.purgebit = 5;
  // Both bytes of each period are nonzero, so a wrong width or byte order shows up.
  k.WarnPeriod = 0x0106;
  k.PurgePeriod = 0x0107;
  k.UpdatePeriod = 0x0108;
  k.ruletype = 9;
  k.otherbit = 10;
  k.mailertype = 11;
  db::set_text(k.mailpath, "MAIL\\");
  db::set_text(k.rcvdpath, "RCVD\\");
  db::set_text(k.secure, "SECURE\\");
  db::set_text(k.database, "ECHOES.DAT");
  db::set_text(k.logfile, "LOG.LOG");
  db::set_text(k.uplinkfile, "UPLINK");
  db::set_text(k.upl_hatchcmd, "UPLHATCH");
  db::set_text(k.helpfile, "HELP");
  db::set_text(k.editcmd, "EDIT");
  db::set_text(k.listfile, "LISTF");
  db::set_text(k.list_archivecmd, "ARC");
  db::set_text(k.list_hatchcmd, "HATCH");
  db::set_text(k.ann_areatag, "ANN");
  k.ann_HMB = 0x0203;
  db::set_text(k.originline, "Origin line");
  db::set_text(k.filespath, "FILES\\");
  db::set_text(k.rulepath, "RULES\\");
  k.OtherListKeeper = person("Other", 2);
  k.SubmitFrom = person("Submit", 3);
}

// The list is only a view of its array. At namespace scope that array lasts as long as the list,
// so both configuration tests can pass it by value. Neighbouring small fields share an entry, such
// as the five bytes at 69, which also pins their order.
const std::initializer_list<At> kHeadFields = {
    {0, "\x02Keeper"}, {1 + 60, le16(1)}, {69, "\x01\x02\x03\x04\x05"},
    {74, le16(0x0106) + le16(0x0107) + le16(0x0108)}, {80, "\x09\x0a\x0b"},
    {83, "MAIL\\"}, {149, "RCVD\\"}, {215, "SECURE\\"}, {281, "ECHOES.DAT"},
    {361, "LOG.LOG"}, {441, "UPLINK"}, {521, "UPLHATCH"}, {601, "HELP"}, {681, "EDIT"},
    {761, "LISTF"}, {841, "ARC"}, {921, "HATCH"}, {1001, "ANN"}, {1037, le16(0x0203)},
    {1039, "Origin line"}, {1104, "FILES\\"}, {1170, "RULES\\"}, {1236, "Other"},
    {1304, "Submit"}, {1304 + 60, le16(3)}};

TEST(V2Layouts, ConfigurationAsRead) {
  v2Config k;
  fill_head(k);
  db::set_text(k.AnnounceFrom, "Announcer");
  db::set_text(k.process_name, "Proc");
  db::set_text(k.modupd_str, "Modupd");
  db::set_text(k.query_str, "Query");
  db::set_text(k.cook_str, "Cook");
  db::set_text(k.deletefile, "DELETE");
  db::set_text(k.wings, "WI");
  k.defaults = full_echo();
  k.coloring = 0x0a0b;
  std::string rec = encoded(k);
  expect_layout(rec, 3633, kHeadFields);
  // After the head come five 35-byte texts, 1372 + 175 = 1547, then deletefile to 1627 and wings
  // to 1630. The 2001-byte echo ends at 3631, where coloring takes the last two bytes.
  expect_layout(rec, 3633,
                {{1372, "Announcer"}, {1407, "Proc"}, {1442, "Modupd"}, {1477, "Query"},
                 {1512, "Cook"}, {1547, "DELETE"}, {1627, "WI"}, {1630, "\x02TAG"},
                 {3631, le16(0x0a0b)}});
  v2Config back;
  decode(reinterpret_cast<const uint8_t*>(rec.data()), back);
  EXPECT_EQ(back, k);
}

TEST(V2Layouts, ConfigurationAsSaved) {
  v2SavedConfig k;
  fill_head(k);
  db::set_text(k.process_name, "Proc");
  db::set_text(k.modupd_str, "Modupd");
  db::set_text(k.query_str, "Query");
  db::set_text(k.cook_str, "Cook");
  db::set_text(k.wings, "WINGS");
  k.defaults = full_echo();
  k.coloring = 0x0a0b;
  std::string rec = encoded(k);
  expect_layout(rec, 3528, kHeadFields);
  // Without AnnounceFrom and deletefile, process_name moves up to 1372. Four texts end at 1512,
  // the 13-byte wings at 1525 and the echo at 3526.
  expect_layout(rec, 3528,
                {{1372, "Proc"}, {1407, "Modupd"}, {1442, "Query"}, {1477, "Cook"},
                 {1512, "WINGS"}, {1525, "\x02TAG"}, {3526, le16(0x0a0b)}});
  v2SavedConfig back;
  decode(reinterpret_cast<const uint8_t*>(rec.data()), back);
  EXPECT_EQ(back, k);
  // Both layouts read the same first part.
  v2ConfigHead head;
  // The type of head selects the v2ConfigHead overload, which reads just the first 1372 bytes of
  // the longer record.
  decode(reinterpret_cast<const uint8_t*>(rec.data()), head);
  // The cast limits the comparison to the base part of k.
  EXPECT_EQ(head, static_cast<const v2ConfigHead&>(k));
}

}  // namespace
}  // namespace v2
