// Converting a data file in place (see in_place.h).
#include "upgrade/common/in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <vector>

namespace upgrade {

namespace {

// Turns DOS-style paths into real Linux paths, wraps file descriptors as Input and Output, and
// rewrites a file record by record under a temporary name that finally takes over the old one.
// convert_in_place sees the disk only through Files, while Disk passes the paths it is given
// through real() and resolve() before a system call. Errors travel as errno values: the streams
// hold on to theirs, the Disk methods return them or set err, and say_error prints them. The order
// is fixed: finish the new file, keep the backup, then rename.
bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The Linux path of a DOS path: separators turned into "/", and each part
// that exists in another letter case replaced by its real name; parts that
// do not exist are kept as given.
std::string resolve(const std::string& dos_path) {
  std::string p = dos_path;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string out;
  size_t i = 0;
  if (!p.empty() && p[0] == '/') {
    out = "/";
    i = 1;
  }
  // Once one part is not found, nothing below it can exist either, so later parts skip the
  // directory search. With data/ECHO.DAT on disk, "DATA\echo.dat" gives "data/ECHO.DAT", while
  // "NEW\echo.dat" without a matching directory gives "NEW/echo.dat".
  bool missing = false;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    i = j + 1;
    // Doubled or trailing separators yield empty parts, which are dropped.
    if (part.empty()) continue;
    std::string dir = out.empty() ? "." : out;
    std::string prefix = (out.empty() || out == "/") ? out : out + "/";
    std::string candidate = prefix + part;
    // An exact match wins before any search, so of two names differing only in case the one
    // spelled as given is taken.
    if (!missing && part != "." && part != ".." && access(candidate.c_str(), F_OK) != 0) {
      std::string found;
      if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
          if (same_ignoring_case(e->d_name, part)) {
            found = e->d_name;
            break;
          }
        }
        closedir(d);
      }
      if (found.empty())
        missing = true;
      else
        candidate = prefix + found;
    }
    out = candidate;
  }
  return out;
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Flushes a directory's entries to the disk; a failure only costs durability.
void sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

// Owns the descriptor and closes it on destruction.
class FdInput : public Input {
 public:
  explicit FdInput(int fd) : fd_(fd) {}
  ~FdInput() override { close(fd_); }
  size_t read(uint8_t* buf, size_t n) override {
    size_t got = 0;
    // Keeps reading after a short read, so a count below n means the end of the file or an error.
    // An interrupted read is tried again; any other error is remembered and makes later calls
    // return 0 at once.
    while (got < n && error_ == 0) {
      ssize_t r = ::read(fd_, buf + got, n - got);
      if (r > 0) {
        got += static_cast<size_t>(r);
      } else if (r == 0) {
        break;
      } else if (errno != EINTR) {
        error_ = errno;
      }
    }
    return got;
  }
  int error() const override { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// One write may take only part of the data, so buf and n advance by what was accepted until
// nothing is left. error is set only on failure.
bool write_all(int fd, const uint8_t* buf, size_t n, int& error) {
  while (n > 0) {
    ssize_t r = ::write(fd, buf, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    buf += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Collects writes in memory and passes them on in blocks. A successful write() may mean only that
// the bytes are buffered, so the file is complete only after finish() returns true.
class FdOutput : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  ~FdOutput() override {
    if (fd_ >= 0) close(fd_);
  }
  bool write(const uint8_t* buf, size_t n) override {
    if (error_ != 0 || fd_ < 0) return false;
    buffer_.insert(buffer_.end(), buf, buf + n);
    if (buffer_.size() >= kBufferSize) return drain();
    return true;
  }
  bool finish() override {
    // If draining fails, the descriptor stays open here and the destructor closes it.
    if (error_ != 0 || fd_ < 0 || !drain()) return false;
    // The flush must come before the close, while the descriptor is still valid. The first error
    // is the one kept.
    if (fsync(fd_) != 0) error_ = errno;
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    // Marks the descriptor as gone even if close failed, so that the destructor does not close a
    // number that may since belong to another file.
    fd_ = -1;
    return error_ == 0;
  }
  int error() const override { return error_; }

 private:
  static constexpr size_t kBufferSize = 1 << 16;
  bool drain() {
    bool ok = write_all(fd_, buffer_.data(), buffer_.size(), error_);
    // Cleared on failure too; error_ is then set, and write() and finish() refuse to go on.
    buffer_.clear();
    return ok;
  }
  int fd_;
  int error_ = 0;
  std::vector<uint8_t> buffer_;
};

// Flushed at once, so a progress text without a final newline shows before the work it announces.
void say(std::ostream& out, const std::string& text) {
  out << text;
  out.flush();
}

void say_error(std::ostream& out, const std::string& what, int error, bool unchanged) {
  std::string text = "\n" + what + ": " + std::strerror(error);
  if (unchanged) text += " - nothing has been changed";
  say(out, text);
}

}  // namespace

std::unique_ptr<Input> Disk::open(const std::string& path, int& err) {
  if (path.empty()) {
    err = ENOENT;
    return nullptr;
  }
  int fd = ::open(real(path).c_str(), O_RDONLY);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  return std::make_unique<FdInput>(fd);
}

bool Disk::exists(const std::string& path) {
  return !path.empty() && access(real(path).c_str(), F_OK) == 0;
}

// The temporary file sits in the target's own directory, so the later rename stays within one file
// system, which rename requires.
std::unique_ptr<Output> Disk::create_beside(const std::string& path, std::string& temp,
                                            int& err) {
  std::string target = real(path);
  std::string name = target + ".upgrading-XXXXXX";
  // mkstemp overwrites the six X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  temp = buf.data();
  // The new file gets the permissions of the one it replaces.
  struct stat st;
  // mkstemp makes the file accessible to its owner alone. The mask keeps the permission bits and
  // drops the file type.
  if (::stat(target.c_str(), &st) == 0) (void)fchmod(fd, st.st_mode & 07777);
  return std::make_unique<FdOutput>(fd);
}

int Disk::keep_copy(const std::string& path, const std::string& backup) {
  std::string from = real(path), to = real(backup);
  if (access(to.c_str(), F_OK) == 0) return EEXIST;
  // After the link, both names share one file. The later rename points the old name at the new
  // file, and the backup name keeps the old contents.
  if (link(from.c_str(), to.c_str()) == 0) {
    sync_directory(directory_of(to));
    return 0;
  }
  // link never overwrites, so this also catches a backup created since the check above.
  if (errno == EEXIST) return EEXIST;
  // Another file system, or one without hard links: copy the bytes.
  return copy_file(from, to);
}

int Disk::replace(const std::string& from, const std::string& to) {
  std::string target = real(to);
  if (::rename(real(from).c_str(), target.c_str()) != 0) return errno;
  sync_directory(directory_of(target));
  return 0;
}

void Disk::remove(const std::string& path) { ::unlink(real(path).c_str()); }

// Separators are converted before the root test, so "\DATA\X" counts as absolute and ignores
// root_. An empty path stays empty.
std::string Disk::real(const std::string& path) const {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (!root_.empty() && !p.empty() && p[0] != '/') p = root_ + "/" + p;
  return resolve(p);
}

int Disk::copy_file(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY);
  if (in < 0) return errno;
  struct stat st;
  mode_t mode = fstat(in, &st) == 0 ? (st.st_mode & 07777) : 0644;
  // O_EXCL refuses an existing file. That failure returns before the unlink below, so a file that
  // was already there is not deleted.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (out < 0) {
    int e = errno;
    close(in);
    return e;
  }
  int error = 0;
  uint8_t buf[1 << 16];
  for (;;) {
    ssize_t r = ::read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      error = errno;
      break;
    }
    if (r == 0) break;
    if (!write_all(out, buf, static_cast<size_t>(r), error)) break;
  }
  if (error == 0 && fsync(out) != 0) error = errno;
  // A failed close can report a late write error, so it also counts as a failed copy.
  if (close(out) != 0 && error == 0) error = errno;
  close(in);
  if (error != 0) {
    ::unlink(to.c_str());
    return error;
  }
  sync_directory(directory_of(to));
  return 0;
}

Result convert_in_place(Files& files, const Job& job, std::ostream& out) {
  int err = 0;
  std::unique_ptr<Input> in = files.open(job.path, err);
  if (!in) {
    say_error(out, "Can't open " + job.path, err, false);
    return Result::kFailed;
  }
  std::vector<uint8_t> old_record(job.in_size, 0);
  size_t got = in->read(old_record.data(), job.in_size);
  if (in->error() != 0) {
    say_error(out, "Can't read " + job.path, in->error(), false);
    return Result::kFailed;
  }
  // The verdict rests on the first record alone, before anything is created. A newer file is
  // reported as kAlreadyDone too, differing only in its text.
  switch (job.check(old_record.data(), got)) {
    case Verdict::kAlreadyDone:
      say(out, job.already_done);
      return Result::kAlreadyDone;
    case Verdict::kAlreadyNewer:
      say(out, job.already_newer);
      return Result::kAlreadyDone;
    case Verdict::kWrongVersion:
      say(out, job.wrong_version);
      return Result::kWrongVersion;
    case Verdict::kConvert:
      break;
  }
  say(out, job.converting);
  say(out, job.saving_backup);
  // An early check that saves converting the whole file for nothing; keep_copy checks again when
  // the backup is made.
  if (files.exists(job.backup)) {
    say(out, job.backup_exists);
    return Result::kBackupExists;
  }

  std::string temp;
  std::unique_ptr<Output> made = files.create_beside(job.path, temp, err);
  if (!made) {
    say_error(out, "Can't create the new " + job.path, err, true);
    return Result::kFailed;
  }
  // Closes the new file before deleting it. The error is passed by value, so made->error() has
  // been read before made is reset.
  auto give_up = [&](const std::string& what, int error) {
    made.reset();
    files.remove(temp);
    say_error(out, what, error, true);
    return Result::kFailed;
  };
  std::vector<uint8_t> new_record(job.out_size, 0);
  // A short last record (or a short configuration) reads as zeros past its end.
  while (got == job.in_size || (job.one_record && got > 0)) {
    std::fill(old_record.begin() + static_cast<std::ptrdiff_t>(got), old_record.end(), 0);
    // Cleared for each record, so bytes that the conversion leaves unset cannot carry over from
    // the one before.
    std::fill(new_record.begin(), new_record.end(), 0);
    job.convert(old_record.data(), new_record.data());
    if (!made->write(new_record.data(), new_record.size()))
      return give_up("Can't write the new " + job.path, made->error());
    if (job.one_record) break;
    got = in->read(old_record.data(), job.in_size);
    if (in->error() != 0) return give_up("Can't read " + job.path, in->error());
  }
  in.reset();
  // The backup and the rename may follow only once the new file is known to be on the disk.
  if (!made->finish()) return give_up("Can't write the new " + job.path, made->error());
  made.reset();

  int kept = files.keep_copy(job.path, job.backup);
  if (kept == EEXIST) {
    files.remove(temp);
    say(out, job.backup_exists);
    return Result::kBackupExists;
  }
  if (kept != 0) {
    files.remove(temp);
    say_error(out, "Can't save the backup " + job.backup, kept, true);
    return Result::kFailed;
  }
  int moved = files.replace(temp, job.path);
  if (moved != 0) {
    // The old file is still in place under its name, so the backup made a
    // moment ago is only a second copy of it.
    files.remove(temp);
    // The backup goes only if the old name still exists; otherwise it may be the last name holding
    // the old contents.
    if (files.exists(job.path)) files.remove(job.backup);
    say_error(out, "Can't replace " + job.path, moved, files.exists(job.path));
    return Result::kFailed;
  }
  return Result::kConverted;
}

}  // namespace upgrade
