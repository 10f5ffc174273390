// Layout of the on-disk records: every field's offset and width, the byte
// order, golden bytes, round trips and the text-field helpers.
#include "db/records.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace db {
namespace {

// One field of a record: where it must land and how wide it is. `set`
// stores a distinctive value in a cleared record; `expect` gives the bytes it
// must produce at the offset (an empty expect means: `width` bytes, a text
// of width-1 'x' characters and its terminator).
template <class R>
struct Field {
  const char* name;
  size_t offset;
  size_t width;
  std::function<void(R&)> set;
  std::string expect;
};

// Expected bytes of a full-width text field.
std::string full_text(size_t width) { return std::string(width - 1, 'x') + '\0'; }

// Checks that each field's value appears at its offset and nowhere else.
template <class R>
void check_layout(const std::vector<Field<R>>& fields) {
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    R r;
    f.set(r);
    std::string bytes = encoded(r);
    ASSERT_EQ(bytes.size(), R::kEncodedLength);
    std::string want = f.expect.empty() ? full_text(f.width) : f.expect;
    ASSERT_EQ(want.size(), f.width);
    ASSERT_LE(f.offset + f.width, bytes.size());
    EXPECT_EQ(bytes.substr(f.offset, f.width), want);
    std::string rest = bytes.substr(0, f.offset) + bytes.substr(f.offset + f.width);
    EXPECT_EQ(rest, std::string(rest.size(), '\0')) << "bytes outside the field were set";
    // And back: decoding the bytes gives the same record.
    R back;
    decode(reinterpret_cast<const uint8_t*>(bytes.data()), back);
    EXPECT_TRUE(back == r);
  }
}

// Little-endian images of the distinctive numbers.
const std::string k8("\x7f", 1);
const std::string k16("\x02\x81", 2);              // 0x8102
const std::string k32("\x04\x03\x02\x81", 4);      // 0x81020304
#define TEXT(R, field, off) \
  Field<R>{#field, off, sizeof(R().field), [](R& r) { set_text(r.field, std::string(2000, 'x')); }, ""}
#define NUM8(R, field, off) Field<R>{#field, off, 1, [](R& r) { r.field = 0x7f; }, k8}
#define NUM16(R, field, off) \
  Field<R>{#field, off, 2, [](R& r) { r.field = static_cast<decltype(r.field)>(0x8102); }, k16}
#define NUM32(R, field, off) \
  Field<R>{#field, off, 4, [](R& r) { r.field = static_cast<decltype(r.field)>(0x81020304u); }, k32}

TEST(Records, Sizes) {
  EXPECT_EQ(encoded(date()).size(), 4u);
  EXPECT_EQ(encoded(Node()).size(), 148u);
  EXPECT_EQ(encoded(v3echo()).size(), 2481u);
  EXPECT_EQ(encoded(v3group()).size(), 2099u);
  EXPECT_EQ(encoded(v3Config()).size(), 4501u);
  EXPECT_EQ(encoded(Config()).size(), 4567u);
}

TEST(Records, DateLayout) {
  check_layout<date>({
      NUM16(date, da_year, 0),
      NUM8(date, da_day, 2),
      NUM8(date, da_mon, 3),
  });
}

TEST(Records, NodeLayout) {
  check_layout<Node>({
      TEXT(Node, name, 0),
      TEXT(Node, email, 36),
      NUM16(Node, zone, 116),
      NUM16(Node, net, 118),
      NUM16(Node, node, 120),
      NUM16(Node, point, 122),
      TEXT(Node, domain, 124),
  });
}

// A Node inside a larger record: its first and last fields fix where it
// starts and how wide it is.
template <class R>
void add_node(std::vector<Field<R>>& v, const char* name, size_t off, Node& (*pick)(R&)) {
  v.push_back({name, off, 36, [pick](R& r) { set_text(pick(r).name, std::string(99, 'x')); }, ""});
  v.push_back({name, off + 124, 24,
               [pick](R& r) { set_text(pick(r).domain, std::string(99, 'x')); }, ""});
  v.push_back({name, off + 118, 2, [pick](R& r) { pick(r).net = 0x8102; }, k16});
}

TEST(Records, EchoLayout) {
  std::vector<Field<v3echo>> f = {
      NUM8(v3echo, version, 0),
      TEXT(v3echo, areatag, 1),
      TEXT(v3echo, ShortDesc, 37),
      TEXT(v3echo, Restr, 109),
      NUM8(v3echo, RestFlag, 1069),
      NUM8(v3echo, ActiveStatus, 1070),
      NUM8(v3echo, OtherFlag, 1071),
      NUM16(v3echo, creation.da_year, 1072),
      NUM8(v3echo, creation.da_day, 1074),
      NUM8(v3echo, creation.da_mon, 1075),
      NUM16(v3echo, update.da_year, 1076),
      NUM8(v3echo, update.da_mon, 1079),
      NUM32(v3echo, nodes, 1080),
      NUM32(v3echo, traffic, 1084),
      NUM8(v3echo, TrafficPeriod, 1088),
      TEXT(v3echo, OrigNetw, 1089),
      TEXT(v3echo, group, 1125),
      TEXT(v3echo, distribution, 1131),
      TEXT(v3echo, gates, 1203),
      TEXT(v3echo, RuleFile, 1275),
      TEXT(v3echo, key, 1289),
      TEXT(v3echo, password, 1298),
      NUM16(v3echo, deletion.da_year, 1334),
      NUM8(v3echo, deletion.da_day, 1336),
      NUM8(v3echo, deletion.da_mon, 1337),
      TEXT(v3echo, Language, 1338),
      NUM16(v3echo, Warnings, 1364),
      Field<v3echo>{"spare", 1366, 4, [](v3echo& r) { for (auto& b : r.spare) b = 0x5a; },
                    "ZZZZ"},
      TEXT(v3echo, LongDesc, 1370),
  };
  add_node<v3echo>(f, "Msgr", 181, [](v3echo& r) -> Node& { return r.Msgr; });
  add_node<v3echo>(f, "Mod[0]", 329, [](v3echo& r) -> Node& { return r.Mod[0]; });
  add_node<v3echo>(f, "Mod[1]", 477, [](v3echo& r) -> Node& { return r.Mod[1]; });
  add_node<v3echo>(f, "Mod[2]", 625, [](v3echo& r) -> Node& { return r.Mod[2]; });
  add_node<v3echo>(f, "Mod[3]", 773, [](v3echo& r) -> Node& { return r.Mod[3]; });
  add_node<v3echo>(f, "Mod[4]", 921, [](v3echo& r) -> Node& { return r.Mod[4]; });
  check_layout(f);
  // The last byte of LongDesc is the last byte of the record.
  EXPECT_EQ(1370 + sizeof(v3echo().LongDesc), v3echo::kEncodedLength);
  // A 12-character rule file name fits (with its terminator) in 14 bytes.
  v3echo e;
  set_text(e.RuleFile, "ABCDEFGH.RUL");
  EXPECT_EQ(text(e.RuleFile), "ABCDEFGH.RUL");
}

TEST(Records, GroupLayout) {
  std::vector<Field<v3group>> f = {
      NUM8(v3group, version, 0),
      TEXT(v3group, network, 1),
      NUM16(v3group, zone, 19),
      TEXT(v3group, ShortDesc, 21),
      TEXT(v3group, LongDesc, 93),
      TEXT(v3group, Infofile, 1117),
      TEXT(v3group, Adfile, 1130),
      TEXT(v3group, password, 1735),
      NUM8(v3group, ActiveStatus, 1771),
      NUM16(v3group, creation.da_year, 1772),
      NUM8(v3group, update.da_mon, 1779),
      TEXT(v3group, OrigNetw, 1780),
      TEXT(v3group, abbr, 1816),
      TEXT(v3group, distribution, 1822),
      NUM32(v3group, nodes, 1894),
      TEXT(v3group, ann_areatag, 1898),
      TEXT(v3group, listfile, 1934),
      TEXT(v3group, uplinkfile, 2014),
      TEXT(v3group, wings, 2094),
  };
  add_node<v3group>(f, "Contact[0]", 1143, [](v3group& r) -> Node& { return r.Contact[0]; });
  add_node<v3group>(f, "Contact[1]", 1291, [](v3group& r) -> Node& { return r.Contact[1]; });
  add_node<v3group>(f, "ListKeeper", 1439, [](v3group& r) -> Node& { return r.ListKeeper; });
  add_node<v3group>(f, "Empty", 1587, [](v3group& r) -> Node& { return r.Empty; });
  check_layout(f);
  EXPECT_EQ(2094 + 5u, v3group::kEncodedLength);
}

TEST(Records, ConfigLayout) {
  std::vector<Field<Config>> f = {
      NUM8(Config, version, 0),
      NUM8(Config, defbit, 149),
      NUM8(Config, optionbit, 150),
      NUM8(Config, errorbit, 151),
      NUM8(Config, replybit, 152),
      NUM8(Config, purgebit, 153),
      NUM16(Config, WarnPeriod, 154),
      NUM16(Config, PurgePeriod, 156),
      NUM16(Config, UpdatePeriod, 158),
      NUM8(Config, ruletype, 160),
      NUM8(Config, otherbit, 161),
      NUM8(Config, mailertype, 162),
      TEXT(Config, mailpath, 163),
      TEXT(Config, rcvdpath, 229),
      TEXT(Config, secure, 295),
      TEXT(Config, database, 361),
      TEXT(Config, logfile, 441),
      TEXT(Config, uplinkfile, 521),
      TEXT(Config, upl_hatchcmd, 601),
      TEXT(Config, helpfile, 681),
      TEXT(Config, editcmd, 761),
      TEXT(Config, listfile, 841),
      TEXT(Config, list_archivecmd, 921),
      TEXT(Config, list_hatchcmd, 1001),
      TEXT(Config, ann_areatag, 1081),
      NUM16(Config, ann_HMB, 1117),
      TEXT(Config, originline, 1119),
      TEXT(Config, filespath, 1184),
      TEXT(Config, rulepath, 1250),
      TEXT(Config, AnnounceFrom, 1612),
      TEXT(Config, process_name, 1647),
      TEXT(Config, modupd_str, 1682),
      TEXT(Config, query_str, 1717),
      TEXT(Config, cook_str, 1752),
      TEXT(Config, deletefile, 1787),
      TEXT(Config, wings, 1867),
      NUM8(Config, defaults.version, 1870),
      TEXT(Config, defaults.areatag, 1871),
      TEXT(Config, defaults.LongDesc, 1870 + 1370),
      NUM16(Config, coloring, 4351),
      TEXT(Config, tail, 4501),
  };
  add_node<Config>(f, "ListKeeper", 1, [](Config& r) -> Node& { return r.ListKeeper; });
  add_node<Config>(f, "OtherListKeeper", 1316,
                   [](Config& r) -> Node& { return r.OtherListKeeper; });
  add_node<Config>(f, "SubmitFrom", 1464, [](Config& r) -> Node& { return r.SubmitFrom; });
  add_node<Config>(f, "InternetGateway", 4353,
                   [](Config& r) -> Node& { return r.InternetGateway; });
  check_layout(f);
  EXPECT_EQ(4501 + 66u, Config::kEncodedLength);
}

TEST(Records, GoldenBytes) {
  date d{1999, 31, 12};
  EXPECT_EQ(encoded(d), std::string("\xcf\x07\x1f\x0c", 4));

  Node n;
  set_text(n.name, "Ann");
  set_text(n.email, "a@b");
  n.zone = 2;
  n.net = 0x0102;
  n.node = 300;
  n.point = 65535;
  set_text(n.domain, "fido");
  std::string want = std::string("Ann") + std::string(33, '\0') + "a@b" + std::string(77, '\0') +
                     std::string("\x02\x00\x02\x01\x2c\x01\xff\xff", 8) + "fido" +
                     std::string(20, '\0');
  EXPECT_EQ(encoded(n), want);

  v3echo e;
  e.version = 3;
  set_text(e.areatag, "MYECHO");
  e.nodes = -2;  // signed 32-bit
  e.Warnings = -1;
  std::string b = encoded(e);
  EXPECT_EQ(b.substr(0, 8), std::string("\x03MYECHO\0", 8));
  EXPECT_EQ(b.substr(1080, 4), std::string("\xfe\xff\xff\xff", 4));
  EXPECT_EQ(b.substr(1364, 2), std::string("\xff\xff", 2));
}

// Arbitrary bytes survive decode and encode unchanged: no field is dropped,
// reordered or normalised (spare bytes, unknown flags, bytes after a
// terminator).
template <class R>
void check_round_trip(std::mt19937& rng) {
  std::vector<uint8_t> in(R::kEncodedLength);
  for (auto& b : in) b = static_cast<uint8_t>(rng());
  R r;
  decode(in.data(), r);
  std::vector<uint8_t> out(R::kEncodedLength);
  encode(r, out.data());
  EXPECT_EQ(in, out);
}

TEST(Records, RoundTripOfArbitraryBytes) {
  std::mt19937 rng(42);
  for (int i = 0; i < 5; ++i) {
    check_round_trip<date>(rng);
    check_round_trip<Node>(rng);
    check_round_trip<v3echo>(rng);
    check_round_trip<v3group>(rng);
    check_round_trip<v3Config>(rng);
    check_round_trip<Config>(rng);
  }
}

// The summary decode takes every field a full decode takes but the
// messenger, the moderators and the long description, which stay as they
// were.
TEST(Records, SummaryDecodeLeavesTheLargeFields) {
  std::mt19937 rng(7);
  std::vector<uint8_t> in(v3echo::kEncodedLength);
  for (auto& b : in) b = static_cast<uint8_t>(rng());
  v3echo full, before;
  decode(in.data(), full);
  set_text(before.LongDesc, "kept");
  set_text(before.Msgr.name, "kept too");
  set_text(before.Mod[4].email, "and this");
  v3echo summary = before;
  decode_summary(in.data(), summary);
  v3echo expected = full;
  expected.Msgr = before.Msgr;
  for (int i = 0; i < 5; ++i) expected.Mod[i] = before.Mod[i];
  std::memcpy(expected.LongDesc, before.LongDesc, sizeof expected.LongDesc);
  EXPECT_TRUE(summary == expected);
}

TEST(Records, TextFieldsAreCutToWidthMinusOne) {
  v3echo e;
  set_text(e.group, "ABCDEFGH");  // char[6]
  EXPECT_EQ(text(e.group), "ABCDE");
  EXPECT_EQ(e.group[5], '\0');
  set_text(e.group, "AB");  // a shorter value clears the rest of the field
  EXPECT_EQ(std::string(e.group, 6), std::string("AB\0\0\0\0", 6));
  // A field without a terminator (from a foreign file) reads to its end.
  std::memset(e.group, 'Z', sizeof e.group);
  EXPECT_EQ(text(e.group), "ZZZZZZ");
}

}  // namespace
}  // namespace db
