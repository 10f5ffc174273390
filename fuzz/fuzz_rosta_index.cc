// The echo-list index ROSTA.IDX: the input is the index (record 0 names the
// list, the others hold tags and byte positions in it), browsed over a sound
// echo list: the pick list, the entries read at the positions, paging and
// the rule file of an entry.
#include <cstring>

#include "exchange/rosta_index.h"
#include "fuzz/echo_list.h"
#include "fuzz/support.h"

namespace {

std::string record(const char* text, uint32_t position) {
  exchange::RostaIndexRecord r;
  std::strncpy(r.text, text, sizeof r.text);
  r.position = position;
  std::string s(exchange::RostaIndexRecord::kEncodedLength, '\0');
  exchange::encode(r, reinterpret_cast<uint8_t*>(s.data()));
  return s;
}

void make_seeds(fuzz::SeedWriter& w) {
  // The index the program itself makes of the list.
  fuzz::Session s;
  s.add_file("ROSTA.CUT", fuzz::echo_list());
  s.run({"ROSTA", "INDEX", "ROSTA.CUT"});
  w.add("made", s.p.fs.contents(exchange::kRostaIndexFile).value_or(""));
  w.add("far", record("ROSTA.CUT", 0) + record("ALPHA", 1u << 30) + record("OMEGA", 5));
  w.add("head-only", record("ROSTA.CUT", 0));
  w.add("no-list", record("MISSING.CUT", 0) + record("ALPHA", 0));
}

void browse(fuzz::Session& s, std::string_view command) {
  auto& con = s.p.console;
  con.type("\r");
  con.type_extended(81);  // PgDn
  con.type_extended(59);  // F1: the rule file
  con.type("  ");
  con.type_extended(73);  // PgUp
  con.type_extended(73);
  con.type("\x1b");
  con.type_extended(80);  // Down in the pick list
  con.type("\r\x1b\x1b");
  s.run({command, "BROWSE"});
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::check_round_trip<exchange::RostaIndexRecord>(data, size);
  fuzz::Session s;
  s.add_standard_files();
  s.add_file("ROSTA.CUT", fuzz::echo_list());
  s.add_file("RULES/ZETA_TAL.RUL", "Rules of the list entry.\n");
  s.add_file(exchange::kRostaIndexFile, fuzz::bytes(data, size));
  browse(s, "ROSTA");
  s.run({"BROWSE", "ROSTA"});
  return 0;
}
