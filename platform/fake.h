// In-memory doubles of the platform layer for tests: a file system that keeps
// its files in a map (and can be told to fail writes), a console fed from a
// key script that records everything written, and a clock that stands still
// until a test moves it.
#pragma once

#include <deque>
#include <map>
#include <set>

#include "platform/platform.h"

namespace platform {

class FakeFileSystem : public FileSystem {
 public:
  // Contents of the files, keyed by normalised path (upper case, "/").
  struct Node {
    std::string name;  // as created
    std::string data;
    std::time_t mtime = 0;
  };

  std::unique_ptr<File> open(std::string_view path, std::string_view mode) override;
  bool exists(std::string_view path) override;
  bool is_directory(std::string_view path) override;
  bool make_directory(std::string_view path) override;
  bool remove(std::string_view path) override;
  bool rename(std::string_view from, std::string_view to) override;
  std::vector<DirEntry> find(std::string_view pattern) override;
  bool set_file_time(std::string_view path, std::time_t when) override;
  std::optional<DirEntry> stat(std::string_view path) override;
  std::string absolute_path(std::string_view path) override;
  FileKind kind(std::string_view path) override;
  std::unique_ptr<File> create_new(std::string_view path) override;
  bool link(std::string_view from, std::string_view to) override;
  bool replace(std::string_view from, std::string_view to) override;
  bool sync_directory(std::string_view path) override;
  std::string last_error() override { return last_error_; }

  // Test helpers.
  void add_file(std::string_view path, std::string_view data);
  // The contents of a file, or nullopt when there is none.
  std::optional<std::string> contents(std::string_view path) const;
  // After this many more bytes are written (over all files), every further
  // write writes nothing, as on a full disk (cutting a file back frees its
  // bytes again). -1 turns the limit off.
  void fail_writes_after(int64_t bytes) { write_budget_ = bytes; }
  // Makes open() fail for this path, and a rename or replace onto it; new
  // files under the names made from it ("<path>.TMP") are refused too.
  void deny_open(std::string_view path);
  // The key used for a path: upper case, "/" separators, no "./".
  static std::string key(std::string_view path);

  std::map<std::string, Node> files;
  std::set<std::string> dirs;  // keys of directories; "" is the root
  std::time_t clock_now = 0;   // stamped on written files
  int64_t write_budget_ = -1;
  // Names that are symbolic links (to the given text) or special files (a
  // fifo, a device): they are no regular files and cannot be opened here.
  std::map<std::string, std::string> links;
  std::set<std::string> specials;
  int syncs = 0;       // files synced
  int dir_syncs = 0;   // directories synced
  std::string last_error_ = "failed";

 private:
  std::set<std::string> denied_;
};

class FakeConsole : public Console {
 public:
  FakeConsole();
  int read_key() override;
  bool key_waiting() override;
  void flush_input() override;
  bool keyboard_is_terminal() override { return in_is_terminal; }
  File& out() override { return *out_; }
  File& err() override { return *err_; }
  void direct_write(std::string_view text) override;
  void set_console_colors(int foreground, int background) override;
  void clear_console() override;
  int cursor_row() override { return row; }
  int screen_rows() override { return full_screen ? 25 : rows; }
  bool terminal_size(int& r, int& c) override {
    r = rows;
    c = columns;
    return out_is_terminal;
  }
  void begin_full_screen() override {
    full_screen = true;
    ++full_screen_entries;
  }
  void end_full_screen() override { full_screen = false; }
  bool at_line_start() override;
  bool poll_interrupt() override { return ++interrupt_polls == interrupt_at_poll; }

  // Queues keys; extended keys are written as 0 followed by the scan code.
  void type(std::string_view keys);
  void type_key(int code) { keys.push_back(code); }
  void type_extended(int scan) {
    keys.push_back(0);
    keys.push_back(scan);
  }
  // What was written to standard output, the error stream and directly.
  std::string output() const;
  std::string error_output() const;
  void clear_output();

  std::deque<int> keys;
  // flush_input() drops queued keys only when this is set (a real flush
  // discards type-ahead; scripted tests usually want to keep it).
  bool flush_discards = false;
  std::string direct;  // everything written with direct_write
  int foreground = 7, background = 0;
  int row = 1, rows = 25, columns = 80;
  // Full-screen work: whether it runs and how often it was begun.
  bool full_screen = false;
  int full_screen_entries = 0;
  // Ctrl-C during long work: the poll_interrupt() call of this number
  // (counted from 1) answers true; 0 never.
  int interrupt_at_poll = 0, interrupt_polls = 0;
  int flush_count = 0, clear_count = 0;
  bool out_is_terminal = true;
  // What keyboard_is_terminal() answers: false plays input from a pipe.
  bool in_is_terminal = true;

 private:
  std::unique_ptr<File> out_, err_;
};

class FakeClock : public Clock {
 public:
  std::time_t now() override { return time; }
  std::tm local_time(std::time_t t) override;
  std::tm utc_time(std::time_t t) override;
  long ticks_since_start() override { return ticks; }
  void sleep_seconds(int seconds) override;

  // Sets the local time (the fake has no time zone: local and UTC are equal
  // unless utc_offset is set, in seconds east of UTC).
  void set(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
  std::time_t time = 946'724'340;  // 2000-01-01 10:59:00 UTC
  long utc_offset = 0;
  long ticks = 0;
  int slept = 0;
};

// Installs a fresh set of fakes for the lifetime of the object.
struct FakePlatform {
  FakePlatform();
  ~FakePlatform();
  FakeFileSystem fs;
  FakeConsole console;
  FakeClock clock;
};

}  // namespace platform
