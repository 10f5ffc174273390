// The long and short displays, the description wrap and the rule pager,
// checked byte for byte against the console output.
#include "listing/display.h"

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/test_session.h"
#include "platform/fake.h"

namespace {

using db::set_text;

// Compares each rendering of an echo record with the exact text it writes. The fixture resets the
// shared state before a test, and its helpers clear the captured console output, render into it
// and return just the new text, so one test can render many times. Expected strings are put
// together from literals and blank-filled columns; the padding helper leaves text that is too long
// uncut, so cuts must be spelled out. The pager tests build on the same fixture, adding a rule
// file and keys typed ahead.
std::string pad(std::string_view s, size_t width) {
  std::string r(s);
  if (r.size() < width) r.append(width - r.size(), ' ');
  return r;
}

// A net of 0 means "no address" to the display, whatever zone, node and point hold, so cases
// without an address pass 0 there.
db::Node node(const char* name, uint16_t zone, uint16_t net, uint16_t nd, uint16_t point,
              const char* domain, const char* email) {
  db::Node n;
  set_text(n.name, name);
  set_text(n.email, email);
  set_text(n.domain, domain);
  n.zone = zone;
  n.net = net;
  n.node = nd;
  n.point = point;
  return n;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    p.console.out_is_terminal = false;
  }
  // Only the output is cleared between calls; what a test has put into test_echo stays for the
  // next rendering.
  std::string render_long() {
    p.console.clear_output();
    listing::show_long(test_echo, platform::out());
    return p.console.output();
  }
  std::string render_short() {
    p.console.clear_output();
    listing::show_short(test_echo, platform::out());
    return p.console.output();
  }
  // The prefix "|" marks where each line begins, so the expected text shows the line breaks even
  // with an empty separator. The width of 55 is the one the long display uses.
  std::string wrapped(std::string_view desc, std::string_view separator) {
    set_text(test_echo.LongDesc, desc);
    p.console.clear_output();
    listing::wrap_description(test_echo, platform::out(), "|", 55, separator);
    return p.console.output();
  }
  // As a member it is built before SetUp() runs, and each test gets its own console and file
  // system.
  platform::FakePlatform p;
};

TEST_F(DisplayTest, LongDisplayOfAFullRecord) {
  db::v3echo& e = test_echo;
  // 28 characters, of which the 20-column field keeps "FIDO_TEST_AREA_WITH_".
  set_text(e.areatag, "FIDO_TEST_AREA_WITH_LONG_TAG");
  set_text(e.ShortDesc, "A test echo");
  // The percent sign must come through unchanged, which it does as long as the text is not used as
  // a print format.
  set_text(e.LongDesc, "Talk about tests, 100% of the time.");
  e.ActiveStatus = db::kUnlisted;
  set_text(e.OrigNetw, "FidoNet");
  set_text(e.group, "FN");
  set_text(e.distribution, "Zone 2");
  set_text(e.gates, "Usenet");
  set_text(e.Language, "English");
  e.nodes = 70000;
  e.traffic = 123;
  set_text(e.RuleFile, "TEST.RUL");
  // Sets all eight bits; those without an entry in the word table must add nothing to the flags
  // line.
  e.RestFlag = 0xFF;
  set_text(e.Restr, "No spam");
  e.Mod[0] = node("Ann Mod", 2, 280, 1, 5, "fidonet", "ann@x.org");
  // With net 0 neither "@" nor ", " is written, so domain and e-mail run together as "dombob@y".
  e.Mod[1] = node("Bob Co", 0, 0, 0, 0, "dom", "bob@y");
  e.Mod[2] = node("Cy Three", 1, 2, 3, 0, "", "");
  // The display stops after three moderators, so this name must not appear.
  e.Mod[3] = node("Never Shown", 1, 1, 1, 0, "", "");
  // The order is year, day, month: this is 5 March.
  e.update = db::date{2024, 5, 3};
  e.Msgr = node("Max Msgr", 2, 2, 2, 0, "msgdom", "max@z");

  // The ten blanks after 70000 are the two of the count's suffix and the eight that begin the
  // Volume label.
  std::string expected = "\nFIDO_TEST_AREA_WITH_" +
                         std::string("\n     ") + pad("A test echo", 70) +
                         "\n          " + pad("Talk about tests, 100% of the time.", 55) +
                         "\n          Status: Unlisted" +
                         "\n     Origin:       " + pad("FidoNet", 30) + "    Group: FN   " +
                         "\n     Distribution: " + pad("Zone 2", 55) +
                         "\n     Gateways:     " + pad("Usenet", 55) +
                         "\n     Language:     " + pad("English", 25) +
                         "\n     # Nodes: 70000          Volume: 123/mo        Rules: " +
                         pad("TEST.RUL", 14) +
                         "\n     Flags: <Membership Req> <Sysops Only> <Mod Perm Req>"
                         " <Read Only> <Real Names Only> [Has Rules]" +
                         "\n     Notes: " + pad("No spam", 60) + "   " +
                         "\n     Moderators:   Ann Mod, 2:280/1.5@fidonet, ann@x.org" +
                         "\n                   Bob Co, dombob@y" +
                         "\n                   Cy Three, 1:2/3" +
                         "\n     Last changed: 5-Mar-2024 by Max Msgr, 2:2/2@msgdom, max@z";
  EXPECT_EQ(render_long(), expected);
}

// Labels and column widths stay when the fields are empty. The first moderator's line is written
// even without a name, which leaves its ", ", while the messenger's comma depends on the name.
// Month 0 has no name, so the date becomes "0--0".
TEST_F(DisplayTest, LongDisplayOfAnEmptyRecord) {
  std::string expected = "\n" + pad("", 20) + "\n     " + pad("", 70) +
                         "\n          No Description given" +
                         "\n          Status: Active  " +
                         "\n     Origin:       " + pad("", 30) + "    Group:      " +
                         "\n     Distribution: " + pad("", 55) +
                         "\n     Gateways:     " + pad("", 55) +
                         "\n     Language:     " + pad("", 25) +
                         "\n     # Nodes: N/A          Volume: N/A          Rules: " + pad("", 14) +
                         "\n     Flags:" +
                         "\n     Notes: " + pad("", 60) + "   " +
                         "\n     Moderators:   , " +
                         "\n     Last changed: 0--0 by ";
  EXPECT_EQ(render_long(), expected);
}

// In the "word cut" case 50 x's, a blank and "word" fill the 55 columns; "cut" is then completed
// on the same line, making it 58 long, and the blank after it is dropped. Of a run of three blanks
// at the line end one is dropped and two begin the next line. Only a piece shorter than the width
// is filled with blanks.
TEST_F(DisplayTest, WrapKeepsWordsWhole) {
  const std::string a55(55, 'a');
  const std::string x50(50, 'x');
  struct Case {
    const char* what;
    std::string desc;
    std::string expected;
  } cases[] = {
      {"shorter than a line", "abc", "|" + pad("abc", 55)},
      {"exactly 55", a55, "|" + a55},
      {"blank as 56th", a55 + " next", "|" + a55 + "|" + pad("next", 55)},
      {"word cut at 55th", x50 + " wordcut next", "|" + x50 + " wordcut" + "|" + pad("next", 55)},
      {"word runs to the end", x50 + " wordcutting", "|" + x50 + " wordcutting"},
      {"blank run keeps all but one", a55 + "   two", "|" + a55 + "|" + pad("  two", 55)},
      {"trailing blank ends the text", a55 + " ", "|" + a55},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapped(c.desc, ""), c.expected) << c.what;
  // The separator goes between lines only.
  EXPECT_EQ(wrapped(a55 + " b", "\n"), "|" + a55 + "\n|" + pad("b", 55));
}

TEST_F(DisplayTest, StatusOutsideTheKnownValuesShowsNothing) {
  struct Case {
    int8_t status;
    const char* text;
  } cases[] = {{0, "Active  "}, {1, "Unlisted"}, {2, "Deleted "}, {3, ""}, {-1, ""}, {100, ""}};
  for (const Case& c : cases) {
    test_echo.ActiveStatus = c.status;
    std::string out = render_long();
    // The search runs on to the next label; otherwise an empty status text would match any status.
    EXPECT_NE(out.find(std::string("Status: ") + c.text + "\n     Origin:"), std::string::npos)
        << int(c.status);
  }
}

// The values around 65536 show that no count is cut to 16 bits, where 70000 would become 4464 and
// 65536 would turn into "N/A". Negative stored values are read as unsigned, so -1 shows as
// 4294967295.
TEST_F(DisplayTest, CountsAreUnsignedAndInFull) {
  struct Case {
    int32_t nodes, traffic;
    const char* text;
  } cases[] = {
      {0, 0, "# Nodes: N/A          Volume: N/A          Rules"},
      {65535, 1, "# Nodes: 65535          Volume: 1/mo        Rules"},
      {65536, 70000, "# Nodes: 65536          Volume: 70000/mo        Rules"},
      {-1, static_cast<int32_t>(3000000000u),
       "# Nodes: 4294967295          Volume: 3000000000/mo        Rules"},
  };
  for (const Case& c : cases) {
    test_echo.nodes = c.nodes;
    test_echo.traffic = c.traffic;
    EXPECT_NE(render_long().find(c.text), std::string::npos) << c.text;
  }
}

// The text between two markers of the long display.
std::string between(const std::string& s, const std::string& from, const std::string& to) {
  size_t a = s.find(from);
  // Adding the marker's length to npos would wrap around to a small position; this text matches no
  // case and makes the failure readable.
  if (a == std::string::npos) return "<missing>";
  a += from.size();
  // An empty end marker takes the rest of the text, as needed for the messenger, who comes last.
  // If the end marker is not found, the length is larger than what remains and substr stops at the
  // end.
  size_t b = to.empty() ? s.size() : s.find(to, a);
  return s.substr(a, b - a);
}

// The same node is rendered in both roles because the joining differs. Without an address a
// moderator's domain follows the name's comma directly, while the messenger's domain brings a
// second ", ". Without a name the moderator line keeps its comma and the messenger's has none.
TEST_F(DisplayTest, ModeratorAndMessengerJoining) {
  struct Case {
    const char* what;
    db::Node n;
    const char* as_moderator;
    const char* as_messenger;
  } cases[] = {
      {"address, no domain", node("N", 2, 280, 1, 0, "", ""), "N, 2:280/1", "N, 2:280/1"},
      {"domain without address", node("N", 0, 0, 0, 0, "dom", ""), "N, dom", "N, , dom"},
      {"everything", node("N", 2, 280, 1, 7, "dom", "e@x"), "N, 2:280/1.7@dom, e@x",
       "N, 2:280/1.7@dom, e@x"},
      {"e-mail only", node("N", 0, 0, 0, 0, "", "e@x"), "N, e@x", "N, e@x"},
      {"no name", node("", 1, 2, 3, 0, "", ""), ", 1:2/3", "1:2/3"},
  };
  for (const Case& c : cases) {
    test_echo.Mod[0] = c.n;
    test_echo.Msgr = c.n;
    std::string out = render_long();
    EXPECT_EQ(between(out, "Moderators:   ", "\n     Last"), c.as_moderator) << c.what;
    EXPECT_EQ(between(out, " by ", ""), c.as_messenger) << c.what;
  }
}

// A second moderator without a name gets no line, address or domain, but the e-mail is still
// written at the end of the first one's line. Its net, though not shown, decides whether ", "
// comes before it.
TEST_F(DisplayTest, CoModeratorWithoutNameStillShowsEmail) {
  test_echo.Mod[0] = node("A", 1, 1, 1, 0, "", "");
  struct Case {
    db::Node second;
    const char* text;
  } cases[] = {
      {node("", 0, 0, 0, 0, "dom", "e2@x"), "A, 1:1/1e2@x"},
      {node("", 2, 2, 2, 0, "dom", "e2@x"), "A, 1:1/1, e2@x"},
  };
  for (const Case& c : cases) {
    test_echo.Mod[1] = c.second;
    EXPECT_EQ(between(render_long(), "Moderators:   ", "\n     Last"), c.text);
  }
  // A third moderator's e-mail joins the line before it the same way.
  test_echo.Mod[1] = node("B", 0, 0, 0, 0, "", "");
  // The comma in "B, e3@x" is the one written after the name B; with net 0 the e-mail adds none.
  test_echo.Mod[2] = node("", 0, 0, 0, 0, "", "e3@x");
  EXPECT_EQ(between(render_long(), "Moderators:   ", "\n     Last"),
            "A, 1:1/1\n                   B, e3@x");
}

// Numbers on both sides of 1 to 12 must give an empty name instead of an index outside the 13
// entries, the negative one included.
TEST_F(DisplayTest, MonthOutsideTheTableHasNoName) {
  for (int8_t mon : {0, 13, -3}) {
    test_echo.update = db::date{1995, 9, mon};
    EXPECT_NE(render_long().find("Last changed: 9--1995 by "), std::string::npos) << int(mon);
  }
  EXPECT_EQ(listing::month_name(12), "Dec");
  EXPECT_EQ(listing::month_name(1), "Jan");
}

// A group of five letters takes eight columns with its brackets and blank, and the title is then
// cut at 52 instead of 55: 20 + 8 + 52 makes 80 columns. A short title is not filled up.
TEST_F(DisplayTest, ShortLineWithAndWithoutGroup) {
  const std::string title(60, 't');
  set_text(test_echo.areatag, "A_TAG_LONGER_THAN_TWENTY");
  set_text(test_echo.ShortDesc, title);
  EXPECT_EQ(render_short(), "\nA_TAG_LONGER_THAN_TW" + title.substr(0, 55));
  set_text(test_echo.group, "FIDOX");
  EXPECT_EQ(render_short(), "\nA_TAG_LONGER_THAN_TW(FIDOX) " + title.substr(0, 52));
  set_text(test_echo.areatag, "T");
  set_text(test_echo.group, "FN");
  set_text(test_echo.ShortDesc, "Short");
  EXPECT_EQ(render_short(), "\n" + pad("T", 20) + "(FN) Short");
}

// 65535 is the largest 16-bit point and must not turn negative. In the last case net 0 alone
// empties the text, although zone, node and point are set.
TEST_F(DisplayTest, AddressText) {
  EXPECT_EQ(listing::address_text(node("", 2, 280, 1, 0, "", "")), "2:280/1");
  EXPECT_EQ(listing::address_text(node("", 2, 280, 1, 65535, "", "")), "2:280/1.65535");
  EXPECT_EQ(listing::address_text(node("", 2, 0, 1, 5, "", "")), "");
}

// --- the rule pager ---

class RulePagerTest : public DisplayTest {
 protected:
  void SetUp() override {
    // Comes first, as its reset would undo the settings below.
    DisplayTest::SetUp();
    set_text(session.cfg.rulepath, "RULES\\");
    set_text(test_echo.areatag, "TEST");
    set_text(test_echo.RuleFile, "TEST.RUL");
  }
  // Lines "line 1" to "line n".
  static std::string numbered(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
  }
  // Keys must be typed before the call, since the pager reads them while it runs; with none left
  // it meets the end of input.
  std::string page() {
    p.console.clear_output();
    listing::show_rules(session.cfg, test_echo, platform::out());
    return p.console.output();
  }
  const std::string header = "\nReading rule file \"TEST.RUL\" for area TEST \n";
};

TEST_F(RulePagerTest, PagesOf22LinesUntilCapitalQ) {
  p.fs.add_file("RULES/TEST.RUL", numbered(50));
  // The 50 lines would make pages of 22, 22 and 6; ending at the second prompt keeps the last six
  // from being shown.
  p.console.type("qQ");  // "q" turns the page, "Q" ends
  std::string out = page();
  std::string first, second;
  for (int i = 1; i <= 22; ++i) first += "line " + std::to_string(i) + "\n";
  for (int i = 23; i <= 44; ++i) second += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(out, header + first + "\n - any key - " + header + second + "\n - any key - ");
  EXPECT_TRUE(p.console.keys.empty());
}

TEST_F(RulePagerTest, LastPageEndsThePagingAndTextIsNotAFormat) {
  p.fs.add_file("RULES/TEST.RUL", "100% %s %n rules\r\nsecond\r\n");
  // This key does not end the paging: it stops because the pager has already tried to read a third
  // line and found none.
  p.console.type("x");
  EXPECT_EQ(page(), header + "100% %s %n rules\nsecond\n\n - any key - ");
  // An apostrophe ends like Q; a file of exactly one page has no empty page.
  p.fs.add_file("RULES/TEST.RUL", numbered(22));
  p.console.type("'");
  std::string out = page();
  // The search starts at 1 to pass over the header at position 0, so a hit would mean a second
  // page.
  EXPECT_EQ(out.find(header, 1), std::string::npos);
  EXPECT_TRUE(p.console.keys.empty());
}

TEST_F(RulePagerTest, LongLinesTakeSeveralPlaces) {
  // A 200-character line fills three of the 22 places (79 + 79 + 42).
  std::string lines = std::string(200, 'w') + "\r\n" + numbered(21);
  p.fs.add_file("RULES/TEST.RUL", lines);
  // The file takes 3 + 21 = 24 places, so two are left for a second page, and each page waits for
  // a key.
  p.console.type("xx");
  std::string out = page();
  // The three pieces are written one after the other with no break between them; only the last
  // carries the line end.
  EXPECT_NE(out.find(std::string(200, 'w') + "\nline 1\n"), std::string::npos);
  // 3 places for the long line + 19 numbered lines on the first page.
  EXPECT_NE(out.find("line 19\n\n - any key - " + header + "line 20\nline 21\n"),
            std::string::npos);
}

TEST_F(RulePagerTest, MissingOrUnsafeRuleFileShowsNothing) {
  p.fs.add_file("RULES/TEST.RUL", "rules\r\n");
  // This file exists where "..\\SECRET.TXT" leads from the rules directory, so the empty page
  // comes from the name being refused and not from a missing file.
  p.fs.add_file("SECRET.TXT", "secret\r\n");
  for (const char* name : {"NONE.RUL", "..\\SECRET.TXT", "", "C:SECRET.TXT"}) {
    set_text(test_echo.RuleFile, name);
    // Taken anew for each name because the count runs on. The pager clears the screen once on
    // entry and once more when it has no file to show.
    int clears = p.console.clear_count;
    EXPECT_EQ(page(), "") << name;
    EXPECT_EQ(p.console.clear_count, clears + 2) << name;
  }
}

// 100 lines would fill five pages. Without a key the paging must end at the first prompt instead
// of running through the rest unread.
TEST_F(RulePagerTest, EndOfInputEndsThePaging) {
  p.fs.add_file("RULES/TEST.RUL", numbered(100));
  std::string out = page();  // no keys typed
  EXPECT_EQ(out.find(header, 1), std::string::npos);
}

}  // namespace
