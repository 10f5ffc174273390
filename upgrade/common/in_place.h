// Converting a data file in place, for both upgraders: the few file
// operations they need (Files, with Disk as the real one on POSIX) and the
// one conversion procedure that every conversion follows.
//
// The procedure never leaves the user without either the old file or a
// complete new one. The converted records are written to a new file beside
// the old one and flushed to the disk; only then does the backup name get the
// old contents (a hard link, or a copy where links cannot be made, and never
// over an existing file), and the new file is renamed over the old name in
// one step. Any failure before that rename removes what was made and leaves
// the old file as it was.
//
// Paths are DOS paths as the data files hold them: "\" or "/" separate the
// parts, and an existing file is found whatever the letter case of its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace upgrade {

// --- file access -------------------------------------------------------------

class Input {
 public:
  virtual ~Input() = default;
  // Reads up to n bytes; fewer only at the end of the file or after an error.
  virtual size_t read(uint8_t* buf, size_t n) = 0;
  // The errno of a failed read, 0 if every read worked.
  virtual int error() const = 0;
};

class Output {
 public:
  virtual ~Output() = default;
  virtual bool write(const uint8_t* buf, size_t n) = 0;
  // Writes out what is buffered, flushes the file to the disk and closes it.
  virtual bool finish() = 0;
  virtual int error() const = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // Opens an existing file for reading; nullptr and err set on failure.
  virtual std::unique_ptr<Input> open(const std::string& path, int& err) = 0;
  virtual bool exists(const std::string& path) = 0;
  // Creates a new, empty file in the directory of `path` under a fresh name,
  // which is stored in `temp` (a name the other operations accept).
  virtual std::unique_ptr<Output> create_beside(const std::string& path, std::string& temp,
                                                int& err) = 0;
  // Gives `backup` the contents of `path`, never replacing an existing file.
  // 0, EEXIST when the backup exists, or another errno.
  virtual int keep_copy(const std::string& path, const std::string& backup) = 0;
  // Renames `from` over `to` in one step. 0 or an errno.
  virtual int replace(const std::string& from, const std::string& to) = 0;
  virtual void remove(const std::string& path) = 0;
};

// The real files. Relative paths are taken from `root` (the current
// directory when it is empty).
class Disk : public Files {
 public:
  explicit Disk(std::string root = "") : root_(std::move(root)) {}

  std::unique_ptr<Input> open(const std::string& path, int& err) override;
  bool exists(const std::string& path) override;
  std::unique_ptr<Output> create_beside(const std::string& path, std::string& temp,
                                        int& err) override;
  int keep_copy(const std::string& path, const std::string& backup) override;
  int replace(const std::string& from, const std::string& to) override;
  void remove(const std::string& path) override;

 private:
  std::string real(const std::string& path) const;
  static int copy_file(const std::string& from, const std::string& to);

  std::string root_;
};

// --- the conversion ----------------------------------------------------------

// What a look at the start of the file decides.
// kAlreadyNewer: a file of a later version than the one this conversion makes.
enum class Verdict { kConvert, kAlreadyDone, kAlreadyNewer, kWrongVersion };

// How a conversion ended.
enum class Result { kConverted, kAlreadyDone, kWrongVersion, kBackupExists, kFailed };

struct Job {
  std::string path;    // the file to convert, as given
  std::string backup;  // the fixed backup name
  // The texts, written exactly as they are.
  std::string already_done, already_newer, wrong_version, converting, saving_backup,
      backup_exists;
  size_t in_size = 0;       // bytes of one old record
  size_t out_size = 0;      // bytes of one new record
  bool one_record = false;  // a configuration: one record, which may be short
  // Looks at the first record: `got` bytes were read (at most in_size).
  std::function<Verdict(const uint8_t* first, size_t got)> check;
  // Builds one new record from one old record of in_size bytes.
  std::function<void(const uint8_t* in, uint8_t* out)> convert;
};

// Converts job.path as the procedure above describes, printing the job's
// texts to `out`.
Result convert_in_place(Files& files, const Job& job, std::ostream& out);

}  // namespace upgrade
