// The shared pieces of the fuzz targets (see support.h).
#include "fuzz/support.h"

#include <cstdio>
#include <cstdlib>

#include "db/config.h"
#include "db/test_session.h"
#include "frame/app.h"

namespace fuzz {

// Builds the sound starting files and runs the whole program on fakes. The program's global state
// is reset when a Session begins and ends and around each run, while the fake platform lives as
// long as the Session. Files therefore pass from one run to the next, but open state, unread keys
// and console output do not.
db::Config standard_config() {
  db::Config c = db::default_config();
  db::set_text(c.ListKeeper.name, "Jo Moderator");
  c.ListKeeper.zone = 2;
  c.ListKeeper.net = 250;
  c.ListKeeper.node = 100;
  // Copies the list keeper, so it has to follow the lines that fill in the name and address.
  c.SubmitFrom = c.ListKeeper;
  db::set_text(c.mailpath, "MAIL\\");
  db::set_text(c.rcvdpath, "MAIL\\");
  db::set_text(c.secure, "SECURE\\");
  db::set_text(c.rulepath, "RULES\\");
  db::set_text(c.originline, "Somewhere quiet");
  db::set_text(c.ann_areatag, "ANNOUNCE");
  c.ruletype = 2;
  c.defbit = db::kDefActive;
  return c;
}

db::v3echo standard_echo(const char* tag) {
  db::v3echo e;
  e.version = db::kRecordVersion;
  db::set_text(e.areatag, tag);
  db::set_text(e.ShortDesc, std::string("All about ") + tag);
  db::set_text(e.Restr, "None");
  db::set_text(e.Mod[0].name, "Mo Derator");
  db::set_text(e.Mod[0].email, "mo@example.org");
  e.Mod[0].zone = 2;
  e.Mod[0].net = 250;
  e.Mod[0].node = 7;
  db::set_text(e.group, "FUN");
  db::set_text(e.RuleFile, std::string(tag) + ".RUL");
  db::set_text(e.OrigNetw, "FidoNet");
  db::set_text(e.distribution, "Zone 2");
  db::set_text(e.Language, "English");
  db::set_text(e.LongDesc, "A long description\nover two lines.");
  e.creation = {1999, 1, 2};
  // Year, day, month: 20 December 2026, four days before the session's fixed clock.
  e.update = {2026, 20, 12};
  e.nodes = 12;
  e.traffic = 345;
  return e;
}

std::string standard_database() {
  db::v3echo beta = standard_echo("BETA");
  // The deleted record stands between two others, so a reader has to get past it to reach GAMMA.
  beta.ActiveStatus = db::kDeleted;
  beta.deletion = {2025, 5, 5};
  return db::encoded(standard_echo("ALPHA")) + db::encoded(beta) +
         db::encoded(standard_echo("GAMMA"));
}

// Only the presence of the variable counts; an empty value switches the display on too.
Session::Session() : show_runs_(std::getenv("BRINDLE_FUZZ_SHOW") != nullptr) {
  reset_state();
  p.console.out_is_terminal = false;
  p.console.in_is_terminal = false;
  p.clock.set(2026, 12, 24, 10, 0);
  // Follows the setting of the clock, so that the file system is given the new time.
  p.fs.clock_now = p.clock.time;
}

// A destructor's body runs before the members are destroyed, so p still exists while the state is
// reset.
Session::~Session() { reset_state(); }

void Session::add_standard_files() {
  p.fs.add_file(db::kConfigFile, db::encoded(standard_config()));
  p.fs.add_file("BRINDLE.DAT", standard_database());
  p.fs.make_directory("MAIL");
  p.fs.make_directory("SECURE");
  p.fs.make_directory("RULES");
  p.fs.add_file("RULES/ALPHA.RUL", "Be kind.\r\nStay on topic.\r\n");
  p.fs.add_file("RULES/GAMMA.RUL", "No rules at all.\r\n");
}

int Session::run(const std::vector<std::string>& words) {
  // Every run starts as a fresh process would; only the files carry over.
  reset_state();
  // The pointers lead into the strings of `words`, which must stay unchanged until the program
  // returns. HISTORY ALPHA gives an argument count of 3, with the program name.
  std::vector<const char*> argv{"brindle"};
  for (const auto& w : words) argv.push_back(w.c_str());
  int code = frame::brindle_main(static_cast<int>(argv.size()), argv.data());
  reset_state();
  if (show_runs_) {
    std::string line;
    for (const auto& w : words) line += " " + w;
    std::fprintf(stderr, "=== brindle%s: exit %d\n%s%s\n", line.c_str(), code,
                 p.console.output().c_str(), p.console.error_output().c_str());
  }
  // Has to be saved before clear_output() below empties the console.
  last_output_ = p.console.output();
  p.console.keys.clear();  // keys a run left unread are not the next run's
  p.console.clear_output();
  return code;
}

// The views need not end in a null character, which the argument list requires, so each word is
// first copied into a string.
int Session::run(std::initializer_list<std::string_view> words) {
  std::vector<std::string> v;
  for (auto w : words) v.emplace_back(w);
  return run(v);
}

}  // namespace fuzz
