// Rule files and the header and footer texts of messages: the input is the
// rule file of ALPHA and every header and footer text (NOTIFY.HDR and .FTR,
// ANNOUNCE.HDR and .FTR). The rules are posted, pasted into a submission and
// shown page by page; the texts wrap a notification and an announcement.
#include "db/test_session.h"
#include "fuzz/support.h"
#include "mail/packet.h"
#include "mail/submit.h"

namespace {

void make_seeds(fuzz::SeedWriter& w) {
  w.add("rules", "Be kind.\r\nStay on topic.\r\n---\r\nThat is all.\r\n");
  std::string pages;
  for (int i = 0; i < 60; ++i) pages += "Rule " + std::to_string(i) + "\n";
  w.add("pages", pages);
  w.add("long-lines", std::string(200, 'r') + "\n" + std::string(90, 's'));
  w.add("control", "tab\there\x1a hidden after Ctrl-Z\r\n\x01PID: nobody\r\n");
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Session s;
  s.add_standard_files();
  std::string text = fuzz::bytes(data, size);
  for (const char* name :
       {"RULES/ALPHA.RUL", "NOTIFY.HDR", "NOTIFY.FTR", "ANNOUNCE.HDR", "ANNOUNCE.FTR"})
    s.add_file(name, text);
  s.run({"POST", "RULES", "ALPHA"});
  s.run({"SUBMIT", "ALPHA"});
  s.p.console.type("    ");
  s.run({"DISPLAY", "ALPHA", "RULES"});

  // The notification and the announcement, as the record changes send them.
  reset_state();
  session.cfg = fuzz::standard_config();
  const db::v3echo echo = fuzz::standard_echo("ALPHA");
  session.msg_counter = 2;
  mail::notify_moderator(session, echo);
  mail::init_packet_headers(session.cfg);
  mail::announce_echo(session, echo);
  reset_state();
  return 0;
}
