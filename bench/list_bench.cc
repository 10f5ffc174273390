// Times LIST SHORT and LIST LONG over a database of 100,000 records against
// a plain sequential read of the same file, and prints how many times longer
// each listing takes than the read. The database lives in the in-memory file
// system; the listing goes to a console whose standard output only counts
// bytes, so what is timed is the listing itself.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "db/records.h"
#include "db/state.h"
#include "listing/list.h"
#include "platform/fake.h"

namespace {

constexpr int kRecords = 100000;

// Standard output that keeps nothing but the byte count.
class CountingFile : public platform::File {
 public:
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void*, size_t n) override {
    bytes += n;
    return n;
  }
  bool seek(int64_t, platform::Whence) override { return false; }
  int64_t tell() override { return -1; }
  int64_t length() override { return -1; }
  bool flush() override { return true; }
  bool truncate(int64_t) override { return false; }
  uint64_t bytes = 0;
};

// A console without keys whose output is counted.
class NullConsole : public platform::Console {
 public:
  int read_key() override { return platform::kEndOfInput; }
  bool key_waiting() override { return false; }
  void flush_input() override {}
  platform::File& out() override { return out_; }
  platform::File& err() override { return err_; }
  void direct_write(std::string_view) override {}
  void set_console_colors(int, int) override {}
  void clear_console() override {}
  int cursor_row() override { return 1; }
  int screen_rows() override { return 25; }
  CountingFile out_, err_;
};

struct World {
  platform::FakePlatform fake;
  NullConsole console;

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
    g.db_file = platform::fs().open("BRINDLE.DAT", "r+b");
  }
  ~World() { g.db_file.reset(); }
};

World& world() {
  static World w;
  return w;
}

void BM_SequentialRead(benchmark::State& state) {
  World& w = world();
  std::vector<char> buf(32 * db::v3echo::kEncodedLength);
  for (auto _ : state) {
    auto f = w.fake.fs.open("BRINDLE.DAT", "rb");
    size_t total = 0;
    for (size_t n; (n = f->read(buf.data(), buf.size())) > 0;) total += n;
    benchmark::DoNotOptimize(total);
  }
}

void BM_ListShort(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    w.console.out_.bytes = 0;
    if (listing::list_short() != 0) state.SkipWithError("list_short failed");
  }
  state.counters["bytes"] = static_cast<double>(w.console.out_.bytes);
}

void BM_ListLong(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    w.console.out_.bytes = 0;
    if (listing::list_long() != 0) state.SkipWithError("list_long failed");
  }
  state.counters["bytes"] = static_cast<double>(w.console.out_.bytes);
}

BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLong)->Unit(benchmark::kMillisecond);

// Shows the usual table and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto read = reporter.times.find("BM_SequentialRead");
  if (read != reporter.times.end() && read->second > 0) {
    for (const char* name : {"BM_ListShort", "BM_ListLong"}) {
      auto it = reporter.times.find(name);
      if (it != reporter.times.end())
        std::printf("%s / BM_SequentialRead: %.1f\n", name, it->second / read->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
