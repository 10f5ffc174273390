// Traffic count files written by a tosser or a statistics program: the input
// is the count file, stored as the traffic of the matching records.
#include "commands/traffic.h"
#include "fuzz/support.h"

namespace {

void make_seeds(fuzz::SeedWriter& w) {
  w.add("counts", "ALPHA 125\r\n2026-12 GAMMA -1\nNOSUCH 9\njunk\n\nalpha 4\r\nGAMMA 40000");
  w.add("labels", "Area: ALPHA 17 last week\nGAMMA\t99999 msgs\n");
  w.add("huge", "ALPHA 9999999999999999999999\nGAMMA -99999\n");
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzz::bytes(data, size);
  // Line by line, as the command reads it.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    commands::parse_traffic_line(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  fuzz::Session s;
  s.add_standard_files();
  s.add_file("COUNTS.TXT", text);
  s.run({"TRAFFIC", "COUNTS.TXT"});
  s.run({"LIST", "LONG"});
  return 0;
}
