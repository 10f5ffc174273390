// upgrade2 on version-1 files: the input is, in turn, the list keeper's
// configuration TALWORTH.CFG (whose database is converted after it), the
// group file, BRINDLE.CFG and an echo database, each converted in memory.
#include "fuzz/mem_files.h"
#include "fuzz/seeds.h"
#include "upgrade/upgrade2/upgrade2.h"

namespace {

v1::echo old_echo(const char* tag) {
  v1::echo e;
  db::set_text(e.areatag, tag);
  db::set_text(e.ShortDesc, "An old echo");
  db::set_text(e.LongDesc, "Kept since the first version.");
  db::set_text(e.Mod, "Old Moderator");
  e.ModAddr.zone = 2;
  e.ModAddr.net = 250;
  e.ModAddr.node = 9;
  db::set_text(e.ModAddr.domain, "fidonet");
  db::set_text(e.RuleFile, "OLD.RUL");
  e.creation = {1995, 3, 4};
  return e;
}

void make_seeds(fuzz::SeedWriter& w) {
  v1::Config c;
  c.version = 1;
  db::set_text(c.ListKeeper, "Old Keeper");
  c.KeeperAddr.zone = 2;
  c.KeeperAddr.net = 250;
  db::set_text(c.database, "ECHO.DAT");
  w.add("config", v1::encoded(c));
  w.add("database", v1::encoded(old_echo("OLDONE")) + v1::encoded(old_echo("OLDTWO")));
  v1::group g;
  db::set_text(g.abbr, "FUN");
  db::set_text(g.network, "FidoNet");
  g.zone = 2;
  w.add("group", v1::encoded(g));
  w.add("short", v1::encoded(old_echo("CUT")).substr(0, 700));
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::check_round_trip<v1::echo>(data, size);
  fuzz::check_round_trip<v1::group>(data, size);
  fuzz::check_round_trip<v1::Config>(data, size);
  std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::run_upgrader_on(input, upgrade2::run);
  return 0;
}
