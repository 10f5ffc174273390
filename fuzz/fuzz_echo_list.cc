// The published echo list: the input is ROSTA.CUT, turned into CONVERTS.DAT
// (without and with questions), imported from there, indexed and browsed.
#include "fuzz/echo_list.h"
#include "fuzz/support.h"

namespace {

void make_seeds(fuzz::SeedWriter& w) {
  w.add("three", fuzz::echo_list());
  std::string dos;
  for (char c : fuzz::echo_list_entry("DOS_ECHO")) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  w.add("dos", dos + "\x1a" + "after the end");
  w.add("cut", fuzz::echo_list().substr(0, 700));
  // The long display of the standard database, as LIST LONG writes it: the
  // layout the list is published in.
  fuzz::Session s;
  s.add_standard_files();
  s.run({"LIST", "LONG"});
  w.add("long-display", s.last_output());
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Session s;
  s.add_standard_files();
  s.add_file("ROSTA.CUT", fuzz::bytes(data, size));
  s.run({"ROSTA", "/N"});
  s.run({"IMPORT", "CONVERTS.DAT", "/U"});
  s.p.console.type("SNNEq");
  s.run({"ROSTA", "ROSTA.CUT"});
  s.run({"ROSTA", "INDEX", "ROSTA.CUT"});
  s.p.console.type("\r");
  s.p.console.type_extended(81);  // PgDn
  s.p.console.type_extended(81);
  s.p.console.type_extended(73);  // PgUp
  s.p.console.type("\x1b\x1b");
  s.run({"ROSTA", "BROWSE"});
  return 0;
}
