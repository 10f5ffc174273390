// The real platform layer on Linux: POSIX files with DOS path handling, an
// ANSI terminal as the DOS console, and the system clock.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/console_text.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace platform {

namespace {

// ---------------------------------------------------------------- files

// The error of the last file-system call that failed, for last_error().
int g_last_errno = 0;

bool failed() {
  g_last_errno = errno;
  return false;
}

class PosixFile : public File {
 public:
  explicit PosixFile(FILE* f) : f_(f) {}
  ~PosixFile() override { std::fclose(f_); }
  size_t read(void* buf, size_t n) override { return std::fread(buf, 1, n, f_); }
  size_t write(const void* buf, size_t n) override {
    size_t done = std::fwrite(buf, 1, n, f_);
    if (done != n) failed();
    return done;
  }
  bool seek(int64_t offset, Whence whence) override {
    int w = whence == Whence::kSet ? SEEK_SET : whence == Whence::kCur ? SEEK_CUR : SEEK_END;
    return fseeko(f_, offset, w) == 0;
  }
  int64_t tell() override { return ftello(f_); }
  int64_t length() override {
    std::fflush(f_);
    struct stat st;
    if (fstat(fileno(f_), &st) != 0) return -1;
    return st.st_size;
  }
  bool flush() override { return std::fflush(f_) == 0 || failed(); }
  bool sync() override {
    if (std::fflush(f_) != 0) return failed();
    return fsync(fileno(f_)) == 0 || failed();
  }
  bool truncate(int64_t len) override {
    // After a failed write (a full disk) the stream may still hold bytes it
    // could not write; they are dropped, not written after the cut.
    std::fflush(f_);
    __fpurge(f_);
    std::clearerr(f_);
    if (ftruncate(fileno(f_), len) != 0) return false;
    return fseeko(f_, len, SEEK_SET) == 0;
  }

 private:
  FILE* f_;
};

// A regular file on a raw descriptor, read and written with pread and pwrite
// at known offsets. The length is taken once and kept as writes extend it.
class PosixRandomFile : public RandomFile {
 public:
  PosixRandomFile(int fd, int64_t size) : fd_(fd), size_(size) {}
  ~PosixRandomFile() override { ::close(fd_); }
  size_t read_at(int64_t offset, void* buf, size_t n) override {
    auto* p = static_cast<char*>(buf);
    size_t done = 0;
    while (done < n) {
      ssize_t k = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (k < 0 && errno == EINTR) continue;
      if (k < 0) failed();
      if (k <= 0) break;
      done += static_cast<size_t>(k);
    }
    return done;
  }
  size_t write_at(int64_t offset, const void* buf, size_t n) override {
    const auto* p = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < n) {
      ssize_t k = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        // A write that takes nothing is a full disk without saying so.
        if (k == 0) errno = ENOSPC;
        failed();
        break;
      }
      done += static_cast<size_t>(k);
    }
    size_ = std::max<int64_t>(size_, offset + static_cast<int64_t>(done));
    return done;
  }
  int64_t size() override { return size_; }
  bool truncate(int64_t len) override {
    if (::ftruncate(fd_, static_cast<off_t>(len)) != 0) return failed();
    size_ = len;
    return true;
  }
  bool sync() override { return ::fsync(fd_) == 0 || failed(); }

 private:
  int fd_;
  int64_t size_;
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Maps a DOS path to the Linux path of an existing file whatever the letter
// case of its parts; parts that do not exist are kept as given (a new file
// is created with the name as typed).
std::string resolve(std::string_view dos_path) {
  std::string p = to_forward_slashes(dos_path);
  if (p.empty()) return p;
  std::string out;
  size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  bool missing = false;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    std::string dir = out.empty() ? "." : out;
    std::string candidate = (out.empty() || out == "/") ? out + part : out + "/" + part;
    if (!missing && part != "." && part != ".." && access(candidate.c_str(), F_OK) != 0) {
      std::string found;
      if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
          if (equal_ignoring_case(e->d_name, part)) {
            found = e->d_name;
            break;
          }
        }
        closedir(d);
      }
      if (found.empty()) {
        missing = true;
      } else {
        candidate = (out.empty() || out == "/") ? out + found : out + "/" + found;
      }
    }
    out = candidate;
  }
  if (out.empty()) out = ".";
  return out;
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> open(std::string_view path, std::string_view mode) override {
    std::string real = resolve(path);
    struct stat st;
    if (::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    bool text = mode.find('b') == std::string_view::npos;
    std::string m;
    for (char c : mode)
      if (c != 'b' && c != 't') m.push_back(c);
    m.push_back('b');
    FILE* f = std::fopen(real.c_str(), m.c_str());
    if (!f) {
      failed();
      return nullptr;
    }
    std::unique_ptr<File> file = std::make_unique<PosixFile>(f);
    return text ? make_text_file(std::move(file)) : std::move(file);
  }
  std::unique_ptr<RandomFile> open_random(std::string_view path, bool writable) override {
    std::string real = resolve(path);
    // Not blocking: a fifo opened for reading would wait for a writer.
    int fd = ::open(real.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      failed();
      return nullptr;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
      errno = EINVAL;
      ok = false;
    }
    if (!ok) {
      failed();
      ::close(fd);
      return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<PosixRandomFile>(fd, static_cast<int64_t>(st.st_size));
  }
  bool exists(std::string_view path) override {
    return access(resolve(path).c_str(), F_OK) == 0;
  }
  bool is_directory(std::string_view path) override {
    struct stat st;
    return ::stat(resolve(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  bool make_directory(std::string_view path) override {
    return mkdir(resolve(path).c_str(), 0777) == 0;
  }
  bool remove(std::string_view path) override {
    return unlink(resolve(path).c_str()) == 0 || failed();
  }
  bool rename(std::string_view from, std::string_view to) override {
    std::string a = resolve(from), b = resolve(to);
    if (access(a.c_str(), F_OK) != 0) return failed();
    if (access(b.c_str(), F_OK) == 0) {
      errno = EEXIST;
      return failed();
    }
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return failed();
    // A file system without the no-replace rename: link() refuses an
    // existing target just as well.
    if (::link(a.c_str(), b.c_str()) != 0) return failed();
    if (unlink(a.c_str()) != 0) {
      failed();
      unlink(b.c_str());
      return false;
    }
    return true;
  }
  std::vector<DirEntry> find(std::string_view pattern) override {
    std::string p = to_forward_slashes(pattern);
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "." : resolve(p.substr(0, slash + 1));
    if (slash == 0) dir = "/";
    std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
    std::vector<DirEntry> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (!dos_name_match(mask, name)) continue;
      std::string full = dir + "/" + name;
      struct stat st;
      if (::stat(full.c_str(), &st) != 0) continue;
      out.push_back(DirEntry{name, S_ISDIR(st.st_mode), static_cast<int64_t>(st.st_size),
                             st.st_mtime});
    }
    closedir(d);
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
  }
  bool set_file_time(std::string_view path, std::time_t when) override {
    struct timeval tv[2] = {{when, 0}, {when, 0}};
    return utimes(resolve(path).c_str(), tv) == 0;
  }
  std::optional<DirEntry> stat(std::string_view path) override {
    std::string real = resolve(path);
    struct stat st;
    if (::stat(real.c_str(), &st) != 0) return std::nullopt;
    size_t slash = real.rfind('/');
    return DirEntry{slash == std::string::npos ? real : real.substr(slash + 1),
                    S_ISDIR(st.st_mode), static_cast<int64_t>(st.st_size), st.st_mtime};
  }
  std::string absolute_path(std::string_view path) override {
    std::string real = resolve(path);
    if (!real.empty() && real[0] == '/') return real;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return real;
    std::string base = cwd;
    while (real.rfind("./", 0) == 0) real.erase(0, 2);
    return base == "/" ? "/" + real : base + "/" + real;
  }

  FileKind kind(std::string_view path) override {
    struct stat st;
    if (::lstat(resolve(path).c_str(), &st) != 0) return FileKind::kMissing;
    if (S_ISREG(st.st_mode)) return FileKind::kRegular;
    if (S_ISDIR(st.st_mode)) return FileKind::kDirectory;
    if (S_ISLNK(st.st_mode)) return FileKind::kLink;
    return FileKind::kOther;
  }
  std::unique_ptr<File> create_new(std::string_view path) override {
    std::string real = resolve(path);
    int fd = ::open(real.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      failed();
      return nullptr;
    }
    FILE* f = fdopen(fd, "w+b");
    if (!f) {
      failed();
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixFile>(f);
  }
  bool link(std::string_view from, std::string_view to) override {
    return ::link(resolve(from).c_str(), resolve(to).c_str()) == 0 || failed();
  }
  bool replace(std::string_view from, std::string_view to) override {
    return ::rename(resolve(from).c_str(), resolve(to).c_str()) == 0 || failed();
  }
  bool sync_directory(std::string_view path) override {
    std::string real = resolve(path);
    size_t slash = real.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : real.substr(0, slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failed();
    bool ok = fsync(fd) == 0 || failed();
    ::close(fd);
    return ok;
  }
  std::string last_error() override { return std::strerror(g_last_errno); }
};

// ---------------------------------------------------------------- console

struct termios g_saved_termios;
struct termios g_raw_termios;
bool g_raw = false;
// Set by the signal handlers.
volatile sig_atomic_t g_sigint = 0;         // an interrupt signal not yet taken
volatile sig_atomic_t g_size_changed = 1;   // the terminal's size must be asked again
volatile sig_atomic_t g_full_screen = 0;    // the alternate screen is in use
volatile sig_atomic_t g_colours_reset = 0;  // the closing colour reset is written
bool g_stdout_tty = false;

// Leaves full-screen work: scrolling over the whole screen again, colours
// reset, the cursor shown, the normal screen back as it was.
constexpr char kEnterFullScreen[] = "\x1b[?1049h\x1b[1;25r";
constexpr char kLeaveFullScreen[] = "\x1b[r\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char kResetColours[] = "\x1b[0m";

// Async-signal-safe: only write().
void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
}

// Standard output waits here and goes out in large pieces: before every wait
// for a key, before direct output and anything on the error stream, when a
// piece is full, at exit and in the handlers of the terminating signals,
// which is why it is plain storage a signal handler can reach. The bytes are
// already converted for the terminal.
constexpr size_t kPendingSize = 1 << 16;
char g_pending[kPendingSize];
std::atomic<size_t> g_pending_end{0};

// Async-signal-safe.
void send_pending() {
  size_t n = g_pending_end.load();
  if (n == 0) return;
  write_all(1, g_pending, n);
  g_pending_end.store(0);
}

void hold_back(std::string_view bytes) {
  size_t end = g_pending_end.load();
  if (end + bytes.size() > kPendingSize) {
    send_pending();
    end = 0;
  }
  if (bytes.size() > kPendingSize) {
    write_all(1, bytes.data(), bytes.size());
    return;
  }
  std::memcpy(g_pending + end, bytes.data(), bytes.size());
  g_pending_end.store(end + bytes.size());
}

bool locale_is_utf8() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      std::string s = v;
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
    }
  }
  return false;
}

// The conversion for the character set of the user's locale. The program's
// own locale stays "C" (its letter case rules are those of code page 437);
// the user's is only asked for its character set.
ConsoleEncoder encoder_for_locale() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (!loc) return locale_is_utf8() ? ConsoleEncoder::utf8() : ConsoleEncoder::ascii();
  std::string codeset = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  if (codeset == "UTF-8") return ConsoleEncoder::utf8();
  if (codeset.empty() || codeset == "ANSI_X3.4-1968") return ConsoleEncoder::ascii();
  iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return ConsoleEncoder::ascii();
  std::array<std::string, 128> high;
  for (int i = 0; i < 128; ++i) {
    std::string u;
    append_utf8(u, cp437_to_unicode(static_cast<unsigned char>(0x80 + i)));
    char converted[16];
    char* in = u.data();
    size_t in_left = u.size();
    char* o = converted;
    size_t out_left = sizeof converted;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &in_left, &o, &out_left) != static_cast<size_t>(-1) && in_left == 0)
      high[i].assign(converted, static_cast<size_t>(o - converted));
  }
  iconv_close(cd);
  return ConsoleEncoder::with_table(high);
}

// Standard output (held back, see hold_back) or the error stream (written at
// once, after what standard output holds back, so the order on the screen
// stays as written).
class ConsoleStream : public File {
 public:
  ConsoleStream(int fd, const ConsoleEncoder& encoder)
      : fd_(fd), tty_(isatty(fd) == 1), encoder_(encoder) {}
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void* buf, size_t n) override {
    std::string_view text(static_cast<const char*>(buf), n);
    if (on_text) on_text(text);
    // One pass tells how much goes out as it is; only the rest is converted.
    const size_t plain = encoder_.text_passing(text);
    if (fd_ == 1 && plain == n) {
      hold_back(text);
      return n;
    }
    bytes_.assign(text.data(), plain);
    encoder_.text(text.substr(plain), bytes_);
    emit();
    return n;
  }
  bool put_control(std::string_view s) override {
    if (on_control) on_control(s);
    bytes_.assign(s);
    emit();
    return true;
  }
  bool seek(int64_t, Whence) override { return false; }
  int64_t tell() override { return -1; }
  int64_t length() override { return -1; }
  bool flush() override {
    send_pending();
    return true;
  }
  bool truncate(int64_t) override { return false; }
  bool is_terminal() const override { return tty_; }
  // Watchers of what is written (the cursor-row tracking).
  void (*on_text)(std::string_view) = nullptr;
  void (*on_control)(std::string_view) = nullptr;

 private:
  void emit() {
    if (fd_ == 1) {
      hold_back(bytes_);
    } else {
      send_pending();
      write_all(fd_, bytes_.data(), bytes_.size());
    }
  }
  int fd_;
  bool tty_;
  const ConsoleEncoder& encoder_;
  std::string bytes_;
};

class PosixConsole;
PosixConsole* g_console_instance = nullptr;

class PosixConsole : public Console {
 public:
  PosixConsole()
      : encoder_(encoder_for_locale()), out_(1, encoder_), err_(2, encoder_) {
    g_console_instance = this;
    stdin_tty_ = isatty(0) == 1;
    // Typed characters come in the locale's character set too, when it has
    // characters above 127; under plain ASCII whatever comes above 127 can
    // only be UTF-8.
    const auto& keys = encoder_.keyboard_map();
    if (std::any_of(keys.begin(), keys.end(), [](int16_t c) { return c >= 0; }))
      decoder_.set_single_byte_map(&keys);
    // Direct output goes to the screen even when standard output is
    // redirected, as on DOS; without a terminal it is dropped.
    if (isatty(1)) {
      screen_fd_ = 1;
      // The cursor row is followed only where there is a screen.
      out_.on_text = &PosixConsole::on_text;
      out_.on_control = &PosixConsole::on_control;
    } else {
      screen_fd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
  }

  int read_key() override {
    send_pending();
    int key;
    while (!decoder_.pop(key)) {
      if (ended_) return kEndOfInput;
      if (!fill(decoder_.pending() ? 40 : -1)) {
        if (!ended_) decoder_.timeout();
      }
    }
    return key;
  }

  bool key_waiting() override {
    send_pending();
    if (decoder_.ready() || ended_) return true;
    fill(0);
    if (decoder_.pending() && !decoder_.ready()) {
      if (!fill(40) && !ended_) decoder_.timeout();
    }
    return decoder_.ready() || ended_;
  }

  bool wait_for_key(int milliseconds) override {
    if (key_waiting()) return true;
    fill(milliseconds);
    return key_waiting();
  }

  void flush_input() override {
    send_pending();
    if (stdin_tty_) {
      tcflush(0, TCIFLUSH);
      decoder_.clear();
    }
    // Keys from a pipe or a script are type-ahead that must not be lost.
  }

  bool keyboard_is_terminal() override { return stdin_tty_; }

  File& out() override { return out_; }
  File& err() override { return err_; }

  void direct_write(std::string_view text) override {
    send_pending();
    if (screen_fd_ < 0) return;
    std::string s = sgr_for(fg_, bg_);
    encoder_.direct(text, s);
    s += stream_sgr_;  // give standard output its own colours back
    write_all(screen_fd_, s.data(), s.size());
    if (!text.empty()) line_start_ = false;
  }

  void set_console_colors(int foreground, int background) override {
    fg_ = foreground & 15;
    bg_ = background & 7;
  }

  void clear_console() override {
    send_pending();
    if (screen_fd_ >= 0) {
      std::string s = sgr_for(fg_, bg_) + "\x1b[2J\x1b[H" + stream_sgr_;
      write_all(screen_fd_, s.data(), s.size());
    }
    row_ = 1;
    line_start_ = true;
  }

  int cursor_row() override { return row_; }

  int screen_rows() override {
    if (g_full_screen) return 25;
    int rows, columns;
    return terminal_size(rows, columns) ? rows : 25;
  }

  bool terminal_size(int& rows, int& columns) override {
    if (screen_fd_ != 1) return false;
    if (g_size_changed) {
      g_size_changed = 0;
      struct winsize ws{};
      if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        columns_ = ws.ws_col;
      } else {
        rows_ = 25;
        columns_ = 80;
      }
    }
    rows = rows_;
    columns = columns_;
    return true;
  }

  void begin_full_screen() override {
    if (screen_fd_ != 1 || g_full_screen) return;
    send_pending();
    write_all(1, kEnterFullScreen, sizeof kEnterFullScreen - 1);
    saved_ = {row_, line_start_, stream_sgr_};
    g_full_screen = 1;
    row_ = 1;
    line_start_ = true;
  }

  void end_full_screen() override {
    if (!g_full_screen) return;
    send_pending();
    write_all(1, kLeaveFullScreen, sizeof kLeaveFullScreen - 1);
    g_full_screen = 0;
    row_ = saved_.row;
    line_start_ = saved_.line_start;
    stream_sgr_ = saved_.sgr;
  }

  bool at_line_start() override { return line_start_; }
  void flush_output() override { send_pending(); }

  bool poll_interrupt() override {
    if (g_sigint) {
      g_sigint = 0;
      return true;
    }
    if (!stdin_tty_ || ended_) return false;
    // Long work asks at every record: the terminal is looked at (a system
    // call) at most every few milliseconds, which a person's Ctrl-C never
    // notices. A signal is seen at once (above).
    const auto now = std::chrono::steady_clock::now();
    if (now - last_poll_ >= std::chrono::milliseconds(5)) {
      last_poll_ = now;
      while (fill(0)) {
      }
    }
    return decoder_.take_interrupt();
  }

 private:
  static void on_text(std::string_view text) { g_console_instance->track_text(text); }
  static void on_control(std::string_view seq) { g_console_instance->track_control(seq); }

  void next_row() {
    if (row_ < screen_rows()) ++row_;
    line_start_ = true;
  }

  // Follows the cursor through ordinary text, whose control characters other
  // than line ends are shown as visible characters.
  // Only the line ends move the row, and the last byte alone decides
  // whether the cursor is left at the start of a line.
  void track_text(std::string_view text) {
    if (text.empty()) return;
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (lines > 0) {
      const int rows = screen_rows();
      if (row_ < rows) row_ = static_cast<int>(std::min<size_t>(static_cast<size_t>(rows), static_cast<size_t>(row_) + lines));
    }
    line_start_ = text.back() == '\n' || text.back() == '\r';
  }

  // Follows the cursor row and the last colour sequence of the screen
  // layer's sequences, so cursor_row() answers without asking the terminal.
  void track_control(std::string_view seq) {
    for (char c : seq) {
      if (esc_state_ == 0) {
        if (c == '\x1b') {
          esc_state_ = 1;
          esc_.clear();
        } else if (c == '\n') {
          next_row();
        } else if (c == '\r') {
          line_start_ = true;
        } else if (c != '\a' && c != '\b') {
          line_start_ = false;
        }
      } else if (esc_state_ == 1) {
        esc_state_ = c == '[' ? 2 : 0;
      } else {
        if ((c >= '0' && c <= '9') || c == ';') {
          esc_.push_back(c);
        } else {
          esc_state_ = 0;
          if (c == 'H') {
            size_t semi = esc_.find(';');
            int r = std::atoi(esc_.c_str());
            if (!esc_.empty() && esc_[0] != ';') row_ = r > 0 ? r : 1;
            int column = semi == std::string::npos ? 1 : std::atoi(esc_.c_str() + semi + 1);
            line_start_ = column <= 1;
          } else if (c == 'm') {
            if (esc_.empty() || esc_ == "0") {
              stream_sgr_ = "\x1b[0m";
            } else {
              stream_sgr_ += "\x1b[" + esc_ + "m";
            }
          }
        }
      }
    }
  }

  static std::string sgr_for(int fg, int bg) {
    static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string s = "\x1b[0";
    if (fg > 7) s += ";1";
    s += ";" + std::to_string(30 + kAnsi[fg & 7]) + ";" + std::to_string(40 + kAnsi[bg & 7]) + "m";
    return s;
  }

  // Reads what the terminal has, waiting up to timeout_ms (-1: for ever).
  // Returns false when nothing came in time or input ended. An interrupt
  // signal comes in as the Ctrl-C key.
  bool fill(int timeout_ms) {
    if (g_sigint) {
      g_sigint = 0;
      decoder_.feed(kCtrlC);
      return true;
    }
    struct pollfd p = {0, POLLIN, 0};
    int r;
    for (;;) {
      r = poll(&p, 1, timeout_ms);
      if (r >= 0 || errno != EINTR) break;
      if (g_sigint) {
        g_sigint = 0;
        decoder_.feed(kCtrlC);
        return true;
      }
    }
    if (r < 0) {
      // Standard input is unusable: that is the end of input, not a reason
      // to poll again and again.
      ended_ = true;
      decoder_.timeout();
      return false;
    }
    if (r == 0) return false;
    unsigned char buf[256];
    ssize_t n;
    do {
      n = ::read(0, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      ended_ = true;
      decoder_.timeout();
      return false;
    }
    for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i]);
    return true;
  }

  ConsoleEncoder encoder_;
  ConsoleStream out_, err_;
  int screen_fd_ = -1;
  bool stdin_tty_ = false;
  KeyDecoder decoder_;
  bool ended_ = false;
  std::chrono::steady_clock::time_point last_poll_{};
  int fg_ = 7, bg_ = 0;
  int row_ = 1;
  bool line_start_ = true;
  int rows_ = 25, columns_ = 80;
  int esc_state_ = 0;
  std::string esc_;
  std::string stream_sgr_ = "\x1b[0m";
  // The normal screen's state while full-screen work runs.
  struct Saved {
    int row;
    bool line_start;
    std::string sgr;
  } saved_{1, true, "\x1b[0m"};
};

// ---------------------------------------------------------------- clock

class PosixClock : public Clock {
 public:
  PosixClock() : start_(std::chrono::steady_clock::now()) {}
  std::time_t now() override { return std::time(nullptr); }
  std::tm local_time(std::time_t t) override {
    // A run asks for the same second again and again (a stamp for every
    // line and entry of an import): the conversion is made once per second.
    if (!local_known_ || t != local_of_) {
      local_ = std::tm{};
      localtime_r(&t, &local_);
      local_of_ = t;
      local_known_ = true;
    }
    return local_;
  }
  std::tm utc_time(std::time_t t) override {
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
  }
  long ticks_since_start() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start_)
                  .count();
    return static_cast<long>(ms * 18.2 / 1000.0);
  }
  void sleep_seconds(int seconds) override {
    send_pending();  // what was written is seen during the pause
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
  }

 private:
  std::chrono::steady_clock::time_point start_;
  // The last local_time() conversion.
  bool local_known_ = false;
  std::time_t local_of_ = 0;
  std::tm local_{};
};

// ---------------------------------------------------------------- signals

void on_signal(int sig) {
  restore_terminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// An interrupt is taken at the next key read or record boundary; a second
// one while the first is still on its way ends the program at once.
void on_interrupt(int sig) {
  if (g_sigint || interrupted()) {
    on_signal(sig);
    return;
  }
  g_sigint = 1;
  note_interrupt();
}

void on_size_change(int) { g_size_changed = 1; }

// Back from a stop (kill -STOP, a debugger): the shell may have put the
// terminal back into line mode meanwhile.
void on_continue(int) {
  if (g_raw) tcsetattr(0, TCSANOW, &g_raw_termios);
}

void handle(int sig, void (*handler)(int), bool restart) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = restart ? SA_RESTART : 0;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void restore_terminal() {
  send_pending();
  if (g_full_screen) {
    write_all(1, kLeaveFullScreen, sizeof kLeaveFullScreen - 1);
    g_full_screen = 0;
  }
  if (g_stdout_tty && !g_colours_reset) {
    write_all(1, kResetColours, sizeof kResetColours - 1);
    g_colours_reset = 1;
  }
  if (g_raw) {
    tcsetattr(0, TCSANOW, &g_saved_termios);
    g_raw = false;
  }
}

FileSystem& real_file_system() {
  static PosixFileSystem fs;
  return fs;
}

void install_real() {
  FileSystem& fs = real_file_system();
  static PosixConsole console;
  static PosixClock clock;
  install(&fs, &console, &clock);
  g_stdout_tty = isatty(1) == 1;
  if (isatty(0) && tcgetattr(0, &g_saved_termios) == 0) {
    struct termios raw = g_saved_termios;
    // Keys one at a time, without echo; Ctrl-C, Ctrl-Z and Ctrl-Y are keys of
    // the field editors, so the terminal must not turn them into signals.
    // Output processing stays on, so "\n" still starts a new line.
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &raw) == 0) {
      g_raw_termios = raw;
      g_raw = true;
    }
  }
  // Held-back output, the alternate screen, the colours and the keyboard
  // mode are put right at exit and on every terminating signal. SIGPIPE too:
  // "brindle LIST | head" ends by it once head has quit.
  std::atexit(restore_terminal);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGPIPE})
    handle(sig, on_signal, false);
  handle(SIGINT, on_interrupt, false);
  handle(SIGWINCH, on_size_change, true);
  handle(SIGCONT, on_continue, true);
}

}  // namespace platform
