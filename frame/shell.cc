// The command shell and the batch runner (see shell.h).
#include "frame/shell.h"

#include <strings.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "base/result.h"
#include "frame/app.h"
#include "platform/platform.h"

namespace frame {

namespace {

using platform::out;

// How many batch files are running, one inside the other.
int batch_depth = 0;

bool is_exit(std::string_view word) {
  return word.size() == 4 && strncasecmp(word.data(), "EXIT", 4) == 0;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Reads a typed line, echoed as it is typed, up to Enter. `ended` is set when
// the input has ended (the line then holds what was typed before).
std::string read_command_line(bool& ended) {
  auto& con = platform::console();
  std::string line;
  ended = false;
  for (;;) {
    int k = con.read_key();
    if (k == platform::kEndOfInput) {
      ended = true;
      break;
    }
    if (k == 13) break;
    if (k == platform::kCtrlC) {  // ends the shell, and with it the program
      platform::note_interrupt();
      ended = true;
      line.clear();
      break;
    }
    if (k == 0) {
      if (con.read_key() == platform::kEndOfInput) {
        ended = true;
        break;
      }
      continue;  // extended keys type nothing
    }
    if (k == 8) {
      if (!line.empty()) {
        line.pop_back();
        out().put_control("\b \b");
      }
      continue;
    }
    if (k < 0x20 || k == 0x7F) continue;  // control keys type nothing
    if (line.size() < kCommandLineMax) {
      line.push_back(static_cast<char>(k));
      out().put_char(static_cast<char>(k));
    }
  }
  out().put("\n");
  return line;
}

// Reads the next line of a batch file without its line end, at most
// kCommandLineMax characters of it: the tail of an over-long line is dropped
// rather than run as a command of its own. False at the end of the file.
bool read_batch_line(platform::File& file, std::string& line) {
  line.clear();
  std::string piece;
  bool got = false;
  while (file.get_line(piece, 512)) {
    got = true;
    bool end = !piece.empty() && piece.back() == '\n';
    if (end) piece.pop_back();
    if (line.size() < kCommandLineMax) line += piece.substr(0, kCommandLineMax - line.size());
    if (end) break;
  }
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return got;
}

void clear_line_slots(db::Session& s) {
  for (int i = 1; i <= kLineWords; ++i) s.set_arg(i, "");
}

}  // namespace

int split_into_arguments(db::Session& s, std::string_view line) {
  std::vector<std::string_view> words = words_of(line);
  int n = static_cast<int>(std::min<size_t>(words.size(), kLineWords));
  for (int i = 1; i <= kLineWords; ++i)
    s.set_arg(i, i <= n ? words[static_cast<size_t>(i - 1)] : "");
  s.arg_count = n + 1;
  return n;
}

int command_shell(db::Session& s) {
  clear_line_slots(s);
  base::log_message("Starting Talworth Operating System");
  out().put("\nStarting Talworth Operating System");
  for (;;) {
    out().put("\n\nTalworth OS: ");
    bool ended = false;
    std::string line = read_command_line(ended);
    // The end of input ends the shell; a line typed before it still runs.
    if (ended && words_of(line).empty()) break;
    split_into_arguments(s, line);
    bool last = is_exit(s.arg(1));
    if (int r = run_command(s); base::ends_run(r)) return r;
    if (last || ended || platform::interrupted()) break;
  }
  base::log_message("Exiting Talworth Operating System");
  out().put("\nExiting Talworth Operating System");
  return 0;
}

int run_batch(db::Session& s) {
  std::string name(s.arg(2));
  if (name.empty()) return 1;
  clear_line_slots(s);
  base::log_message("Running Talworth batch file %s...", name.c_str());
  platform::print(out(), "\nRunning Talworth batch file %s...", name.c_str());
  // A batch file that runs itself would never end.
  if (batch_depth >= kBatchDepthMax) {
    base::log_message("Batch files nested too deeply: %s not run", name.c_str());
    platform::print(out(), "\nBatch files nested too deeply: %s not run", name.c_str());
    return 1;
  }
  auto file = platform::fs().open(name, "rt");
  if (!file) {
    // Nothing would run: the user is told why.
    base::log_message("Error encountered while opening %s", name.c_str());
    platform::print(out(), "\nError encountered while opening %s", name.c_str());
    return 1;
  }
  struct Depth {
    Depth() { ++batch_depth; }
    ~Depth() { --batch_depth; }
  } depth;
  out().put("\n");
  std::string line;
  while (read_batch_line(*file, line)) {
    int n = split_into_arguments(s, line);
    if (n == 0) continue;  // blank lines are skipped
    for (int i = 1; i <= n; ++i) platform::print(out(), "%s ", std::string(s.arg(i)).c_str());
    out().put("\n");
    bool last = is_exit(s.arg(1));
    if (int r = run_command(s); base::ends_run(r)) return r;
    if (last || platform::interrupted()) break;
  }
  return 0;
}

}  // namespace frame
