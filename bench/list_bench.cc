// Times LIST SHORT and LIST LONG over a database of 100,000 records against
// a plain sequential read of the same file, and prints how many times longer
// each listing takes than the read. The database lives in the in-memory file
// system; the listing goes to a console whose standard output only counts
// bytes, so what is timed is the listing itself.
#include <string>

#include "bench/bench_support.h"
#include "db/records.h"
#include "db/test_session.h"
#include "listing/list.h"
#include "platform/fake.h"

namespace {

constexpr int kRecords = 100000;

struct World {
  platform::FakePlatform fake;
  bench::NullConsole console;

  World() {
    platform::install(&fake.fs, &console, &fake.clock);
    reset_state();
    std::string data;
    data.reserve(static_cast<size_t>(kRecords) * db::v3echo::kEncodedLength);
    for (int i = 0; i < kRecords; ++i) {
      db::v3echo e;
      e.version = 3;
      db::set_text(e.areatag, "BENCH.AREA." + std::to_string(i));
      db::set_text(e.ShortDesc, "A conference for measuring how fast the listing runs");
      db::set_text(e.LongDesc,
                   "Discussion of everything that concerns the moderators of echomail "
                   "conferences: rules, moderation practice, the keeping of the list, "
                   "netiquette, and the tools of the trade. New moderators are welcome "
                   "to ask; the old hands answer patiently and at length.");
      db::set_text(e.group, "BENCH");
      db::set_text(e.Mod[0].name, "First Moderator");
      e.Mod[0].zone = 2;
      e.Mod[0].net = 250;
      e.Mod[0].node = static_cast<uint16_t>(i);
      db::set_text(e.Mod[0].email, "first@example.org");
      db::set_text(e.Mod[1].name, "Second Moderator");
      e.update = {2026, 1, 1};
      e.ActiveStatus = static_cast<int8_t>(i % 10 == 0 ? db::kDeleted : db::kActive);
      data += db::encoded(e);
    }
    fake.fs.add_file("BRINDLE.DAT", data);
    session.db.open("BRINDLE.DAT", false);
  }
  ~World() { session.db.close(); }
};

World& world() {
  static World w;
  return w;
}

void BM_SequentialRead(benchmark::State& state) {
  bench::sequential_read(state, world().fake.fs);
}

void BM_ListShort(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    w.console.out_.bytes = 0;
    if (listing::list_short(session) != 0) state.SkipWithError("list_short failed");
  }
  state.counters["bytes"] = static_cast<double>(w.console.out_.bytes);
}

void BM_ListLong(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    w.console.out_.bytes = 0;
    if (listing::list_long(session) != 0) state.SkipWithError("list_long failed");
  }
  state.counters["bytes"] = static_cast<double>(w.console.out_.bytes);
}

BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLong)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratios(argc, argv, {"BM_ListShort", "BM_ListLong"});
}
