// Test fixture of the exchange commands: an open database and other record
// files in the fake file system, the history file and the log, and a file
// wrapper that fails one chosen write half-way.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "db/test_session.h"
#include "platform/fake.h"

namespace exchange::testing {

inline db::v3echo echo(const char* tag, const char* group = "", int8_t status = db::kActive) {
  db::v3echo e;
  e.version = 3;
  db::set_text(e.areatag, tag);
  db::set_text(e.group, group);
  db::set_text(e.ShortDesc, std::string("About ") + tag);
  e.ActiveStatus = status;
  e.update = {1999, 9, 9};
  return e;
}

inline std::string bytes_of(const std::vector<db::v3echo>& records) {
  std::string s;
  for (const auto& r : records) s += db::encoded(r);
  return s;
}

// Today in the fixture, as a stored date (year, day, month).
inline const db::date kToday{2026, 23, 12};

// A file that passes everything on to another, except that its write number
// `fail_at` (counting from 1) writes only half of what it is given.
class HalfWriteFile : public platform::File {
 public:
  HalfWriteFile(std::unique_ptr<platform::File> inner, int fail_at)
      : inner_(std::move(inner)), fail_at_(fail_at) {}
  size_t read(void* b, size_t n) override { return inner_->read(b, n); }
  size_t write(const void* b, size_t n) override {
    if (++writes_ == fail_at_) return inner_->write(b, n / 2);
    return inner_->write(b, n);
  }
  bool seek(int64_t o, platform::Whence w) override { return inner_->seek(o, w); }
  int64_t tell() override { return inner_->tell(); }
  int64_t length() override { return inner_->length(); }
  bool flush() override { return inner_->flush(); }
  bool truncate(int64_t len) override { return inner_->truncate(len); }

 private:
  std::unique_ptr<platform::File> inner_;
  int fail_at_;
  int writes_ = 0;
};

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    p.clock.set(2026, 12, 23, 10, 0);
    db::set_text(session.cfg.ListKeeper.name, "Jo Moderator");
    session.cfg.ListKeeper.zone = 2;
    db::set_text(session.cfg.database, "BRINDLE.DAT");
    db::set_text(session.cfg.logfile, "BRINDLE.LOG");
    ASSERT_EQ(base::open_log(db::text(session.cfg.logfile)), 0);
  }
  void TearDown() override { reset_state(); }

  void open_db(const std::vector<db::v3echo>& records) {
    p.fs.add_file("BRINDLE.DAT", bytes_of(records));
    session.db.open("BRINDLE.DAT", false);
    ASSERT_TRUE(session.db.is_open());
    ASSERT_EQ(db::build_index(session.db, test_echo), 0);
    p.console.clear_output();
  }

  // The command line as the program would have it: slot 1 the command.
  void command(const std::vector<std::string>& words) {
    for (int i = 1; i < db::Session::kArgSlots; ++i) session.set_arg(i, "");
    for (size_t i = 0; i < words.size(); ++i) session.set_arg(static_cast<int>(i + 1), words[i]);
    session.arg_count = static_cast<int>(words.size() + 1);
  }

  std::vector<db::v3echo> records(const char* file = "BRINDLE.DAT") {
    std::vector<db::v3echo> v;
    std::string s = p.fs.contents(file).value_or("");
    for (size_t at = 0; at + db::v3echo::kEncodedLength <= s.size();
         at += db::v3echo::kEncodedLength) {
      db::v3echo e;
      db::decode(reinterpret_cast<const uint8_t*>(s.data() + at), e);
      v.push_back(e);
    }
    return v;
  }
  std::vector<std::string> tags(const char* file) {
    std::vector<std::string> v;
    for (const auto& r : records(file)) v.emplace_back(db::text(r.areatag));
    return v;
  }
  std::vector<db::HistoryEntry> history() {
    std::vector<db::HistoryEntry> v;
    std::string s = p.fs.contents("TALWORTH.HIS").value_or("");
    for (size_t at = 0; at + 86 <= s.size(); at += 86) {
      db::HistoryEntry e;
      db::decode(reinterpret_cast<const uint8_t*>(s.data() + at), e);
      v.push_back(e);
    }
    return v;
  }
  // "tag action name" of every entry after the file's own first one.
  std::vector<std::string> history_lines() {
    std::vector<std::string> v;
    auto h = history();
    for (size_t i = 1; i < h.size(); ++i)
      v.push_back(std::string(db::text(h[i].tag)) + " " + std::string(db::text(h[i].action)) +
                  " " + std::string(db::text(h[i].name)));
    return v;
  }
  // The index must always describe the file.
  void expect_index_matches_file() {
    auto stored = records();
    ASSERT_EQ(session.db.size(), stored.size());
    EXPECT_EQ(session.db.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
      EXPECT_EQ(std::string(std::string(session.db.tag(i))), std::string(db::text(stored[i].areatag)));
  }
  std::string log() { return p.fs.contents("BRINDLE.LOG").value_or(""); }
  std::string output() { return p.console.output(); }
  bool shows(const std::string& text) { return output().find(text) != std::string::npos; }

  platform::FakePlatform p;
};

}  // namespace exchange::testing
