// What the benchmarks share: a console without keys whose output only counts
// bytes, the plain sequential read every measurement is compared with, and a
// main() that prints each measurement as a multiple of that read.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "db/records.h"
#include "platform/fake.h"

namespace bench {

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

// The body of BM_SequentialRead: reads BRINDLE.DAT of `fs` from start to end
// in blocks of 32 records.
inline void sequential_read(benchmark::State& state, platform::FakeFileSystem& fs) {
  std::vector<char> buf(32 * db::v3echo::kEncodedLength);
  for (auto _ : state) {
    auto f = fs.open("BRINDLE.DAT", "rb");
    size_t total = 0;
    for (size_t n; (n = f->read(buf.data(), buf.size())) > 0;) total += n;
    benchmark::DoNotOptimize(total);
  }
}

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

// Runs the registered benchmarks, then prints the time of each of `names`
// that ran as a multiple of BM_SequentialRead's.
inline int run_with_ratios(int argc, char** argv, std::initializer_list<const char*> names) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto read = reporter.times.find("BM_SequentialRead");
  if (read != reporter.times.end() && read->second > 0) {
    for (const char* name : names) {
      auto it = reporter.times.find(name);
      if (it != reporter.times.end())
        std::printf("%s / BM_SequentialRead: %.1f\n", name, it->second / read->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
