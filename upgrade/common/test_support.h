// Test fixtures shared by the unit tests of both upgraders: a temporary
// directory that stands for the current directory, and a Files wrapper that
// makes chosen operations fail the way a full disk or a bad sector would.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "upgrade/common/in_place.h"

namespace upgrade::testing {

// A fresh directory under /tmp (or another base), removed with its files.
class TempDir {
 public:
  explicit TempDir(const std::string& base = "/tmp") {
    std::string pattern = base + "/upgrade-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    if (made) path_ = made;
  }
  ~TempDir() { remove_tree(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream f(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // The names of the files in the directory.
  std::set<std::string> names() const {
    std::set<std::string> out;
    if (DIR* d = opendir(path_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          out.insert(e->d_name);
      closedir(d);
    }
    return out;
  }

 private:
  static void remove_tree(const std::string& p) {
    if (p.empty()) return;
    if (DIR* d = opendir(p.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string full = p + "/" + n;
        struct stat st;
        if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          remove_tree(full);
        else
          unlink(full.c_str());
      }
      closedir(d);
    }
    rmdir(p.c_str());
  }
  std::string path_;
};

// The real files of a directory, with failures on request.
class FaultyFiles : public Files {
 public:
  explicit FaultyFiles(const std::string& root) : disk_(root) {}

  // Writes of the new file fail with ENOSPC once this many bytes are written.
  long write_limit = -1;
  // Reads of the old file fail with EIO once this many bytes are read.
  long read_limit = -1;
  // Errors for the backup and the final rename (0: they work).
  int keep_error = 0;
  int replace_error = 0;

  std::unique_ptr<Input> open(const std::string& path, int& err) override {
    auto in = disk_.open(path, err);
    if (!in || read_limit < 0) return in;
    return std::make_unique<LimitedInput>(std::move(in), read_limit);
  }
  bool exists(const std::string& path) override { return disk_.exists(path); }
  std::unique_ptr<Output> create_beside(const std::string& path, std::string& temp,
                                        int& err) override {
    auto out = disk_.create_beside(path, temp, err);
    if (!out || write_limit < 0) return out;
    return std::make_unique<LimitedOutput>(std::move(out), write_limit);
  }
  int keep_copy(const std::string& path, const std::string& backup) override {
    return keep_error ? keep_error : disk_.keep_copy(path, backup);
  }
  int replace(const std::string& from, const std::string& to) override {
    return replace_error ? replace_error : disk_.replace(from, to);
  }
  void remove(const std::string& path) override { disk_.remove(path); }

 private:
  class LimitedInput : public Input {
   public:
    LimitedInput(std::unique_ptr<Input> in, long limit) : in_(std::move(in)), left_(limit) {}
    size_t read(uint8_t* buf, size_t n) override {
      if (static_cast<long>(n) > left_) {
        size_t got = in_->read(buf, static_cast<size_t>(left_));
        left_ = 0;
        error_ = EIO;
        return got;
      }
      left_ -= static_cast<long>(n);
      return in_->read(buf, n);
    }
    int error() const override { return error_ ? error_ : in_->error(); }

   private:
    std::unique_ptr<Input> in_;
    long left_;
    int error_ = 0;
  };

  class LimitedOutput : public Output {
   public:
    LimitedOutput(std::unique_ptr<Output> out, long limit) : out_(std::move(out)), left_(limit) {}
    bool write(const uint8_t* buf, size_t n) override {
      if (static_cast<long>(n) > left_) {
        out_->write(buf, static_cast<size_t>(left_));
        left_ = 0;
        error_ = ENOSPC;
        return false;
      }
      left_ -= static_cast<long>(n);
      return out_->write(buf, n);
    }
    bool finish() override { return error_ == 0 && out_->finish(); }
    int error() const override { return error_ ? error_ : out_->error(); }

   private:
    std::unique_ptr<Output> out_;
    long left_;
    int error_ = 0;
  };

  Disk disk_;
};

}  // namespace upgrade::testing
