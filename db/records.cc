// Byte-exact encoding of the on-disk records (see records.h). Each record's
// fields are listed once, in disk order, in a visit function that serves both
// directions, so the encoder and the decoder cannot drift apart.
#include "db/records.h"

#include <cassert>

#include "db/codec.h"

namespace db {

namespace {

using codec::Reader;
using codec::Writer;

// R is deduced as const Node when a Writer encodes and as plain Node when a Reader decodes, so one
// body serves both. No offset is stored: each call moves on by its field's width, 36 + 80 + 4 * 2
// + 24 = 148 bytes, so a swapped or resized field shifts what follows it.
template <class C, class R>
void visit_node(C& c, R& n) {
  c.chars(n.name);
  c.chars(n.email);
  c.num(n.zone);
  c.num(n.net);
  c.num(n.node);
  c.num(n.point);
  c.chars(n.domain);
}

// Reads an echo but its messenger, moderators and long description.
class SummaryReader : public Reader {
 public:
  using Reader::Reader;
  using Reader::chars;
  // Chosen by array length alone: LongDesc is the only echo field of 1111 chars, and a second
  // field that wide would be skipped too. The using-declaration above keeps the inherited
  // overloads visible for the other widths.
  void chars(char (&)[sizeof v3echo{}.LongDesc]) { skip(sizeof v3echo{}.LongDesc); }
};

// Preferred over the template for a SummaryReader. The messenger and five moderators are passed
// over as 6 * 148 = 888 bytes, from offset 181 to RestFlag at 1069.
void visit_node(SummaryReader& c, Node&) { c.skip(Node::kEncodedLength); }

template <class C, class R>
void visit_echo(C& c, R& e) {
  c.num(e.version);
  c.chars(e.areatag);
  c.chars(e.ShortDesc);
  c.chars(e.Restr);
  visit_node(c, e.Msgr);
  for (auto& m : e.Mod) visit_node(c, m);
  c.num(e.RestFlag);
  c.num(e.ActiveStatus);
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
  c.chars(e.Language);
  c.num(e.Warnings);
  // Carried through unchanged, so that rewriting a record keeps whatever these bytes held.
  c.bytes(e.spare);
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
  for (auto& n : g.Contact) visit_node(c, n);
  visit_node(c, g.ListKeeper);
  // Takes its 148 bytes like the other nodes; without it password would not land at 1735.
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
void visit_config(C& c, R& k) {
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
  c.chars(k.AnnounceFrom);
  c.chars(k.process_name);
  c.chars(k.modupd_str);
  c.chars(k.query_str);
  c.chars(k.cook_str);
  c.chars(k.deletefile);
  c.chars(k.wings);
  // A whole echo record sits inside the configuration, at 1870 to 4350. Any change to the echo
  // layout therefore also moves coloring and InternetGateway and changes the configuration's
  // length.
  visit_echo(c, k.defaults);
  c.num(k.coloring);
  visit_node(c, k.InternetGateway);
}

}  // namespace

// December 31, 1999 becomes cf 07 1f 0c: the year 0x07cf low byte first, then day, then month.
void encode(const date& r, uint8_t* out) {
  Writer w(out);
  w.day(r);
  assert(w.pos() == date::kEncodedLength);
}
void encode(const Node& r, uint8_t* out) {
  Writer w(out);
  visit_node(w, r);
  assert(w.pos() == Node::kEncodedLength);
}
// The caller must supply kEncodedLength bytes at out, as no size is passed. The assertion checks
// only the total, after writing, so two swapped fields of equal width would pass it.
void encode(const v3echo& r, uint8_t* out) {
  Writer w(out);
  visit_echo(w, r);
  assert(w.pos() == v3echo::kEncodedLength);
}
void encode(const v3group& r, uint8_t* out) {
  Writer w(out);
  visit_group(w, r);
  assert(w.pos() == v3group::kEncodedLength);
}
void encode(const v3Config& r, uint8_t* out) {
  Writer w(out);
  visit_config(w, r);
  assert(w.pos() == v3Config::kEncodedLength);
}
void encode(const Config& r, uint8_t* out) {
  // The cast selects the v3Config overload; without it this function would call itself forever.
  encode(static_cast<const v3Config&>(r), out);
  std::memcpy(out + v3Config::kEncodedLength, r.tail, sizeof r.tail);
}

void decode(const uint8_t* in, date& r) {
  Reader rd(in);
  rd.day(r);
}
void decode(const uint8_t* in, Node& r) {
  Reader rd(in);
  visit_node(rd, r);
}
void decode(const uint8_t* in, v3echo& r) {
  Reader rd(in);
  visit_echo(rd, r);
  assert(rd.pos() == v3echo::kEncodedLength);
}
// Decodes 482 of the 2481 bytes and skips 888 + 1111. Encoding a record filled this way would
// write the skipped fields' earlier contents.
void decode_summary(const uint8_t* in, v3echo& r) {
  SummaryReader rd(in);
  visit_echo(rd, r);
  assert(rd.pos() == v3echo::kEncodedLength);
}
void decode(const uint8_t* in, v3group& r) {
  Reader rd(in);
  visit_group(rd, r);
  assert(rd.pos() == v3group::kEncodedLength);
}
void decode(const uint8_t* in, v3Config& r) {
  Reader rd(in);
  visit_config(rd, r);
  assert(rd.pos() == v3Config::kEncodedLength);
}
void decode(const uint8_t* in, Config& r) {
  decode(in, static_cast<v3Config&>(r));
  // The tail starts at 4501 and is copied raw, including bytes after a terminator.
  std::memcpy(r.tail, in + v3Config::kEncodedLength, sizeof r.tail);
}

}  // namespace db
