// BRINDLE.CFG as the program reads it at every start: the input is the file.
// Its paths, addresses and texts then steer listing, history, submissions,
// rule postings and the configuration editor's screen.
#include "db/config.h"
#include "fuzz/support.h"

namespace {

void make_seeds(fuzz::SeedWriter& w) {
  std::string standard = db::encoded(fuzz::standard_config());
  w.add("standard", standard);
  w.add("defaults", db::encoded(db::default_config()));
  w.add("short", standard.substr(0, 900));
  db::Config c = fuzz::standard_config();
  c.ruletype = 1;  // rules sent as a file attach
  c.replybit = db::kReplyCrash | db::kReplyHold;
  db::set_text(c.InternetGateway.name, "Gate Way");
  c.InternetGateway.zone = 2;
  c.InternetGateway.net = 250;
  c.InternetGateway.node = 1;
  w.add("attach", db::encoded(c));
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::check_round_trip<db::Config>(data, size);
  fuzz::Session s;
  s.add_standard_files();
  std::string cfg = fuzz::bytes(data, size);
  s.add_file(db::kConfigFile, cfg);
  s.run({"LIST", "LONG"});
  s.run({"SUBMIT", "ALPHA"});
  s.run({"POST", "RULES", "ALPHA"});
  s.run({"DISPLAY", "GAMMA", "RULES"});
  s.run({"HISTORY"});
  s.add_file(db::kConfigFile, cfg);
  s.run({"CONFIG"});
  return 0;
}
