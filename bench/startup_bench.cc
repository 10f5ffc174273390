// Times a whole start-up (configuration, logs, opening and indexing the
// database) followed by one lookup by tag, "-f" of the last echo, on a
// database of 100,000 records, against a plain sequential read of the same
// file, and prints the ratio. Files live in the in-memory file system; the
// output goes to a console that only counts bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "db/config.h"
#include "db/records.h"
#include "db/state.h"
#include "frame/app.h"
#include "platform/fake.h"

namespace {

constexpr int kRecords = 100000;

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
  World& w = world();
  std::vector<char> buf(32 * db::v3echo::kEncodedLength);
  for (auto _ : state) {
    auto f = w.fake.fs.open("BRINDLE.DAT", "rb");
    size_t total = 0;
    for (size_t n; (n = f->read(buf.data(), buf.size())) > 0;) total += n;
    benchmark::DoNotOptimize(total);
  }
}

void BM_StartupAndFind(benchmark::State& state) {
  World& w = world();
  const char* argv[] = {"brindle", "-fBENCH.AREA.99999"};
  for (auto _ : state) {
    reset_state();
    w.fake.fs.files.erase(platform::FakeFileSystem::key("BRINDLE.LOG"));
    if (frame::brindle_main(2, argv) != 0) state.SkipWithError("start-up failed");
    if (g.record_count != kRecords) state.SkipWithError("index incomplete");
  }
}

BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupAndFind)->Unit(benchmark::kMillisecond);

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
  auto run = reporter.times.find("BM_StartupAndFind");
  if (read != reporter.times.end() && run != reporter.times.end() && read->second > 0)
    std::printf("BM_StartupAndFind / BM_SequentialRead: %.1f\n", run->second / read->second);
  benchmark::Shutdown();
  return 0;
}
