// The ROSTA command: the import of an echo list into CONVERTS.DAT, entry by
// entry with the echo editor at hand, and the choice between the import, the
// browsing index and the browser (see rosta.h).
#include "commands/rosta.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/result.h"
#include "commands/echo_editor.h"
#include "exchange/common.h"
#include "exchange/rosta.h"
#include "exchange/rosta_index.h"
#include "listing/display.h"
#include "platform/durable.h"
#include "ui/prompts.h"

namespace commands {

using namespace exchange;
using platform::out;
using platform::Whence;

namespace {

// A file that holds one record and stands just past it: the echo editor
// works on an echo-list entry through it as on a database of one record, so
// its saves land here and its moves to other records find none.
class OneRecordFile : public platform::File {
 public:
  explicit OneRecordFile(const db::v3echo& rec) : data_(db::encoded(rec)), pos_(data_.size()) {}
  size_t read(void* buf, size_t n) override {
    size_t k = pos_ < data_.size() ? std::min(n, data_.size() - pos_) : 0;
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  size_t write(const void* buf, size_t n) override {
    // Never grows: only the one record can be written over.
    size_t k = pos_ < data_.size() ? std::min(n, data_.size() - pos_) : 0;
    std::memcpy(data_.data() + pos_, buf, k);
    pos_ += k;
    return k;
  }
  bool seek(int64_t offset, Whence whence) override {
    int64_t base = whence == Whence::kSet ? 0
                   : whence == Whence::kCur ? static_cast<int64_t>(pos_)
                                            : static_cast<int64_t>(data_.size());
    if (base + offset < 0) return false;
    pos_ = static_cast<size_t>(base + offset);
    return true;
  }
  int64_t tell() override { return static_cast<int64_t>(pos_); }
  int64_t length() override { return static_cast<int64_t>(data_.size()); }
  bool flush() override { return true; }
  bool truncate(int64_t) override { return false; }

  db::v3echo record() const {
    db::v3echo rec;
    db::decode(reinterpret_cast<const uint8_t*>(data_.data()), rec);
    return rec;
  }

 private:
  std::string data_;
  size_t pos_;
};

// Puts the open database `db` and its index aside while the editor works on
// an echo-list entry, and back afterwards, however the editor is left.
class DatabaseAside {
 public:
  DatabaseAside(db::Database& db, std::unique_ptr<platform::File> stand_in)
      : db_(db), saved_(std::move(db)) {
    db_ = db::Database();
    db_.attach(std::move(stand_in));
    // The stand-in index names the entry, as the index of its one record.
    db_.load_index();
    db_.set_current(0);
  }
  ~DatabaseAside() { db_ = std::move(saved_); }
  DatabaseAside(const DatabaseAside&) = delete;
  DatabaseAside& operator=(const DatabaseAside&) = delete;

 private:
  db::Database& db_;
  db::Database saved_;
};

// Lets the user edit `entry` with the echo editor. The editor sees a
// database of this one record: what it saves stays with the entry, and the
// session's database is neither written nor read meanwhile.
int edit_entry(db::Session& s, db::v3echo& entry) {
  auto sandbox = std::make_unique<OneRecordFile>(entry);
  OneRecordFile* file = sandbox.get();
  {
    DatabaseAside aside(s.db, std::move(sandbox));
    db::v3echo current = entry;
    if (int r = edit_echo(s, current); base::ends_run(r)) return r;
    entry = file->record();
  }
  return 0;
}

bool same_file(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  std::string x = platform::fs().absolute_path(a), y = platform::fs().absolute_path(b);
  return x.size() == y.size() && strncasecmp(x.data(), y.data(), x.size()) == 0;
}

}  // namespace

int import_rosta(db::Session& s, const std::string& path, bool ask_questions) {
  base::log_message("Importing %s and creating \"CONVERTS.DAT\"", path.c_str());
  auto list = platform::fs().open(path, "rb");
  if (!list || platform::fs().is_directory(path)) {
    report_missing_list(path);
    return base::end_run(base::kExitOk);
  }
  // Creating CONVERTS.DAT anew must never empty the open database.
  if (same_file(kConvertsFile, db::text(s.cfg.database))) {
    platform::print(out(), "Can't create %s: it is the open database\n", kConvertsFile);
    return base::end_run(base::kExitOk);
  }
  // CONVERTS.DAT is made anew beside the old one and takes its place when the
  // run ends: a run that stops part-way (a crash, a full disk) leaves the
  // old file whole.
  bool created = false;
  std::optional<platform::FileError> write_error;
  // The records go to the new file in blocks, one after the other; the file
  // only ever holds whole records, so a failed write is cut back to the last
  // whole one.
  constexpr size_t kRecordsPerWrite = 64;
  std::string pending;
  int64_t committed = 0;
  auto write_pending = [&](platform::File& converts) {
    if (pending.empty()) return true;
    const size_t done = converts.write(pending.data(), pending.size());
    if (done == pending.size()) {
      committed += static_cast<int64_t>(done);
      pending.clear();
      return true;
    }
    write_error = platform::FileError{kConvertsFile, platform::fs().last_error()};
    committed += static_cast<int64_t>(done - done % kRecLen);
    converts.truncate(committed);
    pending.clear();
    return false;
  };
  // A question that ends the run (Ctrl-C, the end of input) ends the import
  // as Quit does: the entries taken so far are the result, and the run
  // stops once CONVERTS.DAT holds them. One that ends it in the editor ends
  // the writing there: the new file is dropped and the old one stays.
  int stopped = 0;
  auto e = platform::replace_file(
      platform::fs(), {kConvertsFile, kConvertsWorkFile, "", true},
      [&](platform::File& converts) {
        created = true;
        RostaReader in(*list);
        std::string line;
        for (;;) {
          int64_t at = in.tell();
          if (!in.raw_line(line)) break;
          bool skip_next = false;
          if (!is_preamble_line(line, skip_next)) {
            in.seek(at);
            break;
          }
          if (skip_next) in.raw_line(line);
        }

        db::v3echo entry;
        while (read_rosta_entry(s.cfg, entry, in, s.rosta_mod_count) == 0) {
          if (platform::check_interrupt()) break;  // Ctrl-C: stop between two entries
          if (!ask_questions) {
            platform::print(out(), "\n%s", std::string(db::text(entry.areatag)).c_str());
          } else {
            listing::show_long(entry, out());
            const int answer = ui::ask("\nSkip/Edit/Next/Quit? (s/e/N/q)", "SENQ\r");
            if (base::ends_run(answer)) {
              stopped = answer;
              break;
            }
            if (answer == 1) continue;
            if (answer == 4) break;
            if (answer == 2) {
              if (int r = edit_entry(s, entry); base::ends_run(r)) {
                stopped = r;
                return false;
              }
            }
          }
          entry.version = db::kRecordVersion;
          // A record that cannot be written is taken back whole; the records
          // before it are the import's result, as far as it went.
          const size_t at = pending.size();
          pending.resize(at + kRecLen);
          db::encode(entry, reinterpret_cast<uint8_t*>(pending.data() + at));
          if (pending.size() >= kRecordsPerWrite * kRecLen && !write_pending(converts)) break;
        }
        write_pending(converts);
        return converts.flush();
      });
  if (stopped != 0) return stopped;
  if (!e && !write_error) return 0;
  if (!created) {
    platform::print(out(), "Can't create %s\n", kConvertsFile);
    base::log_message("Can't create %s: %s", e->path.c_str(), e->reason.c_str());
    return base::end_run(base::kExitOk);
  }
  if (write_error) {
    platform::print(out(), "\nError writing %s\n", kConvertsFile);
    base::log_message("Error writing %s", kConvertsFile);
  }
  const platform::FileError& failure = e ? *e : *write_error;
  base::report_write_failure(failure.path, failure.reason);
  return 1;
}

int rosta_command(db::Session& s) {
  std::string word(s.arg(2));
  if (strcasecmp(word.c_str(), "INDEX") == 0) return build_rosta_index(s.cfg, std::string(s.arg(3)));
  if (strcasecmp(word.c_str(), "BROWSE") == 0) return browse_rosta(s, "BROWSE", s.rosta_mod_count);
  // "ROSTA /N" names no file: the switch is not the file.
  if (word.empty() || is_switch_word(word)) word = kDefaultRostaFile;
  bool ask_questions = !switch_given(s.joined_command_line(), 'N');
  return import_rosta(s, word, ask_questions);
}

}  // namespace commands
