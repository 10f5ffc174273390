// What the fuzz targets share: a fresh program on the in-memory platform for
// every input and a small set of sound files for the program to start on (so
// an input reaches the reader it is meant for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"
#include "fuzz/seeds.h"
#include "platform/fake.h"

namespace fuzz {

// The bytes of an input as a string.
inline std::string bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The configuration the session starts with: the defaults, with a mail
// directory, a secure inbound, a rules directory, a log and ruletype 2 (rule
// texts pasted into the message), so that the commands reach every reader.
db::Config standard_config();

// A sound echo record with the tag and a rule file of the same name + ".RUL".
db::v3echo standard_echo(const char* tag);

// The database of the standard files: three records, ALPHA, BETA (deleted)
// and GAMMA.
std::string standard_database();

// One program run per input on fresh fakes: the state of a freshly started
// program, an empty in-memory file system, a console whose input has ended
// (every prompt gets the end of input, so nothing waits) and whose output is
// not a terminal, and a clock that stands still at 2026-12-24 10:00.
// The destructor closes every file the state holds before the fakes go.
// With BRINDLE_FUZZ_SHOW set in the environment every run's command, exit
// code and console output go to the error stream (to see what an input does:
// "BRINDLE_FUZZ_SHOW=1 build-fuzz/fuzz/fuzz_history crash-...").
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Puts BRINDLE.CFG, BRINDLE.DAT, the directories MAIL, SECURE, RULES and
  // the rule files ALPHA.RUL and GAMMA.RUL in place.
  void add_standard_files();
  void add_file(std::string_view path, std::string_view data) { p.fs.add_file(path, data); }

  // Runs the whole program with these command words (after the program
  // name), as from a shell; returns its exit code. The keys queued on the
  // console before the run are its keyboard; those it leaves are dropped.
  int run(std::initializer_list<std::string_view> words);
  int run(const std::vector<std::string>& words);
  // What the last run wrote to standard output.
  const std::string& last_output() const { return last_output_; }

  platform::FakePlatform p;

 private:
  bool show_runs_;
  std::string last_output_;
};

}  // namespace fuzz

