// Format files: the input is the template X.FMT, rendered for the records of
// the database by LIST LIKE and DISPLAY LIKE.
#include "fuzz/support.h"

namespace {

void make_seeds(fuzz::SeedWriter& w) {
  w.add("row", "%Tag.20|%Group.5|%Titl\r\n");
  w.add("every",
        "%Tag %Titl %Desc %Mod %CoMod %Pass %Tot %Vol %Rest %Orig %Dist %Gate %Group %Rule "
        "%Addr %Addr2 %Addr3 %Crea %Upda %Msgr %Msga %Note %Mod2 %Mod3 %Lang %Mods %---\n");
  w.add("widths", "%Tag.0|%Desc.99|%Titl.5|%%|% |%9|%\n");
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Session s;
  s.add_standard_files();
  s.add_file("X.FMT", fuzz::bytes(data, size));
  s.run({"LIST", "LIKE", "X.FMT"});
  s.run({"LIST", "DELETED", "LIKE", "X.FMT"});
  s.run({"DISPLAY", "ALPHA", "LIKE", "X"});
  return 0;
}
