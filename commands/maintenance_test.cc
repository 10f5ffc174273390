// SORT, PACK and AUTO on databases in the fake file system, including what a
// full disk, a failing rename or a read error leaves behind: the moderator's
// records must always survive under the database's own name.
#include "commands/maintenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>

#include "db/database.h"
#include "db/history.h"
#include "db/test_session.h"
#include "base/log.h"
#include "platform/fake.h"

namespace {

using db::v3echo;
using platform::File;

// Builds a record whose fields hold known non-zero values, so one lost or altered in a rewrite
// shows when records are compared whole. The status and rule file are parameters because PACK
// decides by them.
v3echo echo(const std::string& tag, int8_t status = db::kActive, const char* rules = "") {
  v3echo e;
  e.version = 3;
  db::set_text(e.areatag, tag);
  db::set_text(e.ShortDesc, "About " + tag);
  db::set_text(e.LongDesc, "The long description of " + tag);
  db::set_text(e.RuleFile, rules);
  e.ActiveStatus = status;
  e.Warnings = 2;
  e.traffic = 77;
  // db::date lists year, day, month, so this is 1 December 2026. Against the fixture's clock it is
  // 22 days old, inside the 30-day period that the AUTO tests set.
  e.update = {2026, 1, 12};
  db::set_text(e.Mod[0].name, "Mo Derator");
  e.Mod[0].zone = 2;
  e.Mod[0].net = 250;
  e.Mod[0].node = 7;
  return e;
}

// Joins the encoded records with nothing between them, which is the layout of a database file. An
// empty list gives an empty string, that is, a database with no echoes.
std::string bytes_of(const std::vector<v3echo>& records) {
  std::string s;
  for (const auto& r : records) s += db::encoded(r);
  return s;
}

// Decodes whole records and ignores an incomplete one at the end: 5000 bytes give two records of
// 2481 and the last 38 bytes are dropped. A test that must notice a wrong file length has to
// compare sizes or bytes as well.
std::vector<v3echo> records_in(const std::string& bytes) {
  std::vector<v3echo> v;
  for (size_t at = 0; at + v3echo::kEncodedLength <= bytes.size(); at += v3echo::kEncodedLength) {
    v3echo e;
    db::decode(reinterpret_cast<const uint8_t*>(bytes.data() + at), e);
    v.push_back(e);
  }
  return v;
}

std::vector<std::string> tags_in(const std::string& bytes) {
  std::vector<std::string> v;
  for (const auto& e : records_in(bytes)) v.emplace_back(db::text(e.areatag));
  return v;
}

// A file whose reads stop working after a number of bytes, and whose write
// number `half_write` (counting from 1) stops half-way.
class FlakyFile : public File {
 public:
  // Takes over the inner file. The budget counts bytes over all reads of this object, wherever
  // they are made in the file; the default half_write of 0 matches no write, since the count
  // starts at 1.
  FlakyFile(std::unique_ptr<File> inner, int64_t budget, int half_write = 0)
      : inner_(std::move(inner)), budget_(budget), half_write_(half_write) {}
  size_t read(void* buf, size_t n) override {
    // The read that crosses the limit is cut short rather than refused. With a budget of 2581, a
    // first read of 2481 bytes is whole, the next returns 100 and every later one returns 0.
    size_t k = std::min<size_t>(n, static_cast<size_t>(budget_));
    budget_ -= static_cast<int64_t>(k);
    return k == 0 ? 0 : inner_->read(buf, k);
  }
  size_t write(const void* buf, size_t n) override {
    // Half the bytes do reach the inner file, so the caller has a damaged record to repair, not
    // just an error to report. Later writes pass whole, so a repair can succeed.
    return inner_->write(buf, ++writes_ == half_write_ ? n / 2 : n);
  }
  bool seek(int64_t o, platform::Whence w) override { return inner_->seek(o, w); }
  int64_t tell() override { return inner_->tell(); }
  int64_t length() override { return inner_->length(); }
  bool flush() override { return inner_->flush(); }
  bool truncate(int64_t len) override { return inner_->truncate(len); }

 private:
  std::unique_ptr<File> inner_;
  int64_t budget_;
  int half_write_;
  int writes_ = 0;
};

// The fake file system with renames that can be made to fail (by their
// number, counting from 1; the backup link and the replace of the durable
// rewrite count as renames) and one file whose reads can be made to fail.
class FlakyFs : public platform::FakeFileSystem {
 public:
  bool rename(std::string_view from, std::string_view to) override {
    // The counter is shared by rename, link and replace, and it advances even when the call is
    // made to fail. In the durable rewrite number 1 is the backup link and number 2 the replace,
    // so {2} fails after the backup has been made.
    if (failing_renames.count(++renames)) return false;
    return FakeFileSystem::rename(from, to);
  }
  bool link(std::string_view from, std::string_view to) override {
    if (failing_renames.count(++renames)) return false;
    return FakeFileSystem::link(from, to);
  }
  bool replace(std::string_view from, std::string_view to) override {
    if (failing_renames.count(++renames)) return false;
    return FakeFileSystem::replace(from, to);
  }
  std::unique_ptr<File> create_new(std::string_view path) override {
    // Work files are created through create_new and other files through open, so both must look at
    // the refused set or a refused path could still be made one way. Paths are compared by key, as
    // the fake file system does for its own files.
    if (refused.count(key(path))) return nullptr;
    return FakeFileSystem::create_new(path);
  }
  std::unique_ptr<File> open(std::string_view path, std::string_view mode) override {
    if (refused.count(key(path))) return nullptr;
    auto f = FakeFileSystem::open(path, mode);
    // The wrapper is put on when the file is opened, with a fresh budget each time. Setting
    // flaky_path, read_budget or half_write does nothing to a file that is already open; a test
    // must set them first or open the file again.
    if (f && (read_budget >= 0 || half_write > 0) && key(path) == key(flaky_path))
      return std::make_unique<FlakyFile>(std::move(f), read_budget >= 0 ? read_budget : INT64_MAX,
                                         half_write);
    return f;
  }
  std::set<int> failing_renames;
  std::set<std::string> refused;  // keys of paths that cannot be opened
  int renames = 0;
  std::string flaky_path;
  // A negative budget means reads are not limited, whereas 0 would make the very first read fail.
  int64_t read_budget = -1;
  int half_write = 0;  // see FlakyFile
};

// Reads the history file as entries of 86 bytes. A missing file gives an empty list, so an empty
// result shows that no command has recorded anything; once there are entries, the first is the
// creation entry.
std::vector<db::HistoryEntry> history(const platform::FakeFileSystem& fs) {
  std::vector<db::HistoryEntry> v;
  auto s = fs.contents("TALWORTH.HIS");
  if (!s) return v;
  for (size_t at = 0; at + 86 <= s->size(); at += 86) {
    db::HistoryEntry e;
    db::decode(reinterpret_cast<const uint8_t*>(s->data() + at), e);
    v.push_back(e);
  }
  return v;
}

class MaintenanceTest : public ::testing::Test {
 protected:
  // Tests with several cases call TearDown and SetUp again inside one test. Neither removes files
  // from fs, so such tests erase the old database or clear the files themselves.
  void SetUp() override {
    // The fakes must be in place first, because everything below that reaches the disk, such as
    // opening the log, goes through the installed platform.
    platform::install(&fs, &p.console, &p.clock);
    reset_state();
    // The clock takes month before day, unlike db::date: this is 23 December 2026, the date AUTO
    // must write as {2026, 23, 12}.
    p.clock.set(2026, 12, 23, 10, 0);
    // This is a reference into the configuration, so its name and address must be filled in before
    // it is copied to the other two nodes below. OtherListKeeper then gets its own name and node
    // number and differs from the sender.
    db::Node& me = session.cfg.ListKeeper;
    db::set_text(me.name, "Jo Moderator");
    me.zone = 2;
    me.net = 250;
    me.node = 101;
    session.cfg.OtherListKeeper = me;
    db::set_text(session.cfg.OtherListKeeper.name, "Fernholm");
    session.cfg.OtherListKeeper.node = 1;
    session.cfg.SubmitFrom = me;
    db::set_text(session.cfg.database, "BRINDLE.DAT");
    db::set_text(session.cfg.rulepath, "RULES\\");
    db::set_text(session.cfg.mailpath, "MAIL\\");
    db::set_text(session.cfg.logfile, "BRINDLE.LOG");
    fs.make_directory("RULES");
    fs.make_directory("MAIL");
    ASSERT_EQ(base::open_log(db::text(session.cfg.logfile)), 0);
  }
  void TearDown() override { reset_state(); }

  // Writes the file, points the configuration at it, opens it and indexes it, in that order. The
  // result of open is not looked at here; the index check that follows is what stops the helper
  // when the database cannot be read.
  void open_db(const std::vector<v3echo>& records, const std::string& path = "BRINDLE.DAT") {
    fs.add_file(path, bytes_of(records));
    db::set_text(session.cfg.database, path);
    session.db.open(path, false);
    ASSERT_EQ(db::build_index(session.db, test_echo), 0);
  }

  std::string db_bytes() { return fs.contents(std::string(db::text(session.cfg.database))).value_or("<none>"); }

  // The open database, the index and the configured path agree.
  void expect_consistent() {
    ASSERT_TRUE(session.db.is_open()) << "database closed";
    std::vector<std::string> tags = tags_in(db_bytes());
    // The sizes must match before the loop below uses positions in one list to index the other.
    ASSERT_EQ(session.db.size(), tags.size());
    EXPECT_EQ(session.db.size(), tags.size());
    if (!tags.empty()) {
      EXPECT_EQ((session.db.size() + 1), tags.size() + 1);
    }
    for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(std::string(session.db.tag(i)), tags[i]);
    EXPECT_EQ(session.db.file_bytes(), static_cast<int64_t>(db_bytes().size()));
    // The last record is looked up and read back, as it is the one that a stale index or an
    // outdated file length would lose. An empty database has none, so the step is skipped.
    if (!tags.empty()) {
      EXPECT_EQ(db::find_echo(session.db, test_echo, tags.back().c_str()), 0);
      ASSERT_EQ(db::read_echo(session.db, test_echo, static_cast<long>(tags.size()) - 1), 0);
      EXPECT_EQ(db::text(test_echo.areatag), tags.back());
    }
  }

  std::string log() { return fs.contents("BRINDLE.LOG").value_or(""); }
  std::string output() { return p.console.output(); }
  // Counts the message files in the mail directory; the fixture starts with none, so the number is
  // what the commands have sent.
  size_t messages() { return fs.find("MAIL\\*.MSG").size(); }

  platform::FakePlatform p;
  FlakyFs fs;
};

// --- SORT --------------------------------------------------------------------

TEST_F(MaintenanceTest, SortOrdersByTagBytesAndKeepsEveryRecordWhole) {
  // The expected orders follow byte values: digits come before capitals and capitals before small
  // letters, so "ZED" precedes "abc". The full stop sorts below the letters, which puts "A.B"
  // before "ABC", and a tag precedes any longer one that begins with it, as "ABC" does "ABCD".
  struct Case {
    std::vector<std::string> tags, sorted;
  } cases[] = {
      {{"ZED", "abc", "ABC"}, {"ABC", "ZED", "abc"}},
      {{"ABCD", "B", "ABC", "1ST", "A.B"}, {"1ST", "A.B", "ABC", "ABCD", "B"}},
      {{"ONLY"}, {"ONLY"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tags));
    TearDown();
    SetUp();
    fs.files.erase(fs.key("BRINDLE.DAT"));
    std::vector<v3echo> records;
    for (const auto& t : c.tags) records.push_back(echo(t));
    open_db(records);

    EXPECT_EQ(commands::sort_database(session), 0);
    EXPECT_EQ(tags_in(db_bytes()), c.sorted);
    // Records move whole: every one is the original byte for byte.
    for (const v3echo& r : records_in(db_bytes())) {
      // Looking the original up by tag works because no case uses a tag twice.
      auto it = std::find_if(records.begin(), records.end(), [&](const v3echo& e) {
        return std::string(db::text(e.areatag)) == db::text(r.areatag);
      });
      ASSERT_NE(it, records.end());
      EXPECT_EQ(r, *it);
    }
    // records_in skips an incomplete tail, so the exact length is checked here to catch stray
    // bytes after the last record.
    EXPECT_EQ(db_bytes().size(), records.size() * v3echo::kEncodedLength);
    for (const char* work : {"fernholm.srt", "fernholm.bak"}) EXPECT_FALSE(fs.exists(work)) << work;
    expect_consistent();
  }
  EXPECT_NE(log().find("Sorting echoes in database"), std::string::npos);
  EXPECT_NE(output().find("\nSorting echoes in database"), std::string::npos);
}

TEST_F(MaintenanceTest, SortKeysAreTheFirstThirtyCharacters) {
  // Beyond the 30th character tags are not compared: the two long tags stay
  // together between their neighbours, in either order.
  std::string base(30, 'M');
  open_db({echo("Z"), echo(base + "Z"), echo("A"), echo(base + "A")});
  ASSERT_EQ(commands::sort_database(session), 0);
  auto tags = tags_in(db_bytes());
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_EQ(tags[0], "A");
  // The two long tags have equal keys, and sorting promises no order between equal keys, so the
  // middle pair is compared as a set.
  EXPECT_EQ(std::set<std::string>(tags.begin() + 1, tags.begin() + 3),
            (std::set<std::string>{base + "A", base + "Z"}));
  EXPECT_EQ(tags[3], "Z");
  expect_consistent();
}

TEST_F(MaintenanceTest, SortShowsProgressWithFullPositions) {
  // The tags run from "O" down to "A", so the first tag in sorted order is the last record in the
  // file. Its offset is 14 * 2481 = 34734, past 32767, the largest signed 16-bit number.
  std::vector<v3echo> records;
  for (int i = 0; i < 15; ++i) records.push_back(echo(std::string(1, static_cast<char>('O' - i))));
  open_db(records);
  ASSERT_EQ(commands::sort_database(session), 0);
  // "A" is record 14: its offset does not fit in 16 bits.
  EXPECT_NE(output().find("A (34734)\r"), std::string::npos);
}

// --- the rewrite when something fails ----------------------------------------

struct Failure {
  const char* name;
  // Runs after the database has been written, opened and indexed, so the fault strikes the rewrite
  // and not the preparation.
  std::function<void(FlakyFs&)> arrange;
};

// Every failure leaves the database as it was, open and indexed, and no work
// file behind; fernholm.bak is left alone when it was there before.
class RewriteFailureTest : public MaintenanceTest {
 public:
  // Runs one command through every failure below on a freshly built database. `work` is the name
  // of that command's work file, needed both to refuse its creation and to check that it is gone
  // afterwards.
  void check(int (*command)(db::Session&), const char* work) {
    Failure failures[] = {
        {"disk full at once", [](FlakyFs& f) { f.fail_writes_after(0); }},
        {"disk full in a record", [](FlakyFs& f) { f.fail_writes_after(2481 + 1000); }},
        {"read error", [](FlakyFs& f) {
           f.flaky_path = "BRINDLE.DAT";
           // The first record reads whole and the second breaks off after 100 bytes, so the error
           // comes in the middle of the work and not at its start.
           f.read_budget = 2481 + 100;
         }},
        {"work file cannot be created", [work](FlakyFs& f) { f.refused.insert(f.key(work)); }},
        {"backup exists", [](FlakyFs& f) { f.add_file("fernholm.bak", "someone's file"); }},
        {"no backup can be made", [](FlakyFs& f) {
           // The link is made to fail and the backup name is refused as well, so the backup can be
           // made neither by linking nor by creating a file under that name.
           f.failing_renames = {1};
           f.refused.insert(f.key("fernholm.bak"));
         }},
        {"work file cannot be renamed", [](FlakyFs& f) { f.failing_renames = {2}; }},
    };
    // The records are out of order and one is deleted, so a successful SORT or PACK would change
    // the bytes. Otherwise the comparison with `before` could pass although the rewrite had taken
    // place.
    const std::vector<v3echo> records = {echo("ZED"), echo("OLD", db::kDeleted, "OLD.RUL"),
                                         echo("ABC")};
    for (const Failure& f : failures) {
      SCOPED_TRACE(f.name);
      TearDown();
      // The files are cleared between TearDown and SetUp because SetUp makes the directories and
      // opens the log in this same file system; clearing them later would take those away. The
      // faults are switched off here too, so that SetUp does not meet those of the previous case.
      fs.files.clear();
      fs.fail_writes_after(-1);
      fs.failing_renames.clear();
      fs.refused.clear();
      fs.renames = 0;
      fs.read_budget = -1;
      p.console.clear_output();
      SetUp();
      fs.add_file("RULES/OLD.RUL", "rules of OLD");
      open_db(records);
      std::string before = db_bytes();
      // Counting starts again right before the fault is arranged, so that numbers 1 and 2 mean the
      // link and the replace of the rewrite under test.
      fs.renames = 0;
      f.arrange(fs);
      // The read budget applies to the database opened from now on.
      if (fs.read_budget >= 0) session.db.open("BRINDLE.DAT", false);

      EXPECT_EQ(command(session), 1);
      // The disk has room again from here on; the checks below are about what the command left
      // behind, not about the fault itself.
      fs.fail_writes_after(-1);
      ASSERT_TRUE(session.db.is_open());
      // The open file may still carry the wrapper with its spent budget. Opening it again with the
      // limit off gives a plain file, and the index is built anew to match it.
      if (fs.read_budget >= 0) {  // what is read from now on reads well again
        fs.read_budget = -1;
        session.db.open("BRINDLE.DAT", false);
        ASSERT_EQ(db::build_index(session.db, test_echo), 0);
      }
      EXPECT_EQ(db_bytes(), before);
      EXPECT_FALSE(fs.exists(work));
      // A backup that was there before belongs to someone else and must keep its contents; in
      // every other case a leftover fernholm.bak would block the next rewrite.
      if (std::string(f.name) == "backup exists") {
        EXPECT_EQ(fs.contents("fernholm.bak"), "someone's file");
      } else {
        EXPECT_FALSE(fs.exists("fernholm.bak"));
      }
      expect_consistent();
      // Nothing was burned while the old database stays.
      EXPECT_TRUE(fs.exists("RULES/OLD.RUL"));
      EXPECT_TRUE(history(fs).empty());
      EXPECT_NE(output().find("\n"), std::string::npos);
      EXPECT_TRUE(output().find("Can't") != std::string::npos ||
                  output().find("already exists") != std::string::npos)
          << output();
    }
  }
};

// Ctrl-C at any record boundary of SORT or PACK: the database stays as it
// was, the work file goes, nothing is burned.
TEST_F(MaintenanceTest, InterruptedRewritesKeepTheDatabase) {
  struct Case {
    int (*command)(db::Session&);
    const char* work;
    // The poll at which Ctrl-C arrives, counted from 1. For SORT of these 30 records, polls 1 to 3
    // fall while the keys are read and then one comes before each record written, so poll 4
    // belongs to the first record and 3 + 30 = 33 to the last.
    int at_poll;
  } cases[] = {
      {commands::sort_database, "fernholm.srt", 1},   // while the keys are read
      {commands::sort_database, "fernholm.srt", 3},
      {commands::sort_database, "fernholm.srt", 4},   // while the records are written
      {commands::sort_database, "fernholm.srt", 33},  // before the last one
      {commands::pack_database, "fernholm.upd", 1},
      {commands::pack_database, "fernholm.upd", 3},   // before the last block
  };
  for (const Case& c : cases) {
    std::vector<v3echo> recs;
    // The tags are put in from T30 to T1, so the file is not in sorted order, and the record at
    // position 5, T25, is replaced by a deleted one with a rule file. Both commands thus have
    // something to change.
    for (int i = 30; i > 0; --i) recs.push_back(echo("T" + std::to_string(i)));
    recs[5] = echo("OLD", db::kDeleted, "OLD.RUL");
    fs.add_file("RULES/OLD.RUL", "rules");
    open_db(recs);
    const std::string before = db_bytes();
    // An interrupt stays set until it is cleared, so the one from the previous case must go before
    // the next command runs, and the poll count must restart to make at_poll hold for this command
    // alone.
    platform::clear_interrupt();
    p.console.interrupt_polls = 0;
    p.console.interrupt_at_poll = c.at_poll;
    EXPECT_EQ(c.command(session), 1) << c.work << c.at_poll;
    EXPECT_TRUE(platform::interrupted());
    EXPECT_EQ(db_bytes(), before) << c.work << c.at_poll;
    EXPECT_FALSE(fs.exists(c.work)) << c.work << c.at_poll;
    EXPECT_FALSE(fs.exists("fernholm.bak"));
    EXPECT_TRUE(fs.exists("RULES/OLD.RUL"));
    EXPECT_TRUE(history(fs).empty());
    expect_consistent();
  }
  // Without Ctrl-C the same sort goes through.
  platform::clear_interrupt();
  p.console.interrupt_at_poll = 0;
  EXPECT_EQ(commands::sort_database(session), 0);
  // "OLD" comes first because "O" sorts before the "T" of all the other tags. It is marked deleted
  // but still there: SORT keeps such records.
  EXPECT_EQ(tags_in(db_bytes()).front(), "OLD");
}

TEST_F(RewriteFailureTest, SortKeepsTheDatabase) { check(commands::sort_database, "fernholm.srt"); }
TEST_F(RewriteFailureTest, PackKeepsTheDatabase) { check(commands::pack_database, "fernholm.upd"); }

TEST_F(MaintenanceTest, WhenTheNewFileCannotTakeTheNameTheDatabaseStaysWhole) {
  // The old file keeps its name until the new one replaces it in one step:
  // there is no moment without a database under the moderator's name.
  open_db({echo("B"), echo("A")});
  std::string before = db_bytes();
  fs.failing_renames = {2};  // the backup is made, the replace fails
  EXPECT_EQ(commands::sort_database(session), 1);
  EXPECT_EQ(db_bytes(), before);
  EXPECT_FALSE(fs.exists("fernholm.bak"));
  EXPECT_FALSE(fs.exists("fernholm.srt"));
  EXPECT_NE(output().find("Can't rename fernholm.srt to BRINDLE.DAT"), std::string::npos);
  EXPECT_NE(log().find("Can't rename fernholm.srt to BRINDLE.DAT"), std::string::npos);
  expect_consistent();
}

TEST_F(MaintenanceTest, ADatabaseNamedLikeTheWorkFileIsRefused) {
  // Here the work file name is the database itself. The exclusive creation must fail on it, and
  // the cleanup afterwards must not remove a file the command did not create.
  open_db({echo("B"), echo("A")}, "fernholm.srt");
  std::string before = db_bytes();
  EXPECT_EQ(commands::sort_database(session), 1);
  EXPECT_EQ(db_bytes(), before);
  expect_consistent();
}

TEST_F(MaintenanceTest, WorkFilesLieBesideTheDatabase) {
  fs.make_directory("DATA");
  open_db({echo("B"), echo("A")}, "DATA\\ECHOES.DAT");
  // The failure is used to make the command print both paths, which shows that the work file has
  // the directory of the database in front of its name.
  fs.failing_renames = {2};
  EXPECT_EQ(commands::sort_database(session), 1);
  EXPECT_NE(output().find("Can't rename DATA\\fernholm.srt to DATA\\ECHOES.DAT"),
            std::string::npos);
  fs.failing_renames.clear();
  EXPECT_EQ(commands::pack_database(session), 0);
  EXPECT_EQ(commands::sort_database(session), 0);
  EXPECT_EQ(tags_in(db_bytes()), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(fs.find("DATA\\fernholm.*").empty());
  // The current directory is searched too, since a work file made without the directory would end
  // up there.
  EXPECT_TRUE(fs.find("fernholm.*").empty());
  EXPECT_EQ(commands::work_file_path("C:\\FIDO\\BRINDLE.DAT", "fernholm.bak"), "C:\\FIDO\\fernholm.bak");
  // A database without a directory part gives the bare work name, so the files lie in the current
  // directory.
  EXPECT_EQ(commands::work_file_path("BRINDLE.DAT", "fernholm.bak"), "fernholm.bak");
}

// --- another database named in slot 2 ----------------------------------------

TEST_F(MaintenanceTest, ANamedDatabaseBecomesTheOpenOne) {
  open_db({echo("MINE")});
  fs.add_file("OTHER.DAT", bytes_of({echo("Y"), echo("X", db::kDeleted), echo("W")}));
  session.set_arg(1, "SORT");
  // The name is given in small letters while the file on disk has capitals; both mean the same
  // file. The configuration keeps the name as it was typed.
  session.set_arg(2, "other.dat");
  session.arg_count = 3;
  ASSERT_EQ(commands::sort_database(session), 0);
  EXPECT_EQ(db::text(session.cfg.database), "other.dat");
  // X is deleted but survives the sort; it goes with the PACK below, whose slot 2 still names this
  // database, by then the open one.
  EXPECT_EQ(tags_in(db_bytes()), (std::vector<std::string>{"W", "X", "Y"}));
  expect_consistent();
  session.set_arg(1, "PACK");
  ASSERT_EQ(commands::pack_database(session), 0);
  EXPECT_EQ(tags_in(db_bytes()), (std::vector<std::string>{"W", "Y"}));
  expect_consistent();
  EXPECT_EQ(tags_in(*fs.contents("BRINDLE.DAT")), std::vector<std::string>{"MINE"});
  // The rewritten file keeps its name as it was on disk.
  EXPECT_EQ(fs.stat("OTHER.DAT")->name, "OTHER.DAT");
}

TEST_F(MaintenanceTest, ANamedDatabaseThatCannotBeUsedKeepsTheOpenOne) {
  struct Case {
    const char* name;
    std::string contents;  // "" for no file
    const char* message;
  } cases[] = {
      {"MISSING.DAT", "", "Error encountered while opening MISSING.DAT"},
      {"OLD.DAT", std::string(2481, '\2'), "This is not a version 3 database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    fs.files.erase(fs.key("BRINDLE.DAT"));
    open_db({echo("MINE")});
    if (!c.contents.empty()) fs.add_file(c.name, c.contents);
    session.set_arg(1, "SORT");
    session.set_arg(2, c.name);
    session.arg_count = 3;
    for (int (*command)(db::Session&) : {commands::sort_database, commands::pack_database}) {
      p.console.clear_output();
      EXPECT_EQ(command(session), 1);
      EXPECT_NE(output().find(c.message), std::string::npos) << output();
      EXPECT_EQ(db::text(session.cfg.database), "BRINDLE.DAT");
      expect_consistent();
      // The refused file must be neither changed nor created; value_or lets the missing file
      // compare equal to the "" in its case.
      EXPECT_EQ(fs.contents(c.name).value_or(""), c.contents);
    }
  }
}

TEST_F(MaintenanceTest, PackOfGroupsDoesNothing) {
  open_db({echo("GONE", db::kDeleted)});
  std::string before = db_bytes();
  session.set_arg(1, "PACK");
  // Small letters show that the word is recognised whatever its case. If it were taken for a
  // database name, the command would fail with 1.
  session.set_arg(2, "groups");
  session.arg_count = 3;
  EXPECT_EQ(commands::pack_database(session), 0);
  EXPECT_EQ(db_bytes(), before);
  expect_consistent();
}

TEST_F(MaintenanceTest, OptionsTakeTheNextOptionForNoDatabase) {
  open_db({echo("B"), echo("GONE", db::kDeleted), echo("A")});
  session.set_arg(1, "-g");
  // Slot 2 holds the next option. Taken as a database name, "-b" would make the sort fail, as
  // there is no such file.
  session.set_arg(2, "-b");
  session.arg_count = 3;
  EXPECT_EQ(commands::sort_option(session), 0);
  EXPECT_EQ(commands::pack_option(session), 0);
  EXPECT_EQ(db::text(session.cfg.database), "BRINDLE.DAT");
  EXPECT_EQ(tags_in(db_bytes()), (std::vector<std::string>{"A", "B"}));
}

// --- PACK --------------------------------------------------------------------

TEST_F(MaintenanceTest, PackBurnsDeletedEchoesAndTheirRuleFiles) {
  fs.add_file("RULES/GONE.RUL", "rules of GONE");
  fs.add_file("RULES/SHARED.RUL", "rules of two");
  fs.add_file("SAFE.TXT", "not a rule file");
  // The rule names differ in case from the files and from each other on purpose: gone.rul must
  // still find GONE.RUL, and shared.rul must count as the SHARED.RUL that QUIET uses. QUIET is
  // unlisted, not deleted, so it stays and protects that file.
  std::vector<v3echo> records = {
      echo("KEEP"),
      echo("GONE", db::kDeleted, "gone.rul"),
      echo("QUIET", db::kUnlisted, "SHARED.RUL"),
      echo("TWIN", db::kDeleted, "shared.rul"),   // another echo still uses it
      echo("EVIL", db::kDeleted, "..\\SAFE.TXT"),  // not a plain file name
      echo("LAST"),
  };
  open_db(records);
  ASSERT_EQ(commands::pack_database(session), 0);

  // The survivors keep their order in the file and are unchanged byte for byte; PACK does not
  // sort.
  EXPECT_EQ(db_bytes(), bytes_of({records[0], records[2], records[5]}));
  EXPECT_FALSE(fs.exists("RULES/GONE.RUL"));
  EXPECT_TRUE(fs.exists("RULES/SHARED.RUL"));
  EXPECT_TRUE(fs.exists("SAFE.TXT"));
  auto h = history(fs);
  ASSERT_EQ(h.size(), 4u);  // the creation entry, then one per burned echo
  // TWIN and EVIL are burned and recorded although their rule files stay: keeping the file does
  // not keep the echo.
  const char* burned[] = {"GONE", "TWIN", "EVIL"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(h[i + 1].tag, burned[i]);
    EXPECT_STREQ(h[i + 1].action, "burned");
    EXPECT_STREQ(h[i + 1].name, "Talworth");
    EXPECT_NE(log().find(std::string("Burned echo ") + burned[i]), std::string::npos);
  }
  EXPECT_NE(log().find("Burning deleted echoes"), std::string::npos);
  EXPECT_NE(output().find("\nBurning deleted echoes"), std::string::npos);
  EXPECT_TRUE(fs.find("fernholm.*").empty());
  expect_consistent();
}

TEST_F(MaintenanceTest, PackWithoutDeletedEchoesRewritesTheSameRecords) {
  // The tags are out of order, so equal bytes afterwards also show that PACK leaves the order
  // alone.
  open_db({echo("Z"), echo("A", db::kUnlisted), echo("M")});
  std::string before = db_bytes();
  ASSERT_EQ(commands::pack_database(session), 0);
  EXPECT_EQ(db_bytes(), before);
  EXPECT_TRUE(history(fs).empty());
  expect_consistent();
}

TEST_F(MaintenanceTest, PackOfOnlyDeletedEchoesLeavesAnEmptyDatabase) {
  open_db({echo("X", db::kDeleted), echo("Y", db::kDeleted)});
  ASSERT_EQ(commands::pack_database(session), 0);
  EXPECT_EQ(db_bytes(), "");
  EXPECT_NE(output().find("\nNo entries in selected database"), std::string::npos);
  expect_consistent();
}

// --- AUTO --------------------------------------------------------------------

TEST_F(MaintenanceTest, AutoWithoutAPeriodOnlyAnnouncesItself) {
  open_db({echo("OLD")});
  std::string before = db_bytes();
  session.cfg.UpdatePeriod = 0;
  EXPECT_EQ(commands::update_outdated(session), 0);
  EXPECT_EQ(db_bytes(), before);
  EXPECT_EQ(messages(), 0u);
  EXPECT_NE(output().find("\nAuto update activated"), std::string::npos);
  EXPECT_NE(log().find("Auto update activated"), std::string::npos);
}

TEST_F(MaintenanceTest, AutoConfirmsEchoesOlderThanThePeriod) {
  // Today is 23 December 2026; the period is 30 days of the 365/30 reckoning.
  struct Case {
    const char* tag;
    db::date update;  // year, day, month
    int8_t status;
    // An echo is updated when its age is more than 30, not when it equals it: 23 November is 12 -
    // 11 = 1 month, or 30 days, back and stays, while 22 November makes 31 and is confirmed.
    // YEARWRAP is a full year, 365 days. FUTURE is 7 days ahead, and its negative age counts as a
    // very large one.
    bool updated;
  } cases[] = {
      {"EXACTLY30", {2026, 23, 11}, db::kActive, false},
      {"DAY31", {2026, 22, 11}, db::kActive, true},
      {"YEARWRAP", {2025, 23, 12}, db::kUnlisted, true},
      {"TWODIGIT95", {95, 23, 12}, db::kActive, true},
      {"TWODIGIT26", {26, 20, 12}, db::kActive, false},  // 2026: three days
      {"FUTURE", {2026, 30, 12}, db::kActive, true},     // a negative age wraps
      {"DELETED", {1990, 1, 1}, db::kDeleted, false},
  };
  std::vector<v3echo> records;
  for (const Case& c : cases) {
    v3echo e = echo(c.tag, c.status);
    e.update = c.update;
    records.push_back(e);
  }
  open_db(records);
  session.cfg.UpdatePeriod = 30;
  ASSERT_EQ(commands::update_outdated(session), 0);

  auto after = records_in(db_bytes());
  ASSERT_EQ(after.size(), records.size());
  size_t updated = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(cases[i].tag);
    v3echo want = records[i];
    if (cases[i].updated) {
      want.update = {2026, 23, 12};
      ++updated;
      EXPECT_NE(output().find(std::string("\nAuto updated echo ") + cases[i].tag),
                std::string::npos);
      EXPECT_NE(log().find(std::string("Auto updated echo ") + cases[i].tag), std::string::npos);
    }
    // Only the date changes: status and warnings stay.
    EXPECT_EQ(after[i], want);
  }
  size_t entries = 0;
  for (const auto& h : history(fs)) {
    // The history also holds entries with other actions, such as the creation entry, so the count
    // takes those of AUTO alone.
    if (std::string(h.action) != "updated") continue;
    ++entries;
    EXPECT_STREQ(h.name, "Brindle");
  }
  EXPECT_EQ(entries, updated);
  // A submission and a notification for each.
  EXPECT_EQ(messages(), 2 * updated);
  expect_consistent();
}

TEST_F(MaintenanceTest, AutoReportsAFailedWrite) {
  v3echo e = echo("OLD");
  e.update = {2000, 1, 1};
  // A write refused whole, and one that stops half-way: either way the
  // record stays as it was.
  for (bool half : {false, true}) {
    SCOPED_TRACE(half ? "half a record written" : "nothing written");
    // Both settings must precede open_db, which opens the file and so decides whether it gets the
    // wrapper. In the first round half_write is 0 and the file is opened plain.
    fs.flaky_path = "BRINDLE.DAT";
    fs.half_write = half ? 1 : 0;
    open_db({e});
    std::string before = db_bytes();
    session.cfg.UpdatePeriod = 30;
    p.console.clear_output();
    // The limit is set after open_db, so that the database itself could still be written.
    if (!half) fs.fail_writes_after(0);
    EXPECT_EQ(commands::update_outdated(session), 1);
    fs.fail_writes_after(-1);
    EXPECT_NE(output().find("Can't write area OLD"), std::string::npos);
    EXPECT_EQ(db_bytes(), before);
    EXPECT_TRUE(history(fs).empty());
    // The record is written before the history entry and the messages, so a failed write must
    // leave no trace that the echo was confirmed.
    EXPECT_EQ(messages(), 0u);
  }
}

TEST_F(MaintenanceTest, NothingToWorkOnIsReported) {
  for (int (*command)(db::Session&) : {commands::sort_database, commands::pack_database, commands::update_outdated}) {
    // The period must not be 0 here, or AUTO would return 0 without needing a database. The
    // fixture names one in the configuration but opens none until open_db is called.
    session.cfg.UpdatePeriod = 30;
    p.console.clear_output();
    EXPECT_EQ(command(session), 1);
    EXPECT_NE(output().find("No database to work on"), std::string::npos);
  }
  // A database named in slot 2 is opened all the same.
  fs.add_file("OTHER.DAT", bytes_of({echo("B"), echo("A")}));
  session.set_arg(1, "SORT");
  session.set_arg(2, "OTHER.DAT");
  session.arg_count = 3;
  EXPECT_EQ(commands::sort_database(session), 0);
  EXPECT_EQ(tags_in(db_bytes()), (std::vector<std::string>{"A", "B"}));
  expect_consistent();
}

}  // namespace
