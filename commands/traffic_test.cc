// TRAFFIC: count-file lines and the counts stored in the open database.
#include "commands/traffic.h"

#include <gtest/gtest.h>

#include "exchange/test_db.h"

namespace commands {
namespace {

using exchange::testing::echo;
using exchange::testing::ExchangeTest;

struct LineCase {
  const char* line;
  const char* tag;  // null: no count
  int count;
};

TEST(TrafficLine, BothFormsAndWhatIsNoCount) {
  const LineCase cases[] = {
      {"FIDO_CHAT 125", "FIDO_CHAT", 125},
      {"  FIDO_CHAT\t125  msgs\r", "FIDO_CHAT", 125},  // blanks, a CR, words after
      {"FIDO_CHAT 12abc", "FIDO_CHAT", 12},
      {"2026-12-01 FIDO_CHAT 17", "FIDO_CHAT", 17},     // a label first
      {"Area: FIDO_CHAT 17 last week", "FIDO_CHAT", 17},
      {"FIDO_CHAT -1", "FIDO_CHAT", -1},
      {"FIDO_CHAT +7", "FIDO_CHAT", 7},
      // A 16-bit count: 32768 to 65535 keep their 16 bits (stored as
      // written); more is held at 65535, less at -32768.
      {"FIDO_CHAT 32767", "FIDO_CHAT", 32767},
      {"FIDO_CHAT 40000", "FIDO_CHAT", 40000 - 65536},
      {"FIDO_CHAT 65535", "FIDO_CHAT", -1},
      {"FIDO_CHAT 99999", "FIDO_CHAT", -1},
      {"FIDO_CHAT 9999999999999999999999", "FIDO_CHAT", -1},
      {"FIDO_CHAT -99999", "FIDO_CHAT", -32768},
      {"FIDO_CHAT", nullptr, 0},
      {"label FIDO_CHAT", nullptr, 0},
      {"label FIDO_CHAT many", nullptr, 0},
      {"", nullptr, 0},
      {"   \r", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = parse_traffic_line(c.line);
    if (!c.tag) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->tag, c.tag);
    EXPECT_EQ(got->count, c.count);
  }
}

class TrafficImportTest : public ExchangeTest {
 protected:
  int traffic(const char* file) {
    command({"TRAFFIC", file});
    return traffic_import(session);
  }
};

TEST_F(TrafficImportTest, CountsAreStoredReportedAndEntered) {
  auto b = echo("BBB");
  b.traffic = 500;
  b.TrafficPeriod = 3;
  open_db({echo("AAA"), b, echo("CCC")});
  // CR LF and LF line ends, a label form, an unknown tag, the same tag twice,
  // and a last line without a line end.
  p.fs.add_file("COUNTS.TXT",
                "aaa 125\r\n2026-12 BBB -1\nNOSUCH 9\njunk\n\nCCC 4\r\nccc 40");
  EXPECT_EQ(traffic("COUNTS.TXT"), 0);

  auto r = records();
  EXPECT_EQ(r[0].traffic, 125);
  EXPECT_EQ(r[1].traffic, 65535);   // the low 16 bits of -1
  EXPECT_EQ(r[1].TrafficPeriod, 3); // untouched
  EXPECT_EQ(r[2].traffic, 40);      // the later line wins
  EXPECT_EQ(history_lines(),
            (std::vector<std::string>{"AAA counted Talworth", "BBB counted Talworth",
                                      "CCC counted Talworth", "CCC counted Talworth"}));
  EXPECT_EQ(output(),
            "\nReading COUNTS.TXT . . ."
            "\naaa got 125 messages\nUpdating traffic count (125) for area aaa"
            "\nBBB got -1 messages\nUpdating traffic count (-1) for area BBB"
            "\nNOSUCH got 9 messages"
            "\nCCC got 4 messages\nUpdating traffic count (4) for area CCC"
            "\nccc got 40 messages\nUpdating traffic count (40) for area ccc");
  EXPECT_NE(log().find("Importing traffic counts from COUNTS.TXT"), std::string::npos);
  EXPECT_NE(log().find("Updating traffic count (125) for area aaa"), std::string::npos);
  expect_index_matches_file();
}

TEST_F(TrafficImportTest, MissingFileChangesNothing) {
  open_db({echo("AAA")});
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  EXPECT_EQ(traffic("NOFILE.TXT"), 1);
  EXPECT_EQ(output(),
            "Can't find file NOFILE.TXT\nPlease check your files or read\n"
            "the documentation for more information.\n");
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_TRUE(history().empty());
}

TEST_F(TrafficImportTest, AFailedWriteStopsAndLeavesNoHalfRecord) {
  open_db({echo("AAA"), echo("BBB")});
  p.fs.add_file("COUNTS.TXT", "AAA 1\nBBB 2\n");
  const std::string before = *p.fs.contents("BRINDLE.DAT");
  // The first record write stops half-way; the old bytes go back.
  session.db.attach(std::make_unique<exchange::testing::HalfWriteFile>(p.fs.open("BRINDLE.DAT", "r+b"), 1),
              "BRINDLE.DAT");
  ASSERT_TRUE(session.db.load_index());
  EXPECT_EQ(traffic("COUNTS.TXT"), 1);
  EXPECT_EQ(*p.fs.contents("BRINDLE.DAT"), before);
  EXPECT_TRUE(shows("\nCan't write area AAA to the database"));
  EXPECT_FALSE(shows("BBB got"));
  EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace commands
