// The echo database as the program opens it: the input is BRINDLE.DAT. The
// records are indexed, listed in every form, displayed, submitted, edited,
// browsed, repaired, dropped, sorted and packed, as they would be by a
// moderator working on a file that came from anywhere.
#include "fuzz/support.h"

namespace {

void make_seeds(fuzz::SeedWriter& w) {
  std::string db = fuzz::standard_database();
  w.add("three", db);
  w.add("one", db::encoded(fuzz::standard_echo("ALPHA")));
  w.add("cut", db.substr(0, db.size() - 1000));
  w.add("empty", "");
  db::v3echo full = fuzz::standard_echo("ALPHA");
  // Every text field full to its last byte, with no terminator.
  std::string bytes = db::encoded(full);
  for (size_t i = 1; i < bytes.size(); ++i)
    if (bytes[i] == '\0') bytes[i] = 'x';
  w.add("unterminated", bytes);
  db::v3echo old = fuzz::standard_echo("ALPHA");
  old.version = 2;
  w.add("version2", db::encoded(old));
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::check_round_trip<db::v3echo>(data, size);
  fuzz::Session s;
  s.add_standard_files();
  s.add_file("BRINDLE.DAT", fuzz::bytes(data, size));
  s.run({"LIST"});
  s.run({"LIST", "LONG", "/T"});
  s.run({"LIST", "OUTDATED"});
  s.run({"LIST", "DELETED", "LONG"});
  s.run({"LIST", "@FUN"});
  s.run({"LIST", "^Mo_Derator"});
  s.run({"LIST", "A*"});
  s.run({"-s", "-l"});
  s.run({"DISPLAY", "ALPHA"});
  s.run({"DISPLAY", "ALPHA", "HTML"});
  s.run({"DISPLAY", "ALPHA", "MODUPD"});
  s.run({"SUBMIT", "A*"});
  s.run({"AUTO"});
  s.run({"EDIT", "ALPHA"});
  s.p.console.type("\r\x1b\x1b");
  s.run({"BROWSE"});
  s.run({"FIX"});
  s.p.console.type("Y");
  s.run({"DROP", "GAMMA"});
  s.run({"SORT"});
  s.run({"PACK"});
  s.run({"LIST", "LONG"});
  // The same on a terminal: the banner, colours and paging.
  s.p.console.out_is_terminal = true;
  s.p.console.type("      ");
  s.run({"LIST", "LONG"});
  s.run({"DISPLAY", "ALPHA"});
  return 0;
}
