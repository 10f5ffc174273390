// Batch files: the input is the batch file, whose lines run as commands one
// after the other, with the keyboard at its end. Any command may come, so
// this target reaches the whole program from its command table.
//
// The batch file's name holds a blank, which no command line in it can give
// (words are separated by blanks), so the file cannot run itself: a file of
// n lines that each run it again would run n^8 times through the nesting
// limit, endless for a fuzzer though finite.
#include "fuzz/support.h"

namespace {

constexpr const char* kBatchName = "RUN ME.BAT";

void make_seeds(fuzz::SeedWriter& w) {
  w.add("listing", "LIST\r\nDISPLAY ALPHA\r\nHISTORY\r\nEXIT\r\nLIST LONG\r\n");
  w.add("changes", "TRAFFIC COUNTS.TXT\nSORT\nPACK\nDROP GAMMA\nLIST DELETED\nUPDATE ALPHA\n");
  w.add("mail", "SUBMIT ALPHA\nPOST RULES GAMMA\nAUTO\nNOTIFY\n");
  w.add("interactive", "ADD\nEDIT ALPHA\nCONFIG\nOS\nMENU\nBROWSE\nBATCH NESTED.BAT\n");
  w.add("exchange", "COPY ALL OUT.DAT\nIMPORT OUT.DAT /U\nROSTA INDEX ROSTA.CUT\nFIX\n");
  w.add("long-line", std::string(300, 'L') + "\nLIST " + std::string(200, 'x') + "\n");
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Session s;
  s.add_standard_files();
  s.add_file("COUNTS.TXT", "ALPHA 12\nGAMMA 7\n");
  s.add_file("NESTED.BAT", "LIST\nBATCH NESTED.BAT\n");
  s.add_file(kBatchName, fuzz::bytes(data, size));
  s.run({"BATCH", kBatchName});
  return 0;
}
