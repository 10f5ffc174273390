// The database file and its area index, on the fake file system: the version
// check, counting records, the index, lookups by tag, rewriting in place and
// appending on a full disk.
#include "db/database.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <optional>

#include "base/result.h"
#include "db/records.h"
#include "db/test_session.h"
#include "platform/fake.h"

namespace db {
namespace {

constexpr size_t kRec = v3echo::kEncodedLength;

std::string record(const char* tag, int version = 3, const char* title = "") {
  v3echo e;
  e.version = static_cast<int8_t>(version);
  set_text(e.areatag, tag);
  set_text(e.ShortDesc, title);
  return encoded(e);
}

class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest() { reset_state(); }
  ~DatabaseTest() override { reset_state(); }
  // Installs `data` as BRINDLE.DAT and opens it as the database.
  void open(const std::string& data) {
    p.fs.add_file("BRINDLE.DAT", data);
    session.db.open("BRINDLE.DAT", true);
    ASSERT_TRUE(session.db.is_open());
  }
  std::string file() { return *p.fs.contents("BRINDLE.DAT"); }
  // The exit code check_version_or_end ends the run with, or -1.
  int version_exit() {
    int r = check_version_or_end(session);
    return base::ends_run(r) ? base::exit_code_of(r) : -1;
  }
  platform::FakePlatform p;
};

TEST_F(DatabaseTest, OpenCreatesAMissingFile) {
  Database d;
  EXPECT_EQ(d.open("NEW.DAT", true), Database::Open::kCreated);
  ASSERT_TRUE(d.is_open());
  EXPECT_EQ(*p.fs.contents("NEW.DAT"), "");
  p.fs.add_file("OLD.DAT", "keep");
  EXPECT_EQ(d.open("old.dat", true), Database::Open::kOpened);
  EXPECT_EQ(*p.fs.contents("OLD.DAT"), "keep");  // opened for update, not emptied
  EXPECT_EQ(d.open("NODIR\\X.DAT", true), Database::Open::kFailed);
  EXPECT_FALSE(d.is_open());
}

TEST_F(DatabaseTest, EmptyFilePassesAndWaitsForAKey) {
  open("");
  EXPECT_EQ(version_exit(), -1);
  p.console.type("xy");
  EXPECT_EQ(build_index(session.db, test_echo), 0);
  EXPECT_EQ(p.console.output(), "\nNo entries in selected database");
  EXPECT_EQ(p.console.keys.size(), 1u);  // one key was taken
  EXPECT_EQ(session.db.size(), 0u);
  EXPECT_TRUE((session.db.size() == 0));
  // An extended key is one key: its scan code is taken with it.
  p.console.keys.clear();
  p.console.type_extended(80);
  p.console.type("y");
  EXPECT_EQ(build_index(session.db, test_echo), 0);
  ASSERT_EQ(p.console.keys.size(), 1u);
  EXPECT_EQ(p.console.keys.front(), 'y');
  // Without keys (input at its end) the wait ends too.
  p.console.keys.clear();
  EXPECT_EQ(build_index(session.db, test_echo), 0);
  EXPECT_EQ(find_echo(session.db, test_echo, "ANY"), 1);
}

TEST_F(DatabaseTest, WrongVersionEndsTheProgramWith13) {
  open(record("OLD", 2) + record("NEW"));
  EXPECT_EQ(version_exit(), 13);
  EXPECT_EQ(p.console.output(),
            "This is not a version 3 databaseYou need to update files with upgrade3\n");
  EXPECT_FALSE(session.db.is_open());  // closed

  // "/T": no check at all; the file is indexed as it is.
  reset_state();
  session.skip_version = true;
  session.db.open("BRINDLE.DAT", true);
  EXPECT_EQ(version_exit(), -1);
  EXPECT_EQ(build_index(session.db, test_echo), 0);
  EXPECT_EQ(session.db.size(), 2u);
  EXPECT_EQ(find_echo(session.db, test_echo, "old"), 0);
  EXPECT_EQ(test_echo.version, 2);
}

TEST_F(DatabaseTest, VersionIsJudgedAlsoInAFileShorterThanARecord) {
  open(record("OLD", 2).substr(0, 100));
  EXPECT_EQ(version_exit(), 13);
  reset_state();
  p.fs.add_file("BRINDLE.DAT", record("NEW").substr(0, 100));
  session.db.open("BRINDLE.DAT", true);
  EXPECT_EQ(version_exit(), -1);
  EXPECT_EQ(session.db.position(), 0);
}

TEST_F(DatabaseTest, PartialRecordAtTheEndIsNotCounted) {
  open(record("A") + record("B") + record("C") + std::string(100, 'z'));
  EXPECT_EQ(version_exit(), -1);
  EXPECT_EQ(session.db.position(), 0);
  EXPECT_EQ(file_record_count(session.db), 3);
  EXPECT_EQ(build_index(session.db, test_echo), 0);
  EXPECT_EQ(p.console.output(), "\nAllocating index space for 3 entries in selected database");
  EXPECT_EQ(session.db.size(), 3u);
  ASSERT_EQ((session.db.size() + 1), 4u);
  std::string keys;
  for (uint32_t n = 0; n <= session.db.size(); ++n) {
    keys.push_back(static_cast<char>(session.db.key_letter(n)));
    EXPECT_EQ(session.db.mark(n), 0);
  }
  EXPECT_EQ(keys, std::string("ABC\0", 4));
  EXPECT_EQ(text(test_echo.areatag), "C");  // the last record read
  EXPECT_EQ(session.db.position(), static_cast<int64_t>(3 * kRec));
}

// Start-up's index is read along with the first pass over the records, or
// when first asked for: whichever way, it ends up whole and in order, also
// after a pass that stopped half-way or started later.
TEST_F(DatabaseTest, IndexReadLaterIsTheSameIndex) {
  const std::string data = record("A") + record("B") + record("C") + record("D");
  enum { kAskAtOnce, kWholePass, kPassStopsAtB, kPassFromC } ways[] = {
      kAskAtOnce, kWholePass, kPassStopsAtB, kPassFromC};
  for (auto way : ways) {
    reset_state();
    open(data);
    ASSERT_EQ(build_index(session.db, test_echo), 0) << way;
    EXPECT_EQ(text(test_echo.areatag), "D") << way;  // read at once
    std::string seen;
    auto visit = [&](uint32_t n, const uint8_t* rec) {
      seen.push_back(static_cast<char>(rec[1]));
      return !(way == kPassStopsAtB && n == 1);
    };
    if (way == kWholePass || way == kPassStopsAtB) {
      EXPECT_TRUE(session.db.scan(0, visit)) << way;
    } else if (way == kPassFromC) {
      EXPECT_TRUE(session.db.scan(2, visit)) << way;
    }
    std::string tags;
    for (uint32_t n = 0; n < session.db.size(); ++n) tags += std::string(session.db.tag(n));
    EXPECT_EQ(tags, "ABCD") << way;
    EXPECT_EQ(session.db.find("c"), 2u) << way;
    // A record appended after it lands behind the others.
    test_echo = v3echo();
    set_text(test_echo.areatag, "E");
    ASSERT_EQ(append_current(session.db, test_echo), 0) << way;
    EXPECT_EQ(session.db.size(), 5u) << way;
    EXPECT_EQ(session.db.find("E"), 4u) << way;
  }
}

TEST_F(DatabaseTest, FindMatchesTheWholeTagIgnoringCase) {
  open(record("ECHO", 3, "first") + record("ECHOES") + record(" SPACED") +
       record("echo", 3, "second"));
  ASSERT_EQ(build_index(session.db, test_echo), 0);
  struct Case {
    const char* tag;
    int result;
    const char* title;
  };
  const Case cases[] = {
      {"echo", 0, "first"},    // letter case ignored; the lower record wins
      {"ECHO", 0, "first"},
      {"ECH", 1, nullptr},     // no prefixes
      {"ECHO ", 1, nullptr},   // blanks count
      {" spaced", 0, ""},
      {"SPACED", 1, nullptr},
      {"", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(find_echo(session.db, test_echo, c.tag), c.result);
    if (c.title) {
      EXPECT_EQ(text(test_echo.ShortDesc), c.title);
    }
  }
  EXPECT_EQ(find_echo(session.db, test_echo, "ECHOES"), 0);
  EXPECT_EQ(session.db.position(), static_cast<int64_t>(2 * kRec));  // just past it
}

// The lookup by tag answers what a scan of the index from the first record
// would, also after appends that grow its table and writes that change tags.
TEST_F(DatabaseTest, FindAgreesWithAScanThroughAppendsAndChangedTags) {
  std::string data;
  for (int i = 0; i < 300; ++i) data += record(("T" + std::to_string(i % 250)).c_str());
  open(data);
  ASSERT_EQ(build_index(session.db, test_echo), 0);
  auto scan = [](std::string_view wanted) -> std::optional<uint32_t> {
    for (uint32_t n = 0; n < session.db.size(); ++n) {
      std::string_view t = session.db.tag(n);
      if (t.size() == wanted.size() && strncasecmp(t.data(), wanted.data(), t.size()) == 0)
        return n;
    }
    return std::nullopt;
  };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int i = 0; i < 700; i += 7) {
      for (std::string t : {"T" + std::to_string(i), "t" + std::to_string(i), "X" + std::to_string(i)})
        EXPECT_EQ(session.db.find(t), scan(t)) << t;
    }
  };
  check("loaded");
  v3echo e;
  e.version = 3;
  for (int i = 200; i < 700; ++i) {
    set_text(e.areatag, "t" + std::to_string(i));
    ASSERT_TRUE(session.db.append(e));
  }
  EXPECT_EQ(session.db.size(), 800u);
  check("appended");
  for (uint32_t n : {0u, 5u, 251u, 799u}) {
    set_text(e.areatag, "X" + std::to_string(n));
    ASSERT_TRUE(session.db.write(n, e));
  }
  check("renamed");
  EXPECT_EQ(session.db.find("x251"), 251u);
  EXPECT_EQ(session.db.find("T0"), 250u);  // record 0 no longer holds it
  EXPECT_EQ(session.db.key_letter(5), 'X');
  // The file holds what the index says.
  std::string bytes = file();
  for (uint32_t n = 0; n < session.db.size(); ++n)
    ASSERT_EQ(std::string_view(bytes.data() + n * kRec + 1, session.db.tag(n).size()), session.db.tag(n));
}

TEST_F(DatabaseTest, RewriteGoesBackOverTheRecordFound) {
  std::string data = record("A") + record("B") + record("C");
  open(data);
  ASSERT_EQ(build_index(session.db, test_echo), 0);
  ASSERT_EQ(find_echo(session.db, test_echo, "b"), 0);
  set_text(test_echo.ShortDesc, "changed");
  EXPECT_EQ(rewrite_current(session.db, test_echo), 0);
  std::string want = record("A") + record("B", 3, "changed") + record("C");
  EXPECT_EQ(file(), want);

  // A record read by number is the one rewritten.
  ASSERT_EQ(read_echo(session.db, test_echo, 2), 0);
  set_text(test_echo.ShortDesc, "saved");
  EXPECT_EQ(rewrite_current(session.db, test_echo), 0);
  EXPECT_EQ(file().substr(2 * kRec), record("C", 3, "saved"));

  EXPECT_NE(read_echo(session.db, test_echo, 3), 0);   // past the end
  EXPECT_NE(read_echo(session.db, test_echo, -1), 0);
  session.db.set_current(std::nullopt);
  EXPECT_NE(rewrite_current(session.db, test_echo), 0);  // nothing before the position
  EXPECT_EQ(file().size(), 3 * kRec);
}

TEST_F(DatabaseTest, AppendOnAFullDiskLeavesTheFileAsBefore) {
  for (std::string tail : {std::string(), std::string(100, 'z')}) {
    SCOPED_TRACE(tail.size());
    reset_state();
    std::string before = record("A") + tail;
    open(before);
    set_text(test_echo.areatag, "NEW");
    p.fs.fail_writes_after(1000);
    EXPECT_NE(append_current(session.db, test_echo), 0);
    p.fs.fail_writes_after(-1);
    EXPECT_TRUE(file() == before);
    // With room again the record lands on the record boundary.
    EXPECT_EQ(append_current(session.db, test_echo), 0);
    EXPECT_EQ(file(), record("A") + encoded(test_echo));
  }
}

// The count of the index is no 16-bit number: a database of more than 65535
// records is indexed and searched to its end.
TEST_F(DatabaseTest, MoreRecordsThanSixteenBitsCount) {
  constexpr size_t kCount = 65'540;
  std::string data(kCount * kRec, '\0');
  for (size_t n = 0; n < kCount; ++n) {
    data[n * kRec] = 3;
    std::string tag = "E" + std::to_string(n);
    data.replace(n * kRec + 1, tag.size(), tag);
  }
  p.fs.files[platform::FakeFileSystem::key("BIG.DAT")].data = std::move(data);
  p.fs.files[platform::FakeFileSystem::key("BIG.DAT")].name = "BIG.DAT";
  session.db.open("BIG.DAT", true);
  ASSERT_EQ(build_index(session.db, test_echo), 0);
  EXPECT_EQ(session.db.size(), kCount);
  EXPECT_EQ(find_echo(session.db, test_echo, "e65539"), 0);
  EXPECT_EQ(text(test_echo.areatag), "E65539");
  EXPECT_EQ(find_echo(session.db, test_echo, "E3"), 0);
  EXPECT_EQ(session.db.position(), static_cast<int64_t>(4 * kRec));
}

}  // namespace
}  // namespace db
