// LIST and its selections on small in-memory databases.
#include "commands/listings.h"
#include "listing/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

#include "db/database.h"
#include "db/records.h"
#include "db/test_session.h"
#include "platform/fake.h"

namespace commands {
namespace {

struct Rec {
  const char* tag;
  int8_t status = db::kActive;
  const char* group = "";
  const char* mod = "";
  db::date update = {2026, 1, 1};  // year, day, month
  const char* comod = "";
};

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    p.clock.set(2026, 12, 23);
  }

  void make_db(const std::vector<Rec>& recs) {
    std::string data;
    for (const Rec& r : recs) {
      db::v3echo e;
      e.version = 3;
      db::set_text(e.areatag, r.tag);
      db::set_text(e.ShortDesc, std::string("About ") + r.tag);
      e.ActiveStatus = r.status;
      db::set_text(e.group, r.group);
      db::set_text(e.Mod[0].name, r.mod);
      db::set_text(e.Mod[1].name, r.comod);
      e.update = r.update;
      data += db::encoded(e);
    }
    p.fs.add_file("BRINDLE.DAT", data);
    session.db.open("BRINDLE.DAT", false);
    ASSERT_TRUE(session.db.is_open());
  }

  // Runs LIST with the given operands; returns its result.
  int list(std::vector<std::string> words) {
    session.set_arg(1, "LIST");
    for (size_t i = 0; i < words.size(); ++i) session.set_arg(static_cast<int>(i + 2), words[i]);
    session.arg_count = static_cast<int>(words.size() + 2);
    return list_echoes(session);
  }

  // The area tags the output shows: the first word of every line that
  // begins in the first column (the short line and the head of the long
  // display both start with the tag; the rest of a long display is indented).
  std::vector<std::string> shown() const {
    std::vector<std::string> tags;
    std::string out = p.console.output();
    size_t pos = 0;
    while ((pos = out.find('\n', pos)) != std::string::npos) {
      ++pos;
      size_t end = out.find_first_of(" \n", pos);
      if (end == std::string::npos) end = out.size();
      if (end > pos) tags.push_back(out.substr(pos, end - pos));
    }
    return tags;
  }

  platform::FakePlatform p;
};

using Tags = std::vector<std::string>;

const std::vector<Rec> kMixed = {
    {"ALPHA", db::kActive},
    {"BRAVO", db::kDeleted},
    {"CHARLIE", db::kUnlisted},
    {"DELTA", db::kDeleted},
    {"ECHO", db::kActive},
};

TEST_F(ListTest, WholeDatabaseAndStatusSelections) {
  struct Case {
    std::vector<std::string> words;
    Tags tags;
  } cases[] = {
      {{}, {"ALPHA", "CHARLIE", "ECHO"}},
      {{"SHORT"}, {"ALPHA", "CHARLIE", "ECHO"}},
      {{"all"}, {"ALPHA", "CHARLIE", "ECHO"}},
      {{"LONG"}, {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}},
      {{"deleted"}, {"BRAVO", "DELTA"}},
      {{"DELETED", "LONG"}, {"BRAVO", "DELTA"}},
      {{"UNLISTED"}, {"CHARLIE"}},
      {{"ACTIVE"}, {"ALPHA", "ECHO"}},
  };
  for (const Case& c : cases) {
    make_db(kMixed);
    p.console.clear_output();
    std::string label = c.words.empty() ? "(none)" : c.words[0];
    EXPECT_EQ(list(c.words), 0) << label;
    EXPECT_EQ(shown(), c.tags) << label;
  }
}

// The short listing reads only what its lines show, yet leaves the database
// at its last record, as every other listing does.
TEST_F(ListTest, ShortListingEndsAtTheLastRecord) {
  make_db({{"ALPHA", db::kActive, "", "Ann"}, {"BRAVO", db::kDeleted, "", "Bob", {}, "Cy"}});
  EXPECT_EQ(list({}), 0);
  EXPECT_EQ(session.db.current(), 1u);
}

TEST_F(ListTest, LongFormsShowTheLongDisplay) {
  make_db(kMixed);
  EXPECT_EQ(list({"DELETED", "LONG"}), 0);
  std::string out = p.console.output();
  EXPECT_NE(out.find("Status: Deleted"), std::string::npos);
  EXPECT_EQ(out.find("Status: Active"), std::string::npos);
  EXPECT_EQ(out.rfind("\nBRAVO", 0), 0u) << "nothing before the first record";
}

TEST_F(ListTest, EmptyDatabaseWritesNothing) {
  make_db({});
  EXPECT_EQ(list({}), 0);
  EXPECT_EQ(list({"LONG"}), 0);
  EXPECT_EQ(list({"*"}), 0);
  EXPECT_EQ(p.console.output(), "");
}

TEST_F(ListTest, GroupSelectionWithFormatFile) {
  make_db({{"FIDO.GER", db::kActive, "GER"},
           {"OTHER", db::kActive, "NET"},
           {"OLD.GER", db::kDeleted, "GER"},
           {"BAYERN", db::kActive, "ger"}});
  p.fs.add_file("ROW.FMT", "%Tag|%Group\r\n");
  EXPECT_EQ(list({"@GER", "LIKE", "ROW"}), 0);  // ".FMT" is added when missing
  EXPECT_EQ(p.console.output(), "FIDO.GER|GER\nBAYERN|ger\n");

  p.console.clear_output();
  EXPECT_EQ(list({"@GER", "LIKE", "NOSUCH.FMT"}), 1);
  EXPECT_EQ(p.console.output(), "");
}

TEST_F(ListTest, GroupComparesAtMostFourCharacters) {
  make_db({{"FIVE", db::kActive, "ABCDE"},
           {"FOUR", db::kActive, "ABCD"},
           {"CAPS", db::kActive, "FIDO"}});
  struct Case {
    const char* word;
    Tags tags;
  } cases[] = {
      {"@ABCDE", {"FOUR"}},  // cut to ABCD: the five-character group never matches
      {"@ABCD", {"FOUR"}},
      {"@fido", {"CAPS"}},   // small letters match capitals
      {"@FID", {}},          // the whole group must be equal
  };
  for (const Case& c : cases) {
    p.console.clear_output();
    EXPECT_EQ(list({c.word}), 0) << c.word;
    EXPECT_EQ(shown(), c.tags) << c.word;
  }
}

TEST_F(ListTest, ModeratorSelectionLooksAtTheFirstModeratorOnly) {
  make_db({{"ONE", db::kActive, "", "first last"},
           {"TWO", db::kActive, "", "Someone Else", {2026, 1, 1}, "First Last"},
           {"THREE", db::kDeleted, "", "First Last"},
           {"FOUR", db::kActive, "", "FIRST LAST"}});
  EXPECT_EQ(list({"^First_Last"}), 0);
  EXPECT_EQ(shown(), (Tags{"ONE", "FOUR"}));
}

TEST_F(ListTest, TagPatternAsTyped) {
  make_db({{"FIDO.GER"}, {"FIDO.ENG"}, {"GONE.GER", db::kDeleted}, {"NET.GER"}});
  EXPECT_EQ(list({"*.ger"}), 0);  // "." exact, then letters in any case
  EXPECT_EQ(shown(), (Tags{"FIDO.GER", "NET.GER"}));
  p.console.clear_output();
  EXPECT_EQ(list({"fido*"}), 0);
  EXPECT_EQ(shown(), (Tags{"FIDO.GER", "FIDO.ENG"}));
  p.console.clear_output();
  EXPECT_EQ(list({"*g"}), 0);  // not upper-cased: the letter after a star keeps its case
  EXPECT_EQ(shown(), Tags{});
}

TEST_F(ListTest, OutdatedAgainstPurgePeriod) {
  // Today is 23 Dec 2026; dates are {year, day, month}.
  make_db({{"TODAY", db::kActive, "", "", {2026, 23, 12}},
           {"YESTERDAY", db::kUnlisted, "", "", {2026, 22, 12}},
           {"LASTYEAR", db::kActive, "", "", {2025, 23, 12}},
           {"NINETIES", db::kActive, "", "", {99, 5, 1}},
           {"TWODIGIT", db::kActive, "", "", {26, 23, 12}},  // 26 is 2026: today
           {"FUTURE", db::kActive, "", "", {2027, 1, 1}},
           {"OLDGONE", db::kDeleted, "", "", {1995, 1, 1}}});
  session.cfg.PurgePeriod = 0;
  EXPECT_EQ(list({"outdated"}), 0);
  EXPECT_EQ(shown(), (Tags{"YESTERDAY", "LASTYEAR", "NINETIES", "FUTURE"}));

  // 40 days (one month and ten days) is over a period of 39, not of 40.
  make_db({{"FORTY", db::kActive, "", "", {2026, 13, 11}}});
  session.cfg.PurgePeriod = 39;
  p.console.clear_output();
  EXPECT_EQ(list({"OUTDATED"}), 0);
  EXPECT_EQ(shown(), Tags{"FORTY"});
  session.cfg.PurgePeriod = 40;
  p.console.clear_output();
  EXPECT_EQ(list({"OUTDATED"}), 0);
  EXPECT_EQ(shown(), Tags{});
}

TEST_F(ListTest, OutdatedShowsTheFourDigitYear) {
  make_db({{"NINETIES", db::kActive, "", "", {99, 5, 1}}});
  EXPECT_EQ(list({"OUTDATED", "LONG"}), 0);
  EXPECT_NE(p.console.output().find("Last changed: 5-Jan-1999 by"), std::string::npos);
  // Only the record in memory is changed, never the file.
  db::v3echo stored;
  ASSERT_TRUE(session.db.read(0, stored));
  EXPECT_EQ(stored.update.da_year, 99);
}

TEST_F(ListTest, NodeSelectionFromAreasBbs) {
  make_db({{"FIDO.GER"}, {"LOCAL"}, {"TWICE"}, {"LAST"}, {"NOTLINKED"}, {"GONE", db::kDeleted},
           {"BARE"}, {"NOLIST"}});
  p.fs.add_file("AREAS.BBS",
                "; comment line 2:250/100\r\n"
                ";another\r\n"
                "C:\\MSG\\FIDOGER FIDO.GER 2:250/1 2:250/100 2:250/200\r\n"
                "C:\\MSG\\BARE BARE 2:250/1 100\r\n"        // bare 100 is net 0
                "C:\\MSG\\NOLIST NOLIST\r\n"               // no node list: no entry
                "C:\\MSG\\TWICE twice 250/100\r\n"
                "C:\\MSG\\OTHER NOTLINKED 2:251/100\r\n"
                "C:\\MSG\\GONE GONE 2:250/100\r\n"
                "C:\\MSG\\TWICE TWICE 1:250/100.5\r\n"     // zone and point play no part
                "C:\\MSG\\LAST LAST 2:250/100");          // no line end
  EXPECT_EQ(list({"#2:250/100"}), 0);
  EXPECT_EQ(p.console.output(),
            "reading areas file"
            "\nReading AREAS.BBS . . ."
            "\nSearching for entries with 250/100 . . ."
            "........"
            "\nreading talworth"
            "\nFIDO.GER            About FIDO.GER"
            "\nTWICE               About TWICE"
            "\nTWICE               About TWICE"
            "\nLAST                About LAST");
}

TEST_F(ListTest, AreasFileSelection) {
  make_db({{"ONE"}, {"TWO"}, {"THREE", db::kDeleted}, {"FOUR"}});
  p.fs.add_file("MY.BBS",
                ";areas\n"
                "\n"
                "P1 ONE 1/1\n"
                "P4 four 1/4\n"
                "P3 THREE 1/3\n"
                "P2 NOTAG\n");
  EXPECT_EQ(list({"!MY.BBS"}), 0);
  EXPECT_EQ(p.console.output(),
            "reading areas file....."
            "\nreading talworth"
            "\nONE                 About ONE"
            "\nFOUR                About FOUR");

  // Without a name: AREAS.BBS.
  p.fs.add_file("AREAS.BBS", "P2 TWO 1/2");
  p.console.clear_output();
  EXPECT_EQ(list({"!", "LONG"}), 0);
  EXPECT_EQ(shown(), (Tags{"reading", "TWO"}));  // "reading talworth", then the record
}

TEST_F(ListTest, MissingAreasFiles) {
  make_db({{"ONE"}});
  // "!": silent, result 99 (LIST reports 1).
  EXPECT_EQ(listing::list_selection(session, "!NOSUCH.BBS"), 99);
  EXPECT_EQ(p.console.output(), "reading areas file");
  EXPECT_EQ(p.console.error_output(), "");
  EXPECT_EQ(list({"!NOSUCH.BBS"}), 1);

  // "#": the message with the system's error text.
  p.console.clear_output();
  EXPECT_EQ(listing::list_selection(session, "#2:250/100"), 99);
  EXPECT_EQ(p.console.output(), "reading areas file\nReading AREAS.BBS . . .");
  EXPECT_EQ(p.console.error_output(), "Can't open AREAS.BBS: No such file or directory\n");
}

TEST_F(ListTest, TagTableStopsAt499) {
  std::vector<Rec> recs;
  std::vector<std::string> names;
  std::string areas;
  for (int i = 0; i < 600; ++i) names.push_back("AREA" + std::to_string(i));
  for (const std::string& n : names) {
    recs.push_back({n.c_str()});
    areas += "P " + n + " 1/1\n";
  }
  make_db(recs);
  p.fs.add_file("AREAS.BBS", areas);
  EXPECT_EQ(list({"!"}), 0);
  std::string out = p.console.output();
  // 498 dots: the line that fills the table stops the reading without one.
  EXPECT_EQ(out.rfind("reading areas file" + std::string(498, '.') + "\nreading talworth", 0), 0u);
  Tags tags = shown();
  ASSERT_EQ(tags.size(), 1u + 499u);
  EXPECT_EQ(tags.back(), "AREA498");
}

// A database file that cannot be read past a point.
class BrokenFile : public platform::File {
 public:
  BrokenFile(std::string data, int64_t claimed) : data_(std::move(data)), claimed_(claimed) {}
  size_t read(void* buf, size_t n) override {
    size_t k = std::min(n, data_.size() - std::min<size_t>(pos_, data_.size()));
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  size_t write(const void*, size_t) override { return 0; }
  bool seek(int64_t offset, platform::Whence) override {
    if (!seekable) return false;
    pos_ = static_cast<size_t>(offset);
    return true;
  }
  int64_t tell() override { return static_cast<int64_t>(pos_); }
  int64_t length() override { return claimed_; }
  bool flush() override { return true; }
  bool truncate(int64_t) override { return false; }
  bool seekable = true;

 private:
  std::string data_;
  int64_t claimed_;
  size_t pos_ = 0;
};

TEST_F(ListTest, ReadFailureStopsWithResultOne) {
  std::string data;
  for (const char* tag : {"ONE", "TWO", "THREE"}) {
    db::v3echo e;
    db::set_text(e.areatag, tag);
    data += db::encoded(e);
  }
  // The file claims five records; the third is cut short.
  const int64_t rec = static_cast<int64_t>(db::v3echo::kEncodedLength);
  session.db.attach(std::make_unique<BrokenFile>(data.substr(0, data.size() - 10), 5 * rec));
  EXPECT_EQ(list({}), 1);
  EXPECT_EQ(shown(), (Tags{"ONE", "TWO"}));

  p.console.clear_output();
  EXPECT_EQ(list({"*"}), 1);  // selections too
  EXPECT_EQ(shown(), (Tags{"ONE", "TWO"}));

  auto unseekable = std::make_unique<BrokenFile>(data, 3 * rec);
  unseekable->seekable = false;
  session.db.attach(std::unique_ptr<platform::File>(std::move(unseekable)));
  p.console.clear_output();
  EXPECT_EQ(list({"LONG"}), 1);
  EXPECT_EQ(p.console.output(), "");

  session.db.close();
  EXPECT_EQ(listing::list_short(session), 1);
}

TEST_F(ListTest, LikeNeedsAFormatFile) {
  make_db({{"ONE"}, {"GONE", db::kDeleted}});
  EXPECT_EQ(list({"LIKE"}), 1);
  EXPECT_EQ(list({"LIKE", "NOSUCH"}), 0);  // LIST LIKE reports success whatever happened
  EXPECT_EQ(listing::list_format(session, "NOSUCH"), 1);
  EXPECT_EQ(p.console.output(), "");
  p.fs.add_file("T.FMT", "<%Tag>");
  EXPECT_EQ(list({"LIKE", "t.fmt"}), 0);
  EXPECT_EQ(p.console.output(), "<ONE>");
}

TEST_F(ListTest, KeysPressedDuringAListingAreConsumedInPairs) {
  make_db({{"ONE"}, {"TWO"}});
  // One key halts, the next resumes; an extended key (0 and its scan code)
  // counts as one key.
  p.console.type("x");
  p.console.type_extended(72);
  p.console.type("yz");
  EXPECT_EQ(list({}), 0);
  EXPECT_EQ(shown(), (Tags{"ONE", "TWO"}));
  EXPECT_TRUE(p.console.keys.empty());
}

TEST_F(ListTest, InputThatIsNoTerminalIsNeverTakenForKeys) {
  // The shell's next lines waiting in a pipe: every listing runs through and
  // leaves them all for the shell to read.
  make_db({{"ONE"}, {"TWO"}, {"THREE"}});
  p.console.in_is_terminal = false;
  const std::string lines = "LIST @PETS\rLIST\rEXIT\r";
  for (std::vector<std::string> words : {std::vector<std::string>{}, {"LONG"}, {"T*"}}) {
    const std::string label = words.empty() ? "(none)" : words[0];
    p.console.clear_output();
    p.console.keys.clear();
    p.console.type(lines);
    EXPECT_EQ(list(words), 0) << label;
    EXPECT_EQ(shown(), words.empty() || words[0] == "LONG" ? (Tags{"ONE", "TWO", "THREE"})
                                                           : (Tags{"TWO", "THREE"}))
        << label;
    EXPECT_EQ(p.console.keys.size(), lines.size()) << label;
  }
}

TEST_F(ListTest, InputEndingDuringAPauseEndsThePauseNotTheListing) {
  make_db({{"ONE"}, {"TWO"}, {"THREE"}});
  p.console.type("x");  // halts; no key follows
  EXPECT_EQ(list({"LONG"}), 0);
  EXPECT_EQ(shown(), (Tags{"ONE", "TWO", "THREE"}));
}

}  // namespace
}  // namespace commands
