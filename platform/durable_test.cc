// The durable replace and the complete-or-absent creation, on the fake file
// system (full disk, planted names) and once on the real one (a planted
// symbolic link at the work name, a fifo as the target).
#include "platform/durable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/fake.h"

namespace platform {
namespace {

// The string is captured by value, so the writer stays usable after the argument is gone. Its
// result is whatever put() returns, and false makes write_new() drop the work file.
auto writes(std::string data) {
  return [data](File& f) { return f.put(data); };
}

TEST(ReplaceFile, PutsTheNewVersionInPlaceAndKeepsOrDropsTheBackup) {
  for (bool keep : {true, false}) {
    FakeFileSystem fs;
    fs.add_file("DB.DAT", "old");
    auto e = replace_file(fs, {"DB.DAT", "db.srt", "db.bak", keep}, writes("new"));
    ASSERT_FALSE(e) << e->text();
    EXPECT_EQ(fs.contents("DB.DAT"), "new");
    // The fake looks names up through key(), so "db.srt" and "DB.SRT" are one file; it is gone
    // because the rename moved it onto the target.
    EXPECT_FALSE(fs.contents("db.srt"));
    EXPECT_EQ(fs.contents("db.bak").has_value(), keep);
    if (keep) {
      EXPECT_EQ(fs.contents("db.bak"), "old");
    }
    // One file sync, because the hard link succeeds and copy_file(), which syncs its own output,
    // is not needed. The directory sync follows the rename.
    EXPECT_EQ(fs.syncs, 1);
    EXPECT_EQ(fs.dir_syncs, 1);
  }
}

// With no old file there is nothing to back up: a kMissing target skips both backup steps, so
// naming a backup neither fails nor creates one.
TEST(ReplaceFile, CreatesAMissingTarget) {
  FakeFileSystem fs;
  ASSERT_FALSE(replace_file(fs, {"NEW.CFG", "NEW.TMP", "NEW.BAK"}, writes("x")));
  EXPECT_EQ(fs.contents("NEW.CFG"), "x");
  EXPECT_FALSE(fs.contents("NEW.BAK"));
}

TEST(ReplaceFile, AFullDiskLeavesTheTargetAsItWas) {
  FakeFileSystem fs;
  fs.add_file("DB.DAT", "old contents");
  // The budget counts bytes: of the 12 in "new contents", 3 fit and the writer reports failure.
  fs.fail_writes_after(3);
  auto e = replace_file(fs, {"DB.DAT", "db.srt", "db.bak"}, writes("new contents"));
  ASSERT_TRUE(e);
  // The error names the work file, where the write failed, and its reason is taken before the
  // clean-up calls that could change last_error().
  EXPECT_EQ(e->text(), "db.srt: No space left on device");
  EXPECT_EQ(fs.contents("DB.DAT"), "old contents");
  EXPECT_FALSE(fs.contents("db.srt"));
  // The backup name is given only after the new version is written and synced, so this failure
  // comes too early to leave one.
  EXPECT_FALSE(fs.contents("db.bak"));
}

TEST(ReplaceFile, RefusesWhatItMustNotTouch) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to this plain function pointer; each gets the
    // fresh fake of its own case.
    void (*plant)(FakeFileSystem&);
    const char* error;
  } cases[] = {
      {"target is a link", [](FakeFileSystem& f) { f.links["DB.DAT"] = "/etc/passwd"; },
       "DB.DAT: is not a regular file"},
      {"target is a fifo", [](FakeFileSystem& f) { f.specials.insert("DB.DAT"); },
       "DB.DAT: is not a regular file"},
      {"backup exists", [](FakeFileSystem& f) { f.add_file("db.bak", "keep me"); },
       "db.bak: already exists"},
      {"work name is a fifo", [](FakeFileSystem& f) { f.specials.insert("DB.SRT"); },
       "db.srt: is in the way and is not a regular file"},
  };
  for (const auto& c : cases) {
    FakeFileSystem fs;
    // These two cases plant the target itself as a link or fifo, so no regular file is added under
    // the same name.
    if (std::string(c.name) != "target is a link" && std::string(c.name) != "target is a fifo")
      fs.add_file("DB.DAT", "old");
    c.plant(fs);
    auto e = replace_file(fs, {"DB.DAT", "db.srt", "db.bak"}, writes("new"));
    ASSERT_TRUE(e) << c.name;
    EXPECT_EQ(e->text(), c.error) << c.name;
    // contents() sees regular files alone, so the link and fifo cases have no bytes to compare.
    if (fs.contents("DB.DAT")) {
      EXPECT_EQ(fs.contents("DB.DAT"), "old") << c.name;
    }
  }
}

TEST(CreateComplete, AppearsOnlyWhenWhole) {
  FakeFileSystem fs;
  // The returned optional holds an error, so ASSERT_TRUE means failure: the temporary file cannot
  // be created without its directory.
  ASSERT_TRUE(create_complete(fs, "MAIL/1.MSG", "MAIL/1.TMP", writes("msg")));
  EXPECT_FALSE(fs.contents("MAIL/1.MSG"));  // no MAIL directory
  fs.make_directory("MAIL");
  ASSERT_FALSE(create_complete(fs, "MAIL/1.MSG", "MAIL/1.TMP", writes("msg")));
  EXPECT_EQ(fs.contents("MAIL/1.MSG"), "msg");
  EXPECT_FALSE(fs.contents("MAIL/1.TMP"));
  // One of the three bytes fits, so the temporary file is removed before any rename is tried.
  fs.fail_writes_after(1);
  ASSERT_TRUE(create_complete(fs, "MAIL/2.MSG", "MAIL/2.TMP", writes("msg")));
  EXPECT_FALSE(fs.contents("MAIL/2.MSG"));
  EXPECT_FALSE(fs.contents("MAIL/2.TMP"));
  // An existing message is never replaced.
  fs.fail_writes_after(-1);
  // Refused by the first kind() check, before a temporary file is made.
  EXPECT_TRUE(create_complete(fs, "MAIL/1.MSG", "MAIL/1.TMP", writes("other")));
  EXPECT_EQ(fs.contents("MAIL/1.MSG"), "msg");
}

// A file written in steps: created under its temporary name (a stale one
// from a crash goes first), it gets its final name only when finished, and a
// file that took the final name meanwhile is kept.
TEST(CreateComplete, InTwoHalves) {
  FakeFileSystem fs;
  fs.make_directory("MAIL");
  fs.add_file("MAIL/2.MSG.TMP", "stale");
  FileError e;
  auto f = begin_complete(fs, "MAIL/2.MSG.TMP", e);
  ASSERT_TRUE(f);
  // An empty string, not nullopt: the file exists, and the stale bytes are gone.
  EXPECT_EQ(fs.contents("MAIL/2.MSG.TMP"), "");
  f->put("whole");
  EXPECT_FALSE(fs.contents("MAIL/2.MSG"));
  // finish_complete() also resets f, which closes the file before the rename and leaves the
  // pointer free for the next round.
  ASSERT_FALSE(finish_complete(fs, f, "MAIL/2.MSG.TMP", "MAIL/2.MSG"));
  EXPECT_EQ(fs.contents("MAIL/2.MSG"), "whole");
  EXPECT_FALSE(fs.contents("MAIL/2.MSG.TMP"));
  EXPECT_EQ(fs.syncs, 1);

  f = begin_complete(fs, "MAIL/3.MSG.TMP", e);
  f->put("mine");
  // The name is taken between the two halves, so the sync succeeds and it is the no-replace rename
  // that fails.
  fs.add_file("MAIL/3.MSG", "theirs");
  EXPECT_TRUE(finish_complete(fs, f, "MAIL/3.MSG.TMP", "MAIL/3.MSG"));
  EXPECT_EQ(fs.contents("MAIL/3.MSG"), "theirs");
  EXPECT_FALSE(fs.contents("MAIL/3.MSG.TMP"));

  // The set is filled directly, so the entry must already be in key() form: upper case with
  // forward slashes. clear_work_name() removes regular files and links, but not this.
  fs.specials.insert("MAIL/4.MSG.TMP");
  EXPECT_FALSE(begin_complete(fs, "MAIL/4.MSG.TMP", e));
  EXPECT_EQ(e.text(), "MAIL/4.MSG.TMP: is in the way and is not a regular file");
}

// A writer that breaks off part-way (an exception) takes its work
// file with it; the target stays as it was.
TEST(ReplaceFile, AnExceptionInTheWriterRemovesTheWorkFile) {
  FakeFileSystem fs;
  fs.add_file("DB.DAT", "old");
  EXPECT_THROW(replace_file(fs, {"DB.DAT", "db.srt", ""},
                            [](File& f) -> bool {
                              f.put("half");
                              // Throwing an int shows that the clean-up catches any type and
                              // rethrows it unchanged.
                              throw 9;
                            }),
               int);
  EXPECT_EQ(fs.contents("DB.DAT"), "old");
  EXPECT_FALSE(fs.contents("db.srt"));
}

// Runs the replace on the real file system, in a temporary directory made for each test and
// removed afterwards.
class RealReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brindle-durable-XXXXXX";
    // mkdtemp() writes the chosen name over the X's, so the template must be a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
};

TEST_F(RealReplace, APlantedLinkAtTheWorkNameIsNeverFollowed) {
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before
  // replace_file() runs.
  std::ofstream(path("outside")) << "precious";
  std::ofstream(path("DB.DAT")) << "old";
  ASSERT_EQ(symlink(path("outside").c_str(), path("db.srt").c_str()), 0);
  auto& fs = real_file_system();
  auto e = replace_file(fs, {path("DB.DAT"), path("db.srt"), path("db.bak"), false},
                        writes("new"));
  ASSERT_FALSE(e) << e->text();
  EXPECT_EQ(read(path("outside")), "precious");
  EXPECT_EQ(read(path("DB.DAT")), "new");
  // lstat() reports on the name itself; stat() would follow a link and could not tell it from a
  // regular file.
  struct stat st;
  ASSERT_EQ(lstat(path("DB.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // keep_backup is false, so the backup name must be gone once the replace is done.
  EXPECT_NE(lstat(path("db.bak").c_str(), &st), 0);
}

// The target's kind is checked before any file is opened or created, so the fifo stays and no work
// file appears.
TEST_F(RealReplace, AFifoTargetIsRefusedAndKept) {
  ASSERT_EQ(mkfifo(path("DB.DAT").c_str(), 0600), 0);
  auto& fs = real_file_system();
  auto e = replace_file(fs, {path("DB.DAT"), path("db.srt"), ""}, writes("new"));
  ASSERT_TRUE(e);
  struct stat st;
  ASSERT_EQ(lstat(path("DB.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_NE(lstat(path("db.srt").c_str(), &st), 0);
}

}  // namespace
}  // namespace platform
