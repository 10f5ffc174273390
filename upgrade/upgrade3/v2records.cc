// Byte-exact packing of the version-2 records (see v2records.h).
#include "upgrade/upgrade3/v2records.h"

#include <cassert>

#include "db/codec.h"

namespace v2 {

namespace {

using db::codec::Reader;
using db::codec::Writer;

// R is const for the writer and non-const for the reader.
template <class C, class R>
void visit_node(C& c, R& n) {
  // The order of these calls is the byte layout, for reading and writing alike. Swapping two
  // fields leaves the total length the same, so the asserts below would not notice it.
  c.chars(n.name);
  c.chars(n.domain);
  c.num(n.zone);
  c.num(n.net);
  c.num(n.node);
  c.num(n.point);
}

template <class C, class R>
void visit_echo(C& c, R& e) {
  c.num(e.version);
  c.chars(e.areatag);
  c.chars(e.ShortDesc);
  c.chars(e.Restr);
  visit_node(c, e.Msgr);
  // Goes through the whole array, including the moderators that the conversion drops. Skipping one
  // would shift every field after it.
  for (auto& m : e.Mod) visit_node(c, m);
  c.num(e.RestFlag);
  c.num(e.ActiveStatus);
  // Dropped by the conversion but still present in the file, so it has to be visited to keep the
  // later fields in place.
  c.num(e.OtherFlag);
  c.day(e.creation);
  c.day(e.update);
  c.num(e.nodes);
  c.num(e.traffic);
  c.num(e.TrafficPeriod);
  c.chars(e.OrigNetw);
  c.chars(e.group);
  c.chars(e.distribution);
  c.chars(e.gates);
  c.chars(e.RuleFile);
  c.chars(e.key);
  c.chars(e.password);
  c.day(e.deletion);
  c.chars(e.space);
  c.chars(e.LongDesc);
}

template <class C, class R>
void visit_group(C& c, R& g) {
  c.num(g.version);
  c.chars(g.network);
  c.num(g.zone);
  c.chars(g.ShortDesc);
  c.chars(g.LongDesc);
  c.chars(g.Infofile);
  c.chars(g.Adfile);
  // Both contacts are read, and Empty after the list keeper, although the conversion uses only the
  // first contact.
  for (auto& n : g.Contact) visit_node(c, n);
  visit_node(c, g.ListKeeper);
  visit_node(c, g.Empty);
  c.chars(g.password);
  c.num(g.ActiveStatus);
  c.day(g.creation);
  c.day(g.update);
  c.chars(g.OrigNetw);
  c.chars(g.abbr);
  c.chars(g.distribution);
  c.num(g.nodes);
  c.chars(g.ann_areatag);
  c.chars(g.listfile);
  c.chars(g.uplinkfile);
  c.chars(g.wings);
}

template <class C, class R>
void visit_head(C& c, R& k) {
  // This is the part that the two configuration layouts have in common, so a change here moves the
  // fields of both.
  c.num(k.version);
  visit_node(c, k.ListKeeper);
  c.num(k.defbit);
  c.num(k.optionbit);
  c.num(k.errorbit);
  c.num(k.replybit);
  c.num(k.purgebit);
  c.num(k.WarnPeriod);
  c.num(k.PurgePeriod);
  c.num(k.UpdatePeriod);
  c.num(k.ruletype);
  c.num(k.otherbit);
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
  visit_node(c, k.OtherListKeeper);
  visit_node(c, k.SubmitFrom);
}

template <class C, class R>
void visit_config(C& c, R& k) {
  // The head comes first, which is why a v2ConfigHead can be decoded from the start of a full
  // record.
  visit_head(c, k);
  c.chars(k.AnnounceFrom);
  c.chars(k.process_name);
  c.chars(k.modupd_str);
  c.chars(k.query_str);
  c.chars(k.cook_str);
  c.chars(k.deletefile);
  c.chars(k.wings);
  visit_echo(c, k.defaults);
  c.num(k.coloring);
}

template <class C, class R>
void visit_saved_config(C& c, R& k) {
  // Shorter than visit_config because AnnounceFrom and deletefile are absent. The two layouts part
  // right after the head, so neither tail can be read with the other function.
  visit_head(c, k);
  c.chars(k.process_name);
  c.chars(k.modupd_str);
  c.chars(k.query_str);
  c.chars(k.cook_str);
  c.chars(k.wings);
  visit_echo(c, k.defaults);
  c.num(k.coloring);
}

}  // namespace

// The caller provides at least v2Node::kEncodedLength bytes at `out`. The assert compares the
// bytes written with the declared length, and is absent when NDEBUG is defined.
void encode(const v2Node& r, uint8_t* out) {
  Writer p(out);
  visit_node(p, r);
  assert(p.pos() == v2Node::kEncodedLength);
}
void encode(const v2echo& r, uint8_t* out) {
  Writer p(out);
  visit_echo(p, r);
  assert(p.pos() == v2echo::kEncodedLength);
}
void encode(const v2group& r, uint8_t* out) {
  Writer p(out);
  visit_group(p, r);
  assert(p.pos() == v2group::kEncodedLength);
}
// Writes the head alone, so the result is shorter than either full configuration.
void encode(const v2ConfigHead& r, uint8_t* out) {
  Writer p(out);
  visit_head(p, r);
  assert(p.pos() == v2ConfigHead::kEncodedLength);
}
void encode(const v2Config& r, uint8_t* out) {
  Writer p(out);
  visit_config(p, r);
  assert(p.pos() == v2Config::kEncodedLength);
}
void encode(const v2SavedConfig& r, uint8_t* out) {
  Writer p(out);
  visit_saved_config(p, r);
  assert(p.pos() == v2SavedConfig::kEncodedLength);
}

void decode(const uint8_t* in, v2Node& r) {
  Reader u(in);
  visit_node(u, r);
}
// No length is passed, so the caller must already know that `in` holds a whole record.
void decode(const uint8_t* in, v2echo& r) {
  Reader u(in);
  visit_echo(u, r);
  assert(u.pos() == v2echo::kEncodedLength);
}
void decode(const uint8_t* in, v2group& r) {
  Reader u(in);
  visit_group(u, r);
  assert(u.pos() == v2group::kEncodedLength);
}
// Reads no further than the head, which is why check_config can accept any version-2 file of at
// least that length.
void decode(const uint8_t* in, v2ConfigHead& r) {
  Reader u(in);
  visit_head(u, r);
  assert(u.pos() == v2ConfigHead::kEncodedLength);
}
void decode(const uint8_t* in, v2Config& r) {
  Reader u(in);
  visit_config(u, r);
  assert(u.pos() == v2Config::kEncodedLength);
}
// For the shorter layout only; a record written from v2Config needs the overload above.
void decode(const uint8_t* in, v2SavedConfig& r) {
  Reader u(in);
  visit_saved_config(u, r);
  assert(u.pos() == v2SavedConfig::kEncodedLength);
}

}  // namespace v2
