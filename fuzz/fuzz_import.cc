// A database that came from someone else: the input is OTHER.DAT, brought
// into the working database by IMPORT (new, skipped and merged records) and
// written to by COPY, which appends to it and merges into it.
#include "fuzz/support.h"

namespace {

void make_seeds(fuzz::SeedWriter& w) {
  db::v3echo alpha = fuzz::standard_echo("ALPHA");  // a tag the database has
  db::set_text(alpha.ShortDesc, "Merged over ALPHA");
  w.add("new-and-known", db::encoded(fuzz::standard_echo("DELTA")) + db::encoded(alpha));
  w.add("one-and-a-bit", db::encoded(fuzz::standard_echo("EPSILON")) + "tail");
  w.add("empty", "");
  db::v3echo wrong = fuzz::standard_echo("OLD");
  wrong.version = 1;
  w.add("version1", db::encoded(wrong));
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::check_round_trip<db::v3echo>(data, size);
  fuzz::Session s;
  s.add_standard_files();
  std::string other = fuzz::bytes(data, size);
  s.add_file("OTHER.DAT", other);
  s.run({"IMPORT", "OTHER.DAT", "/S"});
  s.run({"IMPORT", "OTHER.DAT", "/U"});
  s.run({"LIST", "LONG"});
  s.add_file("OTHER.DAT", other);
  s.run({"COPY", "ALL", "OTHER.DAT", "/U"});
  s.add_file("OTHER.DAT", other);
  s.run({"COPY", "A*", "OTHER.DAT", "/A"});
  s.run({"BROWSE", "OTHER.DAT"});
  return 0;
}
