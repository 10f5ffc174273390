// Times a whole start-up (configuration, logs, opening and indexing the
// database) followed by one lookup by tag, "-f" of the last echo, on a
// database of 100,000 records, against a plain sequential read of the same
// file, and prints the ratio. Files live in the in-memory file system; the
// output goes to a console that only counts bytes.
#include <string>

#include "bench/bench_support.h"
#include "db/config.h"
#include "db/records.h"
#include "db/test_session.h"
#include "frame/app.h"
#include "platform/fake.h"

namespace {

constexpr int kRecords = 100000;

struct World {
  platform::FakePlatform fake;
  bench::NullConsole console;

  World() {
    platform::install(&fake.fs, &console, &fake.clock);
    std::string data;
    data.reserve(static_cast<size_t>(kRecords) * db::v3echo::kEncodedLength);
    for (int i = 0; i < kRecords; ++i) {
      db::v3echo e;
      e.version = 3;
      db::set_text(e.areatag, "BENCH.AREA." + std::to_string(i));
      db::set_text(e.ShortDesc, "A conference for measuring how fast start-up runs");
      data += db::encoded(e);
    }
    fake.fs.add_file("BRINDLE.DAT", data);
    fake.fs.add_file("BRINDLE.CFG", db::encoded(db::default_config()));
    fake.fs.make_directory("MAIL");
    fake.fs.make_directory("RULES");
  }
};

World& world() {
  static World w;
  return w;
}

void BM_SequentialRead(benchmark::State& state) {
  bench::sequential_read(state, world().fake.fs);
}

void BM_StartupAndFind(benchmark::State& state) {
  World& w = world();
  const char* argv[] = {"brindle", "-fBENCH.AREA.99999"};
  for (auto _ : state) {
    reset_state();
    w.fake.fs.files.erase(platform::FakeFileSystem::key("BRINDLE.LOG"));
    if (frame::brindle_main(session, 2, argv) != 0) state.SkipWithError("start-up failed");
    if (session.db.size() != kRecords) state.SkipWithError("index incomplete");
  }
}

BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupAndFind)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratios(argc, argv, {"BM_StartupAndFind"});
}
