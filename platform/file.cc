// Portable parts of the platform layer: formatted output, the DOS text-mode
// wrapper and the table of installed implementations.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace platform {

// Builds the shared behaviour of the platform layer on its abstract interfaces. Line reading and
// formatted printing end in the virtual read and write of a File, so they work the same on binary
// files, wrapped text files and console streams. The two wrappers own the stream they are given
// and pass each call on, translating text or seeking first. The interrupt flag and the installed
// pointers are process-wide state, and install() has to run before fs(), console() or clock() is
// used.
int File::get_char() {
  unsigned char c;
  return read(&c, 1) == 1 ? c : -1;
}

// The newline stays in the line, so a caller can tell a whole line from a cut one: with max 4,
// "abcdef\n" comes back as "abc", "def" and "\n".
bool File::get_line(std::string& line, size_t max) {
  line.clear();
  if (max < 2) return false;
  while (line.size() < max - 1) {
    int c = get_char();
    if (c < 0) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

std::string vformat(const char* fmt, va_list ap) {
  va_list copy;
  // Measuring uses up an argument list, so it runs on a copy and leaves ap fresh for the second
  // pass.
  va_copy(copy, ap);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n leaves out the closing NUL, so 511 characters still fit and 512 take the long way.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string big(n + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  big.resize(n);
  return big;
}

std::string format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  return s;
}

bool vprint(File& f, const char* fmt, va_list ap) { return f.put(vformat(fmt, ap)); }

bool print(File& f, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  bool ok = vprint(f, fmt, ap);
  va_end(ap);
  return ok;
}

namespace {

// DOS text mode over a binary file. Reading drops the CR of a CR LF pair and
// ends at Ctrl-Z; writing puts a CR before every LF.
class TextFile : public File {
 public:
  explicit TextFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

  size_t read(void* buf, size_t n) override {
    auto* out = static_cast<unsigned char*>(buf);
    size_t got = 0;
    while (got < n && !ended_) {
      int c = inner_->get_char();
      if (c < 0 || c == 26) {
        if (c == 26) inner_->seek(-1, Whence::kCur);  // stay before Ctrl-Z
        ended_ = true;
        break;
      }
      if (c == '\r') {
        // A CR counts as half a line end only when LF follows. Otherwise the byte read ahead is
        // given back and the CR is kept, so "\r\r\n" reads as "\r\n".
        int next = inner_->get_char();
        if (next == '\n') {
          c = '\n';
        } else if (next >= 0) {
          inner_->seek(-1, Whence::kCur);
        }
      }
      out[got++] = static_cast<unsigned char>(c);
    }
    return got;
  }

  size_t write(const void* buf, size_t n) override {
    const auto* in = static_cast<const char*>(buf);
    std::string converted;
    converted.reserve(n + n / 16 + 2);
    for (size_t i = 0; i < n; ++i) {
      if (in[i] == '\n') converted.push_back('\r');
      converted.push_back(in[i]);
    }
    size_t done = inner_->write(converted.data(), converted.size());
    if (done == converted.size()) return n;
    // Count how many source bytes made it out whole.
    size_t src = 0, out = 0;
    // For "a\nb\n" with 4 of 6 bytes out, the running size goes 1, 3, 4 and the answer is 3. With
    // 5 out, the last pair would need 6, so it is still 3.
    while (src < n && out < done) {
      out += in[src] == '\n' ? 2 : 1;
      if (out <= done) ++src;
    }
    return src;
  }

  bool seek(int64_t offset, Whence whence) override {
    // The end mark holds until a seek, which lets reading start again elsewhere.
    ended_ = false;
    return inner_->seek(offset, whence);
  }
  int64_t tell() override { return inner_->tell(); }
  int64_t length() override { return inner_->length(); }
  bool flush() override { return inner_->flush(); }
  bool sync() override { return inner_->sync(); }
  bool truncate(int64_t len) override { return inner_->truncate(len); }
  bool is_terminal() const override { return inner_->is_terminal(); }

 private:
  std::unique_ptr<File> inner_;
  bool ended_ = false;
};

// Known offsets over a stream: a seek before every read and write.
class StreamAtOffsets : public RandomFile {
 public:
  explicit StreamAtOffsets(std::unique_ptr<File> f) : f_(std::move(f)) {}
  size_t read_at(int64_t offset, void* buf, size_t n) override {
    if (!f_->seek(offset, Whence::kSet)) return 0;
    return f_->read(buf, n);
  }
  size_t write_at(int64_t offset, const void* buf, size_t n) override {
    if (!f_->seek(offset, Whence::kSet)) return 0;
    size_t done = f_->write(buf, n);
    // A complete write counts only once flushed; a failed flush reports 0.
    if (done == n && !f_->flush()) return 0;
    return done;
  }
  int64_t size() override { return f_->length(); }
  bool truncate(int64_t len) override { return f_->truncate(len); }
  bool sync() override { return f_->sync(); }

 private:
  std::unique_ptr<File> f_;
};

FileSystem* g_fs = nullptr;
Console* g_console = nullptr;
Clock* g_clock = nullptr;

}  // namespace

std::unique_ptr<File> make_text_file(std::unique_ptr<File> binary) {
  if (!binary) return nullptr;
  return std::make_unique<TextFile>(std::move(binary));
}

std::unique_ptr<RandomFile> random_access(std::unique_ptr<File> stream) {
  // Null passes through, so the result of a failed open can be handed straight in.
  if (!stream) return nullptr;
  return std::make_unique<StreamAtOffsets>(std::move(stream));
}

bool Console::wait_for_key(int milliseconds) {
  // Rounds up to whole seconds: 1 ms sleeps 1, 1001 ms sleeps 2. A key pressed meanwhile does not
  // shorten the sleep.
  if (!key_waiting()) clock().sleep_seconds((milliseconds + 999) / 1000);
  return key_waiting();
}

namespace {
// Set from the interrupt signal handler too: a plain flag of the signal-safe
// type.
volatile sig_atomic_t g_interrupted = 0;
}  // namespace

bool interrupted() { return g_interrupted != 0; }
void note_interrupt() { g_interrupted = 1; }
void clear_interrupt() { g_interrupted = 0; }
bool check_interrupt() {
  // Once the flag is set the console is no longer polled, and it stays set until
  // clear_interrupt().
  if (!g_interrupted && g_console && g_console->poll_interrupt()) g_interrupted = 1;
  return g_interrupted != 0;
}

FileSystem& fs() { return *g_fs; }
Console& console() { return *g_console; }
Clock& clock() { return *g_clock; }

void install(FileSystem* f, Console* c, Clock* k) {
  g_fs = f;
  g_console = c;
  g_clock = k;
}

}  // namespace platform
