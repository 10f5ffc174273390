// Areas-file lines, node keys, line reading and the tag table.
#include "listing/areas_file.h"

#include <gtest/gtest.h>

#include "db/test_session.h"
#include "platform/fake.h"

namespace listing {
namespace {

// Follows an areas-file line from raw text to a link decision: the line is read whole, split into
// tag and node list, and each node is reduced to a net/node key for comparison. The tag table is
// tested apart from that, as a counter that ignores case and holds 499 tags. There is no shared
// fixture: tests that need files or a configuration create a FakePlatform first, and the node-key
// test resets the global session before setting its zone.
TEST(AreasFile, SplitsLinesIntoPathTagAndNodes) {
  struct Case {
    const char* line;
    bool comment, entry;
    const char* tag;
    const char* nodes;
  } cases[] = {
      {"; C:\\MSG\\X X 2:250/100", true, false, "", ""},
      {" ;not a comment", false, true, "a", "comment"},  // only a ";" in column 1 is one
      {"", false, false, "", ""},
      {"C:\\MSG\\ONE", false, false, "", ""},
      {"C:\\MSG\\ONE ONE", false, false, "ONE", ""},      // no node list: no entry
      {"C:\\MSG\\ONE ONE   \t ", false, false, "ONE", ""},
      {"C:\\MSG\\ONE ONE 2:250/1 2:250/2", false, true, "ONE", "2:250/1 2:250/2"},
      {"  P\tTAB\t1/1\t2/2  ", false, true, "TAB", "1/1\t2/2"},
      {"P 1234567890123456789012345678901234 1/1", false, true,
       "1234567890123456789012345678901234", "1/1"},    // 34 characters
      {"P 12345678901234567890123456789012345 1/1", false, false,
       "12345678901234567890123456789012345", "1/1"},   // 35 are too many
  };
  // Tag and nodes are compared even for lines that are no entry: the 35-character tag comes back
  // uncut with its nodes, and only is_entry() refuses it.
  for (const Case& c : cases) {
    AreasLine l = split_areas_line(c.line);
    EXPECT_EQ(l.comment, c.comment) << c.line;
    EXPECT_EQ(l.is_entry(), c.entry) << c.line;
    if (!c.comment) {
      EXPECT_EQ(l.tag, c.tag) << c.line;
      EXPECT_EQ(l.nodes, c.nodes) << c.line;
    }
  }
}

TEST(AreasFile, EachLinkedNodeIsParsedOnItsOwn) {
  platform::FakePlatform p;
  reset_state();
  session.cfg.ListKeeper.zone = 2;
  EXPECT_EQ(node_key(session.cfg, "2:250/100.7@fidonet"), "250/100");
  EXPECT_EQ(node_key(session.cfg, "100"), "0/100");  // a bare node number has net 0
  // The bare 100 does not inherit net 250 from the node before it. The zone plays no part in the
  // match: 1:251/100 is found as 251/100 although the configured zone is 2.
  AreasLine l = split_areas_line("P TAG 2:250/1 100 1:251/100");
  EXPECT_FALSE(links_node(session.cfg, l, "250/100"));
  EXPECT_TRUE(links_node(session.cfg, l, "251/100"));
  EXPECT_TRUE(links_node(session.cfg, l, "0/100"));
}

TEST(AreasFile, ReadsWholeLinesAndALastLineWithoutLineEnd) {
  platform::FakePlatform p;
  std::string long_nodes;
  // Makes 15390 characters: 1500 times the seven of " 2:250/" plus 4890 digits.
  for (int i = 0; i < 1500; ++i) long_nodes += " 2:250/" + std::to_string(i);
  p.fs.add_file("AREAS.BBS", "first line\r\nP LONG" + long_nodes + "\r\n\r\nlast");
  AreasFile f;
  ASSERT_TRUE(f.open("areas.bbs"));
  std::vector<std::string> lines;
  for (std::string line; f.next_line(line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "first line");
  // A node list of many thousand characters stays one line: the node linked
  // at its end is found.
  EXPECT_EQ(lines[1], "P LONG" + long_nodes);
  EXPECT_TRUE(links_node(session.cfg, split_areas_line(lines[1]), "250/1499"));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "last");

  AreasFile missing;
  EXPECT_FALSE(missing.open("NOSUCH.BBS"));
  EXPECT_EQ(missing.error_text(), "No such file or directory");
}

TEST(AreasFile, TagTableCountsTagsIgnoringCaseAndStopsAt499) {
  TagTable t;
  ASSERT_TRUE(t.allocate());
  EXPECT_EQ(t.occurrences("ONE"), 0);
  // The result tells whether the table is full, not whether the tag was new: a repeated tag takes
  // a place of its own and still gives false.
  EXPECT_FALSE(t.add("One"));
  EXPECT_FALSE(t.add("ONE"));
  EXPECT_FALSE(t.add("TWO"));
  EXPECT_EQ(t.occurrences("one"), 2);
  EXPECT_EQ(t.occurrences("TWO"), 1);
  EXPECT_EQ(t.occurrences("THREE"), 0);
  // Adds 495 tags to the three already there, which leaves one place free.
  for (int i = 3; i < 498; ++i) EXPECT_FALSE(t.add("T" + std::to_string(i)));
  EXPECT_TRUE(t.add("LAST"));  // the 499th tag fills the table
  EXPECT_TRUE(t.full());
  EXPECT_TRUE(t.add("MORE"));
  EXPECT_EQ(t.size(), 499u);
  EXPECT_EQ(t.occurrences("MORE"), 0);
  EXPECT_EQ(t[0], "One");
  t.release();
  EXPECT_EQ(t.size(), 0u);
}

}  // namespace
}  // namespace listing
