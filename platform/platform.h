// The one seam between Brindle and the operating system: the text console,
// the file system and the clock. Everything else in the program reaches the
// machine only through these interfaces, so tests can swap in the fakes of
// platform/fake.h. main() installs the real implementations.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Whence { kSet, kCur, kEnd };

// An open file (or the standard output / error streams). Reading and writing
// are byte exact in binary mode. Text mode is provided by the TextFile wrapper
// in file.cc: writing turns "\n" into "\r\n", reading turns "\r\n" into "\n"
// and stops at Ctrl-Z (26). Positions are always raw byte offsets, so a
// position taken with tell() can be given back to seek() in either mode.
class File {
 public:
  virtual ~File() = default;
  // Reads at most n bytes; returns how many were read (0 at end or error).
  virtual size_t read(void* buf, size_t n) = 0;
  // Writes n bytes; returns how many were written.
  virtual size_t write(const void* buf, size_t n) = 0;
  virtual bool seek(int64_t offset, Whence whence) = 0;
  virtual int64_t tell() = 0;
  // Current length of the file in bytes (-1 when it has none, as a terminal).
  virtual int64_t length() = 0;
  virtual bool flush() = 0;
  // Cuts the file to len bytes (used to roll back a half-written append).
  virtual bool truncate(int64_t len) = 0;
  // Flushes what was written and waits until the disk holds it (fsync).
  // The points where a file is committed call this; nothing else waits.
  virtual bool sync() { return flush(); }
  // True when the stream is a terminal (only the console streams can be).
  virtual bool is_terminal() const { return false; }
  // Writes the program's own control bytes and screen sequences. The console
  // streams show the control characters of ordinary text (records, outside
  // files) as visible stand-ins such as "^[", so that such text cannot steer
  // the terminal; what goes through here reaches it as it is. Other files
  // write both alike.
  virtual bool put_control(std::string_view s) { return put(s); }

  // Conveniences built on read/write.
  bool put(std::string_view s) { return write(s.data(), s.size()) == s.size(); }
  bool put_char(char c) { return write(&c, 1) == 1; }
  // Reads one byte; -1 at end of file.
  int get_char();
  // fgets-like: reads up to max-1 bytes or through the next "\n"; false at end.
  bool get_line(std::string& line, size_t max);
};

// A file read and written at known offsets, with no stream position and no
// buffer of its own: what is written goes to the file in one call, and
// nothing is read back for a write. The length is kept as the file grows,
// not asked of the system. The database works on one of these.
class RandomFile {
 public:
  virtual ~RandomFile() = default;
  // Reads up to n bytes at `offset`; returns how many were read (fewer only
  // at the end of the file or on an error).
  virtual size_t read_at(int64_t offset, void* buf, size_t n) = 0;
  // Writes n bytes at `offset`; returns how many were written.
  virtual size_t write_at(int64_t offset, const void* buf, size_t n) = 0;
  // The length of the file in bytes.
  virtual int64_t size() = 0;
  virtual bool truncate(int64_t len) = 0;
  // Waits until the disk holds what was written (fsync).
  virtual bool sync() = 0;
};

// Offsets over a stream: for the fakes, and for the fault-injecting files
// of tests.
std::unique_ptr<RandomFile> random_access(std::unique_ptr<File> stream);

// printf-style output to a file. The format must be a literal of the program:
// user text is always passed as an argument, never as the format.
__attribute__((format(printf, 2, 3))) bool print(File& f, const char* fmt, ...);
__attribute__((format(printf, 2, 0))) bool vprint(File& f, const char* fmt, va_list ap);
// printf-style formatting into a string.
__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...);
__attribute__((format(printf, 1, 0))) std::string vformat(const char* fmt, va_list ap);

// Wraps a binary file in DOS text mode (see File).
std::unique_ptr<File> make_text_file(std::unique_ptr<File> binary);

// What a name in the file system is, without following a symbolic link.
enum class FileKind { kMissing, kRegular, kDirectory, kLink, kOther };

struct DirEntry {
  std::string name;  // the name as it is on disk, without directory
  bool is_directory = false;
  int64_t size = 0;
  std::time_t mtime = 0;
};

// The file system, seen with DOS eyes: paths may use "\" or "/", and an
// existing file or directory is found whatever the letter case of the name.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens like fopen with the DOS modes the program uses: "rb", "r+b", "wb",
  // "w+b", "ab", "a+b", and the same without "b" (or with "t") for text mode.
  // Returns null on failure.
  virtual std::unique_ptr<File> open(std::string_view path, std::string_view mode) = 0;
  virtual bool exists(std::string_view path) = 0;
  virtual bool is_directory(std::string_view path) = 0;
  virtual bool make_directory(std::string_view path) = 0;
  virtual bool remove(std::string_view path) = 0;
  // Renames; never replaces an existing target (fails instead).
  virtual bool rename(std::string_view from, std::string_view to) = 0;
  // Lists the entries of a directory matching a DOS wildcard ("*.MSG",
  // "MAIL\\*.*", "?"), letter case ignored. Sorted by name.
  virtual std::vector<DirEntry> find(std::string_view pattern) = 0;
  // Sets a file's modification date.
  virtual bool set_file_time(std::string_view path, std::time_t when) = 0;
  virtual std::optional<DirEntry> stat(std::string_view path) = 0;
  // The absolute form of a path, with "/" separators, as another program on
  // this machine would need to open it.
  virtual std::string absolute_path(std::string_view path) = 0;

  // The pieces of a durable replace (platform/durable.h).
  // What the name is, not following a link (a fifo or device is kOther).
  virtual FileKind kind(std::string_view path) = 0;
  // Creates a new, empty file for reading and writing in binary mode; fails
  // when the name exists in any form (also as a link), so a planted link is
  // never followed.
  virtual std::unique_ptr<File> create_new(std::string_view path) = 0;
  // Gives an existing file a second name (a hard link); never replaces.
  virtual bool link(std::string_view from, std::string_view to) = 0;
  // Renames over an existing target in one step (the target's name holds
  // the old file or the new one at every instant).
  virtual bool replace(std::string_view from, std::string_view to) = 0;
  // Waits until the directory that holds `path` has its entries on disk.
  virtual bool sync_directory(std::string_view path) = 0;
  // Opens an existing regular file at known offsets, for reading and
  // writing or for reading only. Null when there is none, or when the name
  // is no regular file (a fifo, a device, a directory), which is never
  // opened. The plain form goes through open().
  virtual std::unique_ptr<RandomFile> open_random(std::string_view path, bool writable) {
    return random_access(open(path, writable ? "r+b" : "rb"));
  }
  // The system's reason for the last call that failed ("No space left on
  // device"), for messages that name it.
  virtual std::string last_error() { return "failed"; }
};

// DOS key codes: a character code, or 0 followed by a scan code.
constexpr int kEndOfInput = -1;

// The text console: standard output, the error stream and the keyboard.
class Console {
 public:
  virtual ~Console() = default;
  // Waits for one key and returns its DOS code; an extended key gives 0 and
  // its scan code on the next call. kEndOfInput when input has ended.
  virtual int read_key() = 0;
  // True when a key is waiting (or input has ended, so a read won't block).
  virtual bool key_waiting() = 0;
  // Waits up to `milliseconds` for a key (without reading it); true when one
  // is waiting (or input has ended). The plain form sleeps on the clock.
  virtual bool wait_for_key(int milliseconds);
  // Discards pending keyboard input.
  virtual void flush_input() = 0;
  // True when the keys come from a person at a terminal, false when standard
  // input is a pipe or a file (whose bytes are lines and answers, not keys
  // pressed now).
  virtual bool keyboard_is_terminal() { return true; }
  // Standard output and the error stream.
  virtual File& out() = 0;
  virtual File& err() = 0;
  // Direct output at the cursor in the console's own colours.
  virtual void direct_write(std::string_view text) = 0;
  virtual void set_console_colors(int foreground, int background) = 0;
  // Clears the console in its current colours, cursor to row 1, column 1.
  virtual void clear_console() = 0;
  virtual int cursor_row() = 0;
  // The rows the program lays its screens out in: 25 during full-screen
  // work, else the rows of the terminal.
  virtual int screen_rows() = 0;
  // The size of the terminal that standard output is; false when it is none
  // or its size is unknown.
  virtual bool terminal_size(int& rows, int& columns) {
    rows = screen_rows();
    columns = 80;
    return true;
  }
  // Full-screen work runs on the terminal's alternate screen, in its top
  // 25 rows; leaving gives back the normal screen as it was, colours reset
  // and the cursor shown. Calls do not nest (the screen layer counts them).
  virtual void begin_full_screen() {}
  virtual void end_full_screen() {}
  // True when nothing has been written yet on the cursor's line of standard
  // output (the cursor is at its start).
  virtual bool at_line_start() { return true; }
  // Sends what is held back of standard output.
  virtual void flush_output() {}
  // True when Ctrl-C was pressed (or an interrupt signal came) since the
  // last look. Other keys typed meanwhile stay waiting.
  virtual bool poll_interrupt() { return false; }
};

// Ctrl-C. Line input, questions and the menu take the Ctrl-C key as
// note_interrupt(); long work calls check_interrupt() at each record
// boundary and stops when it answers true. Once noted, interrupted() stays
// true, and the program ends with "Interrupted" and exit code 130.
bool interrupted();
void note_interrupt();
void clear_interrupt();
// interrupted(), after noting a Ctrl-C that the console has seen.
bool check_interrupt();
// The Ctrl-C key code.
constexpr int kCtrlC = 3;

// The clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::time_t now() = 0;
  virtual std::tm local_time(std::time_t t) = 0;
  virtual std::tm utc_time(std::time_t t) = 0;
  // Running time since the program started, in ticks of 1/18.2 second.
  virtual long ticks_since_start() = 0;
  virtual void sleep_seconds(int seconds) = 0;
};

// The implementations in use. main() installs the real ones; tests install
// fakes. The pointers are not owned.
FileSystem& fs();
Console& console();
Clock& clock();
void install(FileSystem* fs, Console* console, Clock* clock);

// The real implementations (posix.cc). Installs them and puts the terminal in
// raw keyboard mode when standard input is one; the mode is restored at exit
// and on the terminating signals.
void install_real();
// The real file system alone (tests use it on a temporary directory).
FileSystem& real_file_system();
// Restores the terminal (also called from the exit and signal handlers).
void restore_terminal();

}  // namespace platform

namespace platform {
// Standard output of the installed console.
inline File& out() { return console().out(); }
// Writes a start-up notice (message counts, index space), text that begins
// with its line break as on the screen: to standard output on a terminal,
// else to the error stream, so that redirected output holds only the
// command's own text. There it stands on a line of its own, so that the
// next text, or the shell's prompt after the run, starts a new line.
inline void notice(std::string_view text) {
  File& o = console().out();
  if (o.is_terminal()) {
    o.put(text);
    return;
  }
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  File& e = console().err();
  e.put(text);
  e.put("\n");
}
}  // namespace platform
