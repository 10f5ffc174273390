// The echo-list reader: the fields of an entry, the conversions of volumes
// and dates, moderator lines, cut-off and hostile text.
#include "exchange/rosta.h"

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/records.h"
#include "db/test_session.h"
#include "exchange/test_rosta.h"
#include "platform/fake.h"

namespace exchange {
namespace {

using testing::entry;
using testing::kRec;

// Each test hands list text to read_one and may go on in the same text with read_next; both return
// 0 for an entry read and 1 when none is left. They share the record e() and mod_count, which
// describe the latest read, so checks on one entry must come before the next read.
class RostaTest : public testing::RostaFixture {};

TEST_F(RostaTest, EntryFillsItsFields) {
  ASSERT_EQ(read_one(entry("FOO_ECHO  KEYWORD99")), 0);
  EXPECT_EQ(db::text(e().areatag), "FOO_ECHO");
  // The key KEYWORD99 has nine characters and the field keeps eight, so the last 9 is dropped.
  EXPECT_EQ(db::text(e().key), "KEYWORD9");
  EXPECT_EQ(db::text(e().ShortDesc), "The Foo discussion echo");
  EXPECT_EQ(db::text(e().LongDesc), "First line of the description, third line. ");
  EXPECT_EQ(db::text(e().OrigNetw), "Fidonet");
  EXPECT_EQ(db::text(e().group), "Z2");
  EXPECT_EQ(db::text(e().distribution), "Zone 2 backbone");
  EXPECT_EQ(db::text(e().gates), "none");
  EXPECT_EQ(db::text(e().Language), "English");
  EXPECT_EQ(e().nodes, 120);
  EXPECT_EQ(e().traffic, 173);
  EXPECT_EQ(db::text(e().RuleFile), "FOO.RUL");
  // An exact comparison: a fourth restriction bit set by mistake fails here too.
  EXPECT_EQ(e().RestFlag, db::kMembershipReq | db::kReadOnly | db::kRealNamesOnly);
  EXPECT_EQ(db::text(e().Restr), "Be nice");
  EXPECT_EQ(db::text(e().Mod[0].name), "John Doe");
  EXPECT_EQ(db::text(e().Mod[0].email), "john@example.com");
  EXPECT_EQ(e().Mod[0].net, 250);
  EXPECT_EQ(e().Mod[0].node, 101);
  EXPECT_EQ(db::text(e().Mod[1].name), "Jane Roe");
  EXPECT_EQ(e().Mod[1].point, 3);
  EXPECT_EQ(mod_count, 2);
  // Dates are stored as year, day, month, so this is 5 January 2000.
  EXPECT_EQ(e().update, (db::date{2000, 5, 1}));
  EXPECT_EQ(db::text(e().Msgr.name), "Max Messenger");
  EXPECT_EQ(e().Msgr.node, 1);
  EXPECT_EQ(e().creation, (db::date{2026, 23, 12}));
  EXPECT_EQ(e().ActiveStatus, db::kActive);
  EXPECT_EQ(e().version, 0);
  // The file ends after it.
  EXPECT_EQ(read_next(), 1);
  // A read that finds no entry also resets the count, which was 2 after the entry before.
  EXPECT_EQ(mod_count, 0);
}

// A daily volume counts 30 times and a weekly one 52/12 times, with the fraction dropped: 40/week
// is 173.3 and gives 173, 7/WEEKLY is 30.3 and gives 30. An unknown period, or one set off by a
// blank, leaves the count as monthly. Numbers too large stop at 2147483647, also after the daily
// factor, and a node count that is no number gives 0 without spoiling the volume behind it.
TEST_F(RostaTest, VolumesAreCountedPerMonth) {
  struct Case {
    const char* nodes;
    int32_t nodes_count, traffic;
    const char* rule;
  } cases[] = {
      {"# Nodes: 12 Volume: 40/week Rule File: A.RUL", 12, 173, "A.RUL"},
      {"# Nodes: 12 Volume: 2/day", 12, 60, ""},
      {"# Nodes: 12 Volume: 50/month", 12, 50, ""},
      {"# Nodes: 12 Volume: 7/WEEKLY", 12, 30, ""},
      {"# Nodes: 7", 7, 0, ""},
      // A count without its period is a count per month.
      {"# Nodes: 12 Volume: 50 Rule File: B.RUL", 12, 50, "B.RUL"},
      {"# Nodes: 12 Volume: 50 /week", 12, 50, ""},
      {"# Nodes: lots Volume: 9/xx Rule File: VERYLONGNAME.RULES  ", 0, 9, "VERYLONGNAME"},
      {"# Nodes: 99999999999 Volume: 99999999999/day", 2147483647, 2147483647, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nodes);
    ASSERT_EQ(read_one(entry("T K", c.nodes)), 0);
    EXPECT_EQ(e().nodes, c.nodes_count);
    EXPECT_EQ(e().traffic, c.traffic);
    EXPECT_EQ(db::text(e().RuleFile), c.rule);
  }
}

// Two-digit years are given a century: 00 and 79 become 2000 and 2079, 98 becomes 1998. An unknown
// month gives 0 while day and year stay, a missing year gives 0 while day and month stay, and a
// line with no date at all leaves all three 0.
TEST_F(RostaTest, LastChangedDates) {
  struct Case {
    const char* line;
    db::date want;
    // Empty where the line has no "by" part to take a name from.
    const char* messenger;
  } cases[] = {
      {"Last changed: 05-Jan-00 by Max", {2000, 5, 1}, "Max"},
      {"Last changed: 05 Jan 1999 by Max", {1999, 5, 1}, "Max"},
      {"Last changed: 17-dec-79 by Max", {2079, 17, 12}, "Max"},
      {"Last changed: 3-Foo-98 by Max", {1998, 3, 0}, "Max"},
      {"Last changed: 3-Jun", {0, 3, 6}, ""},
      {"Last changed: sometime", {0, 0, 0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(read_one(entry("T K", "# Nodes: 1", "Moderators: Jo\n", c.line)), 0);
    EXPECT_EQ(e().update, c.want);
    EXPECT_EQ(db::text(e().Msgr.name), c.messenger);
  }
}

// A field is recognised by its form, not its place: the @ marks an email, zone:net/node an
// address, and what remains is the name. Comma and tab both separate fields, and blanks around
// them are not kept.
TEST_F(RostaTest, ModeratorFieldsInAnyOrder) {
  for (const char* line : {"Moderators: Jo Mod, 2:250/7, jo@mod.org",
                           "Moderators: jo@mod.org\t2:250/7,Jo Mod",
                           "Moderators: 2:250/7 , jo@mod.org , Jo Mod  "}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(read_one(entry("T K", "# Nodes: 1", std::string(line) + "\n")), 0);
    EXPECT_EQ(db::text(e().Mod[0].name), "Jo Mod");
    EXPECT_EQ(db::text(e().Mod[0].email), "jo@mod.org");
    EXPECT_EQ(e().Mod[0].zone, 2);
    EXPECT_EQ(e().Mod[0].net, 250);
    EXPECT_EQ(e().Mod[0].node, 7);
  }
}

TEST_F(RostaTest, AtMostThreeModerators) {
  ASSERT_EQ(read_one(entry("T K", "# Nodes: 1",
                           "Moderators: One\n Two\n Three\n Four\n Five\n")),
            0);
  EXPECT_EQ(mod_count, 3);
  EXPECT_EQ(db::text(e().Mod[0].name), "One");
  EXPECT_EQ(db::text(e().Mod[2].name), "Three");
  // The array has a slot here, but the fourth and fifth names are dropped rather than stored.
  EXPECT_EQ(db::text(e().Mod[3].name), "");
}

// A search for moderators that ran past this entry's end would pick up the two of SECOND and
// swallow its tag line. The count of 0 and the successful second read rule out both.
TEST_F(RostaTest, EntryWithoutModeratorsStopsAtItsOwnLastChangedLine) {
  std::string first = entry("FIRST K", "# Nodes: 1", "");
  ASSERT_EQ(read_one(first + entry("SECOND K")), 0);
  EXPECT_EQ(db::text(e().areatag), "FIRST");
  EXPECT_EQ(mod_count, 0);
  EXPECT_EQ(e().update, (db::date{2000, 5, 1}));
  ASSERT_EQ(read_next(), 0);
  EXPECT_EQ(db::text(e().areatag), "SECOND");
  EXPECT_EQ(mod_count, 2);
}

// Lines starting with | are skipped before the tag, and the lines "* new" and "!" between tag and
// title are not taken for the title.
TEST_F(RostaTest, TitleMarkersAndSeparators) {
  std::string text = "| a separator line\n|another\nTAG1 K\n* new\n!\nThe real title\nD\n"
                     "Origin: O\nLast changed: 1-Jan-01\n";
  ASSERT_EQ(read_one(text), 0);
  EXPECT_EQ(db::text(e().areatag), "TAG1");
  EXPECT_EQ(db::text(e().ShortDesc), "The real title");
  // Separators alone are no entry: the result is 1, as for an empty text.
  ASSERT_EQ(read_one("| only separators\n|\n"), 1);
  ASSERT_EQ(read_one(""), 1);
}

TEST_F(RostaTest, DescriptionStopsGrowingPast890) {
  std::string line(100, 'x');  // cut to 80 after the first line
  std::string text = "T K\nTitle\n";
  for (int i = 0; i < 30; ++i) text += line + "\n";
  text += "Origin: O\n";
  ASSERT_EQ(read_one(text), 0);
  size_t n = db::text(e().LongDesc).size();
  EXPECT_GE(n, 890u);
  EXPECT_LE(n, 890u + 81u);
  // The limit is tested before a line is added, not after. The first line gives 101, nine more
  // bring it to 830, still under 890, so a tenth is added and makes 911; the remaining lines are
  // left out.
  EXPECT_EQ(n, 101u + 81u * 10u);  // one whole first line, then 80 and a blank each
}

// A status line adds nothing to the description but still counts as its first line, so the wide
// line after it is already cut to 80.
TEST_F(RostaTest, DescriptionLinesAfterTheFirstAreCutEvenAfterAStatusLine) {
  std::string wide(100, 'x');
  ASSERT_EQ(read_one("T K\nTitle\nStatus: Active\n" + wide + "\nOrigin: O\n"), 0);
  EXPECT_EQ(db::text(e().LongDesc), std::string(80, 'x') + " ");
  // The status text past the cut is not part of the line any more.
  ASSERT_EQ(read_one("T K\nTitle\nfirst\n" + std::string(80, 'y') + " Status: x\nOrigin: O\n"), 0);
  EXPECT_EQ(db::text(e().LongDesc), "first " + std::string(80, 'y') + " ");
}

// The group is found by its label, not by a fixed column, so one blank before it is enough. The
// origin keeps 35 characters and the group five, and without the label the group stays empty.
TEST_F(RostaTest, OriginAndGroupColumns) {
  struct Case {
    const char* line;
    const char* origin;
    const char* group;
  } cases[] = {
      {"Origin: Fidonet                            Group: Z2", "Fidonet", "Z2"},
      {"Origin: Fidonet Group: Z1", "Fidonet", "Z1"},
      {"Origin: Some network whose name runs on past its column Group: ABCDEFG",
       "Some network whose name runs on pas", "ABCDE"},
      {"Origin: Plain", "Plain", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The text ends right after the origin line, which is still enough for a result of 0.
    ASSERT_EQ(read_one(std::string("T K\nTitle\nD\n") + c.line + "\n"), 0);
    EXPECT_EQ(db::text(e().OrigNetw), c.origin);
    EXPECT_EQ(db::text(e().group), c.group);
  }
}

TEST_F(RostaTest, DosLineEndsAndControlCharacters) {
  std::string text = entry("T\x1b[2J K", "# Nodes: 5");
  std::string dos;
  for (char c : text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  dos += "\x1a" + entry("AFTER K");  // Ctrl-Z ends the text
  ASSERT_EQ(read_one(dos), 0);
  // The escape reads as a blank: nothing of it reaches the record.
  EXPECT_EQ(db::text(e().areatag), "T");
  // The blank put in place of the escape splits the word, so its rest moves into the key and the
  // real key K is lost.
  EXPECT_EQ(db::text(e().key), "[2J");
  EXPECT_EQ(e().nodes, 5);
  EXPECT_EQ(db::text(e().Mod[1].name), "Jane Roe");
  // The entry behind Ctrl-Z must not be found.
  EXPECT_EQ(read_next(), 1);
}

// Every field stays inside its width, whatever is cut off where: the list is
// outside input.
TEST_F(RostaTest, CutOffAndOverlongTextStaysInsideTheFields) {
  std::string text = entry() + entry("SECOND K");
  // Cuts at every byte, from the empty text to the whole one, so the text also ends inside labels,
  // numbers and dates.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    int r = read_one(text.substr(0, cut));
    ASSERT_TRUE(r == 0 || r == 1);
    EXPECT_LT(db::text(e().areatag).size(), sizeof e().areatag);
    EXPECT_EQ(e().creation.da_year, r == 0 ? 2026 : 0);
    // Reads on to the end of the cut text; a reader that stopped advancing would hang here.
    while (read_next() == 0) {
    }
  }
  std::string huge(200000, 'W');
  // A line keeps its first 1024 characters; the words of one line are
  // short enough to stay inside them.
  std::string wide = std::string(50, 'T') + " " + std::string(50, 'K') + huge + "\n" + huge +
                     "\n" + huge + "\nOrigin: " + huge + " Group: " + huge +
                     "\nDistribution: " + huge + "\nGateways: " + huge + "\nLanguage: " + huge +
                     "\n# Nodes: 1 Volume: 1/week Rule File: " + huge + "\nFlags" + huge +
                     "\nNotes: " + huge +
                     "\nModerators: " + huge + "," + huge + "," + huge + "\n" + huge +
                     "\nLast changed: 1-Jan-99 by " + huge + "," + huge + "\n";
  ASSERT_EQ(read_one(wide), 0);
  EXPECT_EQ(db::text(e().areatag).size(), 35u);
  EXPECT_EQ(db::text(e().key).size(), 8u);
  EXPECT_EQ(db::text(e().ShortDesc).size(), 55u);
  EXPECT_EQ(db::text(e().OrigNetw).size(), 35u);
  EXPECT_EQ(db::text(e().Restr).size(), 71u);
  EXPECT_EQ(db::text(e().RuleFile).size(), 12u);
  EXPECT_EQ(db::text(e().Mod[0].name).size(), 35u);
  EXPECT_EQ(db::text(e().Msgr.name).size(), 35u);
  // The first description line is not cut to 80, so a single one can pass the 890 limit, and only
  // the field's own width holds it.
  EXPECT_LT(db::text(e().LongDesc).size(), sizeof e().LongDesc);
  // The date stands before the overlong name, inside the part of the line that is kept, so it is
  // still read.
  EXPECT_EQ(e().update.da_year, 1999);
}

}  // namespace
}  // namespace exchange
