// Console prompts shared by every command (see prompts.h).
#include "ui/prompts.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/log.h"
#include "base/result.h"
#include "platform/platform.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace ui {

namespace {

constexpr const char* kTimeoutText = "Timeout... No keyboard activity for interactive option.";
constexpr const char* kNoAnswerText = "End of input... No answer for interactive option.";

// Whole minutes of running time, counted in clock ticks of 1/18.2 second.
long running_minutes() {
  return static_cast<long>(platform::clock().ticks_since_start() / 18.2 / 60.0);
}

// Tells the user and the log why the program stops: the result that ends
// the run with 9. The error stream gets the text as it stands, without a
// line end of its own.
int stop_unattended(const char* text) {
  platform::console().err().put(text);
  base::log_message("%s", text);
  return base::end_run(base::kExitNoAnswer);
}

// Ctrl-C at a question: the command is given up where it stands, between
// two steps of its work, and the program ends.
int stop_interrupted() {
  platform::note_interrupt();
  return base::end_run(base::kExitInterrupted);
}

}  // namespace

int ask(const char* prompt, const char* keys) {
  auto& con = platform::console();
  // What was logged reaches the disk before the program waits for a person.
  if (int r = base::flush_logs(); base::ends_run(r)) return r;
  platform::print(platform::out(), "%s ", prompt);
  for (;;) {
    con.flush_input();
    int k = con.read_key();
    // A question nobody can answer any more must not hang the program (nor
    // be taken as a yes): the run ends as an unattended run does.
    if (k == platform::kEndOfInput) return stop_unattended(kNoAnswerText);
    if (k == platform::kCtrlC) return stop_interrupted();
    if (k == 0) {
      // An extended key is never an answer; its scan code follows.
      if (con.read_key() == platform::kEndOfInput) return stop_unattended(kNoAnswerText);
      continue;
    }
    if (k == 27 || k == '|') continue;
    int up = std::toupper(static_cast<unsigned char>(k));
    int pos = 0;
    for (int i = 0; keys[i] != '\0'; ++i)
      if (static_cast<unsigned char>(keys[i]) == up) pos = i + 1;  // a later one counts
    if (pos == 0) continue;
    platform::out().put_char(up == 13 ? ' ' : static_cast<char>(up));
    return pos;
  }
}

int wait_key_timeout() {
  // The menu passes here before every choice: what the last one logged
  // reaches the disk before the program waits for the next.
  if (int r = base::flush_logs(); base::ends_run(r)) return r;
  if (ui::screen_state.keyboard_seen) return 1;
  auto& con = platform::console();
  platform::out().put("\n - any key - ");
  for (;;) {
    if (con.key_waiting()) {
      int k = con.read_key();
      // Input that has ended will never bring a key: the same as nobody at
      // the keyboard, without waiting five minutes for it.
      if (k == platform::kEndOfInput) break;
      if (k == platform::kCtrlC) return stop_interrupted();
      if (k == 0) con.read_key();  // an extended key is one key: take its scan code too
      con.flush_input();
      ui::screen_state.keyboard_seen = true;
      return 0;
    }
    if (running_minutes() >= 5) break;
    // Sleep until a key comes, or look at the clock again a second later;
    // the wait costs no processor time.
    con.wait_for_key(1000);
  }
  return stop_unattended(kTimeoutText);
}

int wait_key() {
  auto& con = platform::console();
  if (int r = base::flush_logs(); base::ends_run(r)) return r;
  int k = con.read_key();
  if (k == 0) con.read_key();  // the scan code of an extended key
  return k;
}

int check_directory(char* path, size_t size) {
  if (size == 0 || path[0] == '\0') return 0;
  size_t len = strnlen(path, size - 1);
  path[len] = '\0';
  while (len > 0 && path[len - 1] == '\\') path[--len] = '\0';
  if (len == 0) return 0;
  if (!platform::fs().exists(path)) {
    ui::move_cursor(23, 1);
    ui::clear_to_eol();
    platform::print(platform::out(), "Directory %s not found. ", path);
    int answer = ask("Create (Y/n)? ", "YN\r");
    if (base::ends_run(answer)) return answer;
    if (answer != 2) {
      platform::fs().make_directory(path);
      base::log_message("Making directory %s", path);
      platform::print(platform::out(), "Making directory %s", path);
    }
  }
  // The closing backslash only when the buffer has room for it: a full
  // buffer keeps its path rather than running past its end.
  if (len + 1 < size) {
    path[len] = '\\';
    path[len + 1] = '\0';
  }
  return 0;
}

int fatal_error(const char* module, const char* text, int code) {
  int saved = errno;
  auto& err = platform::console().err();
  platform::print(err, "\r\nSystem : %s\n", std::strerror(saved));
  platform::print(err, "%s: %s %d", module, text, code);
  base::log_error("%s: %s %d", module, text, code);
  platform::print(err, "\r\nExiting with errorlevel %d\r\n", code);
  return base::end_run(code);
}

int char_position(char c, const char* text) {
  for (int i = 0;; ++i) {
    if (text[i] == c) return i;
    if (text[i] == '\0') return -1;
  }
}

}  // namespace ui
