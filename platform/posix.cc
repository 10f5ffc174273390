// The real platform layer on Linux: POSIX files with DOS path handling, an
// ANSI terminal as the DOS console, and the system clock.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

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

// Standard output or the error stream. On a UTF-8 terminal the code page 437
// bytes are shown as their Unicode characters; anywhere else (files, pipes)
// the bytes go out unchanged.
class ConsoleStream : public File {
 public:
  ConsoleStream(int fd, bool utf8) : fd_(fd), tty_(isatty(fd) == 1), utf8_(utf8 && tty_) {}
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void* buf, size_t n) override {
    const char* p = static_cast<const char*>(buf);
    if (hook) hook(std::string_view(p, n));
    if (utf8_) {
      std::string u = cp437_to_utf8(std::string_view(p, n));
      write_all(fd_, u.data(), u.size());
    } else {
      write_all(fd_, p, n);
    }
    return n;
  }
  bool seek(int64_t, Whence) override { return false; }
  int64_t tell() override { return -1; }
  int64_t length() override { return -1; }
  bool flush() override { return true; }
  bool truncate(int64_t) override { return false; }
  bool is_terminal() const override { return tty_; }
  void (*hook)(std::string_view) = nullptr;

 private:
  int fd_;
  bool tty_, utf8_;
};

class PosixConsole;
PosixConsole* g_console_instance = nullptr;

class PosixConsole : public Console {
 public:
  PosixConsole()
      : utf8_(locale_is_utf8()), out_(1, utf8_), err_(2, utf8_) {
    g_console_instance = this;
    out_.hook = &PosixConsole::on_stdout;
    // Direct output goes to the screen even when standard output is
    // redirected, as on DOS; without a terminal it is dropped.
    if (isatty(1)) {
      screen_fd_ = 1;
    } else {
      screen_fd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
  }

  int read_key() override {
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
    if (isatty(0)) {
      tcflush(0, TCIFLUSH);
      decoder_.clear();
    }
    // Keys from a pipe or a script are type-ahead that must not be lost.
  }

  bool keyboard_is_terminal() override { return isatty(0) == 1; }

  File& out() override { return out_; }
  File& err() override { return err_; }

  void direct_write(std::string_view text) override {
    if (screen_fd_ < 0) return;
    std::string s = sgr_for(fg_, bg_);
    s += utf8_ ? cp437_to_utf8(text) : std::string(text);
    s += stream_sgr_;  // give standard output its own colours back
    write_all(screen_fd_, s.data(), s.size());
    track(text);
  }

  void set_console_colors(int foreground, int background) override {
    fg_ = foreground & 15;
    bg_ = background & 7;
  }

  void clear_console() override {
    if (screen_fd_ >= 0) {
      std::string s = sgr_for(fg_, bg_) + "\x1b[2J\x1b[H" + stream_sgr_;
      write_all(screen_fd_, s.data(), s.size());
    }
    row_ = 1;
  }

  int cursor_row() override { return row_; }
  int screen_rows() override { return 25; }

 private:
  static void on_stdout(std::string_view text) { g_console_instance->track(text); }

  // Follows the cursor row and the last colour sequence of what is written,
  // so cursor_row() answers without asking the terminal.
  void track(std::string_view text) {
    for (char c : text) {
      if (esc_state_ == 0) {
        if (c == '\x1b') {
          esc_state_ = 1;
          esc_.clear();
        } else if (c == '\n') {
          if (row_ < 25) ++row_;
        }
      } else if (esc_state_ == 1) {
        esc_state_ = c == '[' ? 2 : 0;
      } else {
        if ((c >= '0' && c <= '9') || c == ';') {
          esc_.push_back(c);
        } else {
          esc_state_ = 0;
          if (c == 'H') {
            int r = std::atoi(esc_.c_str());
            if (!esc_.empty() && esc_[0] != ';') row_ = r > 0 ? r : 1;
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
  // Returns false when nothing came in time or input ended.
  bool fill(int timeout_ms) {
    struct pollfd p = {0, POLLIN, 0};
    int r;
    do {
      r = poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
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

  bool utf8_;
  ConsoleStream out_, err_;
  int screen_fd_ = -1;
  KeyDecoder decoder_;
  bool ended_ = false;
  int fg_ = 7, bg_ = 0;
  int row_ = 1;
  int esc_state_ = 0;
  std::string esc_;
  std::string stream_sgr_ = "\x1b[0m";
};

// ---------------------------------------------------------------- clock

class PosixClock : public Clock {
 public:
  PosixClock() : start_(std::chrono::steady_clock::now()) {}
  std::time_t now() override { return std::time(nullptr); }
  std::tm local_time(std::time_t t) override {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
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
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

void on_signal(int sig) {
  restore_terminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Back from a stop (kill -STOP, a debugger): the shell may have put the
// terminal back into line mode meanwhile.
void on_continue(int) {
  if (g_raw) tcsetattr(0, TCSANOW, &g_raw_termios);
}

}  // namespace

void restore_terminal() {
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
      std::atexit(restore_terminal);
      // SIGPIPE too: "brindle LIST | head" ends by it once head has quit.
      for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                      SIGPIPE})
        signal(sig, on_signal);
      signal(SIGCONT, on_continue);
    }
  }
}

}  // namespace platform
