// upgrade3 on version-2 files: the input is, in turn, the list keeper's
// configuration TALWORTH.CFG (whose database is converted after it), the
// group file, BRINDLE.CFG and an echo database, each converted in memory.
#include "fuzz/mem_files.h"
#include "fuzz/seeds.h"
#include "upgrade/upgrade3/upgrade3.h"

namespace {

v2::v2echo old_echo(const char* tag) {
  v2::v2echo e;
  e.version = v2::kVersion;
  db::set_text(e.areatag, tag);
  db::set_text(e.ShortDesc, "A version-2 echo");
  db::set_text(e.LongDesc, "Kept since the second version.");
  db::set_text(e.Mod[0].name, "mod@example.org");  // a name that is an e-mail address
  e.Mod[0].zone = 2;
  e.Mod[0].net = 250;
  db::set_text(e.RuleFile, "OLD.RUL");
  e.creation = {1997, 3, 4};
  return e;
}

void make_seeds(fuzz::SeedWriter& w) {
  v2::v2Config c;
  c.version = v2::kVersion;
  db::set_text(c.ListKeeper.name, "Keeper Two");
  c.ListKeeper.zone = 2;
  db::set_text(c.database, "ECHO.DAT");
  w.add("config", v2::encoded(c));
  v2::v2SavedConfig saved;
  saved.version = v2::kVersion;
  db::set_text(saved.database, "ECHO.DAT");
  w.add("saved-config", v2::encoded(saved));
  w.add("database", v2::encoded(old_echo("TWOONE")) + v2::encoded(old_echo("TWOTWO")));
  v2::v2group g;
  g.version = v2::kVersion;
  db::set_text(g.abbr, "FUN");
  db::set_text(g.network, "FidoNet");
  w.add("group", v2::encoded(g));
  w.add("head-only", v2::encoded(c).substr(0, v2::v2ConfigHead::kEncodedLength));
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::check_round_trip<v2::v2echo>(data, size);
  fuzz::check_round_trip<v2::v2group>(data, size);
  fuzz::check_round_trip<v2::v2Config>(data, size);
  fuzz::check_round_trip<v2::v2SavedConfig>(data, size);
  std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::run_upgrader_on(input, upgrade3::run);
  return 0;
}
