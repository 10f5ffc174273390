// In-memory doubles of the platform layer (see fake.h).
#include "platform/fake.h"

#include <algorithm>
#include <cstring>
#include <cctype>

#include "platform/paths.h"

namespace platform {

namespace {

// A file of the fake file system. It finds its bytes through the file system
// on every call, so a file removed while open simply stops working.
class MemFile : public File {
 public:
  // The key must already be in FakeFileSystem::key() form. The file system is held by reference
  // and must outlive the file.
  MemFile(FakeFileSystem& fs, std::string key, bool can_read, bool can_write, bool append)
      : fs_(fs), key_(std::move(key)), can_read_(can_read), can_write_(can_write),
        append_(append) {}

  size_t read(void* buf, size_t n) override {
    std::string* d = data();
    // The position may lie past the end after a seek; testing that first keeps the unsigned
    // subtraction below from wrapping. At position 4 of 6 bytes, a request for 10 returns 2.
    if (!d || !can_read_ || pos_ >= static_cast<int64_t>(d->size())) return 0;
    size_t k = std::min(n, d->size() - static_cast<size_t>(pos_));
    std::memcpy(buf, d->data() + pos_, k);
    pos_ += k;
    return k;
  }

  size_t write(const void* buf, size_t n) override {
    std::string* d = data();
    if (!d || !can_write_) return 0;
    // In append mode each write goes to the current end, wherever seek() left the position.
    if (append_) pos_ = d->size();
    size_t k = n;
    // A negative budget means no limit. With 3 left, a write of 12 stores 3, returns 3 and sets
    // the error; the next one stores nothing. Overwritten bytes count against the budget too.
    if (fs_.write_budget_ >= 0) {
      k = std::min<size_t>(n, static_cast<size_t>(fs_.write_budget_));
      fs_.write_budget_ -= k;
      if (k < n) fs_.last_error_ = "No space left on device";
    }
    // A write after a seek past the end fills the gap with zeros: size 2, position 5 and one byte
    // give size 6.
    if (static_cast<size_t>(pos_) > d->size()) d->resize(pos_, '\0');
    if (pos_ + k > d->size()) d->resize(pos_ + k);
    std::memcpy(d->data() + pos_, buf, k);
    pos_ += k;
    fs_.files[key_].mtime = fs_.clock_now;
    return k;
  }

  // Seeking past the end is allowed and does not grow the file until something is written. A
  // result below zero is refused and the position stays.
  bool seek(int64_t offset, Whence whence) override {
    std::string* d = data();
    if (!d) return false;
    int64_t base = whence == Whence::kSet ? 0 : whence == Whence::kCur ? pos_ : d->size();
    if (base + offset < 0) return false;
    pos_ = base + offset;
    return true;
  }
  int64_t tell() override { return pos_; }
  int64_t length() override {
    std::string* d = data();
    return d ? static_cast<int64_t>(d->size()) : -1;
  }
  bool flush() override { return data() != nullptr; }
  bool sync() override {
    if (!data()) return false;
    // Only syncs of a file that still exists are counted; the tests compare this number.
    ++fs_.syncs;
    return true;
  }
  // Cutting 10 bytes to 4 gives 6 back to a limited budget. Growing fills with zeros and costs
  // nothing; the position does not move.
  bool truncate(int64_t len) override {
    std::string* d = data();
    if (!d || len < 0) return false;
    // Space freed on a full disk can be written again.
    if (fs_.write_budget_ >= 0 && static_cast<size_t>(len) < d->size())
      fs_.write_budget_ += static_cast<int64_t>(d->size()) - len;
    d->resize(len);
    return true;
  }

 private:
  // Null once the file is removed or renamed away from this key. The pointer is fetched anew in
  // each call and not kept, since the node may vanish between calls.
  std::string* data() {
    auto it = fs_.files.find(key_);
    return it == fs_.files.end() ? nullptr : &it->second.data;
  }
  FakeFileSystem& fs_;
  std::string key_;
  bool can_read_, can_write_, append_;
  int64_t pos_ = 0;
};

// "MAIL/1.MSG" gives "MAIL"; a name without a slash gives "", the top level, which callers treat
// as existing.
std::string parent_key(const std::string& key) {
  size_t slash = key.rfind('/');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// Keeps the caller's spelling, unlike key(), so a listing shows the name as it was given.
std::string base_name(std::string_view path) {
  std::string p = to_forward_slashes(path);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Collects output written to a console stream.
class StringFile : public File {
 public:
  explicit StringFile(bool terminal) : terminal_(terminal) {}
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void* buf, size_t n) override {
    text.append(static_cast<const char*>(buf), n);
    return n;
  }
  bool seek(int64_t, Whence) override { return false; }
  int64_t tell() override { return static_cast<int64_t>(text.size()); }
  int64_t length() override { return -1; }
  bool flush() override { return true; }
  bool truncate(int64_t) override { return false; }
  // Both must hold: the stream was made as a terminal, and the flag, which the owner may point
  // elsewhere, is currently true.
  bool is_terminal() const override { return terminal_ && *terminal_flag; }
  std::string text;
  bool terminal_;
  const bool* terminal_flag = &terminal_;
};

}  // namespace

// Two spellings are the same file when their keys are equal: "./mail/" and "MAIL" both give
// "MAIL", and "." gives "", the top level. Code that fills links, specials or dirs directly must
// use this form.
std::string FakeFileSystem::key(std::string_view path) {
  std::string p = to_forward_slashes(path);
  std::string out;
  // toupper() is undefined for negative values, so bytes from 0x80 up go through unsigned char
  // first.
  for (char c : p) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  while (out.rfind("./", 0) == 0) out.erase(0, 2);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out == ".") out.clear();
  return out;
}

std::unique_ptr<File> FakeFileSystem::open(std::string_view path, std::string_view mode) {
  std::string k = key(path);
  // Links and special files are refused here rather than followed, and so are directories and the
  // empty name.
  if (denied_.count(k) || dirs.count(k) || k.empty() || links.count(k) || specials.count(k)) {
    last_error_ = "Permission denied";
    return nullptr;
  }
  std::string parent = parent_key(k);
  if (!parent.empty() && !dirs.count(parent)) return nullptr;
  // As with fopen() on DOS, a mode without "b" means text, and the file is then wrapped by
  // make_text_file().
  bool text = mode.find('b') == std::string_view::npos;
  bool plus = mode.find('+') != std::string_view::npos;
  char kind = mode.empty() ? 'r' : mode[0];
  auto it = files.find(k);
  if (kind == 'r') {
    if (it == files.end()) return nullptr;
  } else if (kind == 'w') {
    // A fresh node drops the old contents at once. A file already open under this key sees the
    // emptied data, because it looks the node up on each call.
    files[k] = Node{base_name(path), std::string(), clock_now};
  } else if (kind == 'a') {
    if (it == files.end()) files[k] = Node{base_name(path), std::string(), clock_now};
  } else {
    return nullptr;
  }
  // "r" alone reads, "w" and "a" alone write, and "+" adds the other direction.
  bool can_read = kind == 'r' || plus;
  bool can_write = kind != 'r' || plus;
  std::unique_ptr<File> f = std::make_unique<MemFile>(*this, k, can_read, can_write, kind == 'a');
  return text ? make_text_file(std::move(f)) : std::move(f);
}

// Planted links and special files do not count here; kind() reports those.
bool FakeFileSystem::exists(std::string_view path) {
  std::string k = key(path);
  return files.count(k) || dirs.count(k);
}

bool FakeFileSystem::is_directory(std::string_view path) { return dirs.count(key(path)) > 0; }

bool FakeFileSystem::make_directory(std::string_view path) {
  std::string k = key(path);
  if (k.empty() || exists(path)) return false;
  // One level at a time: making "A/B" fails until "A" exists.
  std::string parent = parent_key(k);
  if (!parent.empty() && !dirs.count(parent)) return false;
  dirs.insert(k);
  return true;
}

bool FakeFileSystem::remove(std::string_view path) {
  std::string k = key(path);
  // A link goes first and alone; what it points to is left untouched. Directories and special
  // files are not removed by this call.
  if (links.erase(k)) return true;
  if (files.erase(k) > 0) return true;
  last_error_ = "No such file or directory";
  return false;
}

bool FakeFileSystem::rename(std::string_view from, std::string_view to) {
  std::string a = key(from), b = key(to);
  auto it = files.find(a);
  // This rename never replaces: anything at the new name, links and special files included, makes
  // it fail. finish_complete() relies on that to keep a file that appeared meanwhile.
  if (it == files.end() || exists(to) || links.count(b) || specials.count(b)) {
    last_error_ = it == files.end() ? "No such file or directory" : "File exists";
    return false;
  }
  if (denied_.count(b)) {
    last_error_ = "Permission denied";
    return false;
  }
  std::string parent = parent_key(b);
  if (!parent.empty() && !dirs.count(parent)) return false;
  // The node is copied before erase() invalidates the iterator. A file still open under the old
  // key stops working, so close it before renaming.
  Node n = it->second;
  n.name = base_name(to);
  files.erase(it);
  files[b] = n;
  return true;
}

std::vector<DirEntry> FakeFileSystem::find(std::string_view pattern) {
  std::string p = to_forward_slashes(pattern);
  size_t slash = p.rfind('/');
  // The directory part is matched exactly, by key; wildcards work in the last part alone. Without
  // a slash the search covers the top level.
  std::string dir = slash == std::string::npos ? std::string() : key(p.substr(0, slash));
  std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
  std::vector<DirEntry> out;
  for (const auto& [k, n] : files) {
    if (parent_key(k) != dir) continue;
    if (!dos_name_match(mask, n.name)) continue;
    out.push_back(DirEntry{n.name, false, static_cast<int64_t>(n.data.size()), n.mtime});
  }
  for (const auto& d : dirs) {
    if (d.empty() || parent_key(d) != dir) continue;
    // Directories are stored as keys only, so their names come back in upper case, while files
    // keep their spelling.
    std::string name = d.substr(d.rfind('/') == std::string::npos ? 0 : d.rfind('/') + 1);
    if (dos_name_match(mask, name)) out.push_back(DirEntry{name, true, 0, 0});
  }
  // Sorting by name gives tests a fixed order with files and directories mixed. The comparison is
  // by byte, so "B" comes before "a".
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

// Works on files only; the fake keeps no times for directories.
bool FakeFileSystem::set_file_time(std::string_view path, std::time_t when) {
  auto it = files.find(key(path));
  if (it == files.end()) return false;
  it->second.mtime = when;
  return true;
}

std::optional<DirEntry> FakeFileSystem::stat(std::string_view path) {
  std::string k = key(path);
  auto it = files.find(k);
  if (it != files.end())
    return DirEntry{it->second.name, false, static_cast<int64_t>(it->second.data.size()),
                    it->second.mtime};
  // A directory has size 0 and time 0, and its name is spelled as the caller gave it.
  if (dirs.count(k)) return DirEntry{base_name(path), true, 0, 0};
  return std::nullopt;
}

// Nothing is looked up: "MAIL/X" gives "/fake/MAIL/X" whether or not it exists, and a path
// starting with a slash stays.
std::string FakeFileSystem::absolute_path(std::string_view path) {
  std::string p = to_forward_slashes(path);
  return p.rfind('/', 0) == 0 ? p : "/fake/" + p;
}

FileKind FakeFileSystem::kind(std::string_view path) {
  std::string k = key(path);
  // Links are tested first, so a planted link is reported as itself even when a file has the same
  // key. The replace code depends on this to refuse a link as its target.
  if (links.count(k)) return FileKind::kLink;
  if (specials.count(k)) return FileKind::kOther;
  if (files.count(k)) return FileKind::kRegular;
  if (dirs.count(k) || k.empty()) return FileKind::kDirectory;
  return FileKind::kMissing;
}

std::unique_ptr<File> FakeFileSystem::create_new(std::string_view path) {
  std::string k = key(path);
  // Exclusive creation: any kind of entry at the name refuses it, so a planted link is not written
  // through.
  if (kind(path) != FileKind::kMissing) {
    last_error_ = "File exists";
    return nullptr;
  }
  // A refused name refuses the temporary names made from it too ("2.MSG"
  // and "2.MSG.TMP"): a file that cannot be made is refused however it is
  // written.
  for (const std::string& d : denied_) {
    // With "MAIL/2.MSG" denied, "MAIL/2.MSG.TMP" is refused too, but "MAIL/2.MSGX" is not, because
    // the dot must follow.
    if (k == d || k.rfind(d + ".", 0) == 0) {
      last_error_ = "Permission denied";
      return nullptr;
    }
  }
  std::string parent = parent_key(k);
  if (!parent.empty() && !dirs.count(parent)) {
    last_error_ = "No such file or directory";
    return nullptr;
  }
  files[k] = Node{base_name(path), std::string(), clock_now};
  // Opened for reading and writing, without the text wrapper, so bytes are stored exactly as
  // written.
  return std::make_unique<MemFile>(*this, k, true, true, false);
}

bool FakeFileSystem::link(std::string_view from, std::string_view to) {
  auto it = files.find(key(from));
  if (it == files.end() || kind(to) != FileKind::kMissing) {
    last_error_ = it == files.end() ? "No such file or directory" : "File exists";
    return false;
  }
  // The fake has no shared inodes: a copy stands in for the second name.
  Node n = it->second;
  n.name = base_name(to);
  // The copy serves as a backup because replace() puts another node at the target's key and leaves
  // this one with the old bytes.
  files[key(to)] = n;
  return true;
}

bool FakeFileSystem::replace(std::string_view from, std::string_view to) {
  std::string a = key(from), b = key(to);
  auto it = files.find(a);
  // Unlike rename(), an existing file at the new name is no obstacle; only a missing source, a
  // directory or a denied name stops it.
  if (it == files.end() || dirs.count(b)) {
    last_error_ = "No such file or directory";
    return false;
  }
  if (denied_.count(b)) {
    last_error_ = "Permission denied";
    return false;
  }
  Node n = it->second;
  n.name = base_name(to);
  files.erase(it);
  // A link or special file at the target's name gives way to the new file; left in place, it would
  // hide the file from kind().
  links.erase(b);
  specials.erase(b);
  files[b] = n;
  return true;
}

bool FakeFileSystem::sync_directory(std::string_view) {
  // There is nothing to sync in memory; the count lets tests check that the step was taken.
  ++dir_syncs;
  return true;
}

// Sets up a test's starting state: denied names and the write budget are ignored, and an existing
// file is overwritten. "A/B/C.TXT" also creates "A" and "A/B".
void FakeFileSystem::add_file(std::string_view path, std::string_view data) {
  std::string k = key(path);
  // Create the directories on the way.
  for (size_t i = k.find('/'); i != std::string::npos; i = k.find('/', i + 1))
    dirs.insert(k.substr(0, i));
  files[k] = Node{base_name(path), std::string(data), clock_now};
}

// Tells a missing file (nullopt) from an empty one (""), and reads denied files as well.
std::optional<std::string> FakeFileSystem::contents(std::string_view path) const {
  auto it = files.find(key(path));
  if (it == files.end()) return std::nullopt;
  return it->second.data;
}

// Affects open(), create_new(), rename() and replace(). A file already there keeps its contents
// and can still be removed.
void FakeFileSystem::deny_open(std::string_view path) { denied_.insert(key(path)); }

// ---------------------------------------------------------------- console

FakeConsole::FakeConsole()
    : out_(std::make_unique<StringFile>(true)), err_(std::make_unique<StringFile>(false)) {
  // The output stream follows this member from now on, so a test can change out_is_terminal at any
  // time. The error stream keeps its own flag, which is false.
  static_cast<StringFile&>(*out_).terminal_flag = &out_is_terminal;
}

// Does not wait: an empty queue is the end of input, so a test that supplies too few keys does not
// hang.
int FakeConsole::read_key() {
  if (keys.empty()) return kEndOfInput;
  int k = keys.front();
  keys.pop_front();
  return k;
}

bool FakeConsole::key_waiting() { return !keys.empty(); }

void FakeConsole::flush_input() {
  // Counted even when flush_discards is false and the typed keys stay queued.
  ++flush_count;
  if (flush_discards) keys.clear();
}

void FakeConsole::direct_write(std::string_view text) {
  direct.append(text);
  // Direct text is recorded twice: by itself in direct, and in the ordinary output so that
  // output() shows everything in the order it was written.
  static_cast<StringFile&>(*out_).text.append(text);
}

void FakeConsole::set_console_colors(int fg, int bg) {
  foreground = fg;
  background = bg;
}

void FakeConsole::clear_console() {
  ++clear_count;
  // Rows count from 1. The collected output is kept; clear_output() empties that.
  row = 1;
}

void FakeConsole::type(std::string_view text) {
  // Going through unsigned char makes the byte 0x82 the key 130; a signed char could give a
  // negative number.
  for (unsigned char c : text) keys.push_back(c);
}

bool FakeConsole::at_line_start() {
  const std::string& t = static_cast<StringFile&>(*out_).text;
  // No output yet counts as the start of a line, and so does the state after clear_output().
  return t.empty() || t.back() == '\n';
}

std::string FakeConsole::output() const { return static_cast<StringFile&>(*out_).text; }
std::string FakeConsole::error_output() const { return static_cast<StringFile&>(*err_).text; }
// Empties the recorded text only; queued keys, colors and counters stay.
void FakeConsole::clear_output() {
  static_cast<StringFile&>(*out_).text.clear();
  static_cast<StringFile&>(*err_).text.clear();
  direct.clear();
}

// ---------------------------------------------------------------- clock

std::tm FakeClock::utc_time(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

std::tm FakeClock::local_time(std::time_t t) {
  // Adding the offset and converting as UTC keeps the result independent of the host's time zone.
  // With an offset of 3600, time 0 gives 01:00.
  std::time_t shifted = t + utc_offset;
  std::tm tm{};
  gmtime_r(&shifted, &tm);
  return tm;
}

// Returns at once and moves the clock instead. Ticks run at 18.2 a second with the fraction
// dropped on each call: 5 seconds add 91, and 1 second adds 18.
void FakeClock::sleep_seconds(int seconds) {
  slept += seconds;
  time += seconds;
  ticks += static_cast<long>(seconds * 18.2);
}

// Takes local time with the month from 1 to 12. With an offset of 3600, setting 12:00 stores 11:00
// UTC, and local_time() gives 12:00 again.
void FakeClock::set(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  time = timegm(&tm) - utc_offset;
}

// Installs the three fakes for the whole program and clears an interrupt left by an earlier test.
// Keep one alive at a time, since the destructor uninstalls whatever is set.
FakePlatform::FakePlatform() {
  install(&fs, &console, &clock);
  clear_interrupt();
}
FakePlatform::~FakePlatform() {
  // The destructor body runs before the members are destroyed, so the installed pointers are
  // dropped while the fakes still exist.
  install(nullptr, nullptr, nullptr);
  clear_interrupt();
}

}  // namespace platform
