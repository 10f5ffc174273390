// Areas files in the AREAS.BBS format of mail tossers: the input is the file,
// read by LIST and COPY to select records by all its areas or by the areas a
// node is linked to.
#include "fuzz/support.h"

namespace {

void make_seeds(fuzz::SeedWriter& w) {
  w.add("plain",
        "; areas of this system\r\n"
        "C:\\MSG\\ALPHA ALPHA 2:250/7 2:250/100 9\r\n"
        "C:\\MSG\\GAMMA\tGAMMA\t250/7.1@fidonet 1:1/1\r\n"
        "C:\\MSG\\NOPE NOPE\r\n"
        "BAD\r\n");
  w.add("no-line-end", "P ALPHA 2:250/7");
  w.add("long-tag", "P " + std::string(40, 'T') + " 1/2\n");
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Session s;
  s.add_standard_files();
  s.add_file("AREAS.BBS", fuzz::bytes(data, size));
  s.run({"LIST", "!"});
  s.run({"LIST", "!AREAS.BBS", "LONG"});
  s.run({"LIST", "#2:250/7"});
  s.run({"LIST", "#100"});
  s.run({"COPY", "!AREAS.BBS", "OUT.DAT"});
  s.run({"COPY", "#250/7", "OUT.DAT", "/U"});
  return 0;
}
