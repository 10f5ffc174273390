// Byte-exact packing of the version-1 records (see v1records.h).
#include "upgrade/upgrade2/v1records.h"

#include <cassert>

#include "db/codec.h"

namespace v1 {

namespace {

using db::codec::Reader;
using db::codec::Writer;

// C is a Writer or a Reader, and R is deduced as const when writing. One field list thus serves
// both directions: 50 domain bytes and four 2-byte numbers, 58 in all.
template <class C, class R>
void visit_address(C& c, R& a) {
  c.chars(a.domain);
  c.num(a.zone);
  c.num(a.net);
  c.num(a.node);
  c.num(a.point);
}

template <class C, class R>
void visit_echo(C& c, R& e) {
  // The order of these calls is the disk layout. Moving or resizing a field shifts all that
  // follow: MsgrAddr, for example, starts at 36 + 56 + 1024 + 26 + 36 = 1178.
  c.chars(e.areatag);
  c.chars(e.ShortDesc);
  c.chars(e.LongDesc);
  c.chars(e.Restr);
  c.chars(e.Msgr);
  visit_address(c, e.MsgrAddr);
  c.chars(e.Mod);
  visit_address(c, e.ModAddr);
  c.chars(e.CoMod);
  visit_address(c, e.CoModAddr);
  c.chars(e.Mod3);
  visit_address(c, e.Mod3Addr);
  c.chars(e.password);
  c.num(e.ActiveStatus);
  // A date takes four bytes, so the two dates fill 1555 to 1562 and traffic starts at the odd
  // offset 1563.
  c.day(e.creation);
  c.day(e.update);
  c.num(e.traffic);
  c.num(e.TrafficPeriod);
  c.chars(e.OrigNetw);
  c.chars(e.group);
  c.chars(e.distribution);
  c.chars(e.gates);
  c.num(e.nodes);
  c.chars(e.RuleFile);
  c.chars(e.key);
  c.chars(e.pwhistory);
  c.chars(e.hole);
  c.chars(e.ForwardListKeeper);
  visit_address(c, e.ForwardAddr);
  c.num(e.RestFlag);
  c.chars(e.wings);
}

template <class C, class R>
void visit_group(C& c, R& g) {
  c.chars(g.abbr);
  c.chars(g.ann_areatag);
  c.chars(g.listfile);
  c.chars(g.uplinkfile);
  c.chars(g.GroupListKeeper);
  visit_address(c, g.GroupKeeperAddr);
  c.chars(g.Contact);
  visit_address(c, g.ContactAddr);
  c.chars(g.network);
  c.num(g.zone);
  c.chars(g.ShortDesc);
  c.chars(g.Infofile);
  c.chars(g.Adfile);
  // The last byte of the record, at offset 511.
  c.num(g.ActiveStatus);
}

// The configuration without its defaults record and colours, which the
// caller packs with the version-2 echo layout.
template <class C, class R>
void visit_config_head(C& c, R& k) {
  // Unlike the echo and the group, the configuration starts with its version number.
  c.num(k.version);
  c.chars(k.ListKeeper);
  visit_address(c, k.KeeperAddr);
  c.num(k.defbit);
  c.num(k.optionbit);
  c.num(k.errorbit);
  c.num(k.replybit);
  c.num(k.purgebit);
  c.num(k.WarnPeriod);
  c.num(k.PurgePeriod);
  c.num(k.UpdatePeriod);
  c.chars(k.bools);
  c.num(k.mailertype);
  c.chars(k.mailpath);
  c.chars(k.rcvdpath);
  c.chars(k.secure);
  c.chars(k.database);
  c.chars(k.logfile);
  c.chars(k.uplinkfile);
  c.chars(k.upl_hatchcmd);
  c.chars(k.helpfile);
  c.chars(k.editcmd);
  c.chars(k.listfile);
  c.chars(k.list_archivecmd);
  c.chars(k.list_hatchcmd);
  c.chars(k.ann_areatag);
  c.num(k.ann_HMB);
  c.chars(k.originline);
  c.chars(k.filespath);
  c.chars(k.rulepath);
  c.chars(k.OtherListKeeper);
  visit_address(c, k.OtherKeeperAddr);
  c.chars(k.SubmitFrom);
  visit_address(c, k.SubmitFromAddr);
  // This field starts at offset 1447, which is kConfigCopiedLength. A change of width above must
  // be matched in that constant and in kDefaultsOffset.
  c.chars(k.process_name);
  c.chars(k.modupd_str);
  c.chars(k.query_str);
  c.chars(k.cook_str);
  c.chars(k.wings);
}

// The sum of the widths in visit_config_head(): wings starts at 1587 and takes 13 bytes.
constexpr size_t kDefaultsOffset = 1600;

}  // namespace

void encode(const NetAddress& r, uint8_t* out) {
  Writer p(out);
  visit_address(p, r);
  // Catches a field list that no longer adds up to the declared length. The check comes after the
  // writing, so `out` must already have room for the whole record.
  assert(p.pos() == NetAddress::kEncodedLength);
}
void encode(const echo& r, uint8_t* out) {
  Writer p(out);
  visit_echo(p, r);
  assert(p.pos() == echo::kEncodedLength);
}
void encode(const group& r, uint8_t* out) {
  Writer p(out);
  visit_group(p, r);
  assert(p.pos() == group::kEncodedLength);
}
// Packs three pieces at fixed offsets: the head in bytes 0 to 1599, the version-2 echo in 1600 to
// 3600 and the colours in 3601 and 3602.
void encode(const Config& r, uint8_t* out) {
  Writer p(out);
  visit_config_head(p, r);
  assert(p.pos() == kDefaultsOffset);
  v2::encode(r.defaults, out + kDefaultsOffset);
  Writer tail(out + kDefaultsOffset + v2::v2echo::kEncodedLength);
  tail.num(r.coloring);
}

void decode(const uint8_t* in, NetAddress& r) {
  Reader u(in);
  visit_address(u, r);
}
void decode(const uint8_t* in, echo& r) {
  Reader u(in);
  visit_echo(u, r);
  assert(u.pos() == echo::kEncodedLength);
}
void decode(const uint8_t* in, group& r) {
  Reader u(in);
  visit_group(u, r);
  assert(u.pos() == group::kEncodedLength);
}
// Mirrors encode() piece by piece and reads through byte 3602. The buffer must therefore hold a
// full record, even where only the first 1447 bytes matter to the caller.
void decode(const uint8_t* in, Config& r) {
  Reader u(in);
  visit_config_head(u, r);
  assert(u.pos() == kDefaultsOffset);
  v2::decode(in + kDefaultsOffset, r.defaults);
  Reader tail(in + kDefaultsOffset + v2::v2echo::kEncodedLength);
  tail.num(r.coloring);
}

}  // namespace v1
