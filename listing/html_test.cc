// The HTML fragment of one record, byte for byte, and the escaping of the
// record text inserted into it.
#include "listing/html.h"

#include <gtest/gtest.h>

#include "db/test_session.h"
#include "platform/fake.h"

namespace {

using db::set_text;

// GoogleTest builds a new fixture for each test, so SetUp resets the shared test_echo every time.
// A test sets only the fields it cares about, and EmptyRecord relies on the rest being empty or
// zero.
class HtmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    p.console.out_is_terminal = false;
  }
  // Clears the console first, so a test may render repeatedly and each result holds a single
  // fragment starting at offset 0.
  std::string render() {
    p.console.clear_output();
    listing::show_html(test_echo, platform::out());
    return p.console.output();
  }
  platform::FakePlatform p;
};

// Zone 2 and node 7 are fixed, so net 280 with point 1 reads "2:280/7.1", and net 5 with point 0
// reads "2:5/7". A net of 0 makes show_html leave out the address.
void set_node(db::Node& n, const char* name, uint16_t net, uint16_t point, const char* domain,
              const char* email) {
  set_text(n.name, name);
  n.zone = 2;
  n.net = net;
  n.node = 7;
  n.point = point;
  set_text(n.domain, domain);
  set_text(n.email, email);
}

TEST_F(HtmlTest, FullRecord) {
  db::v3echo& e = test_echo;
  set_text(e.areatag, "FIDO_TEST");
  set_text(e.ShortDesc, "A test echo");
  // The 55 letters exactly fill the wrap width show_html passes, forcing a break at the blank. The
  // 11 characters of "second line" are then padded with 44 blanks to 55 columns.
  const std::string desc = std::string(55, 'a') + " second line";
  set_text(e.LongDesc, desc);
  set_node(e.Mod[0], "Ann Mod", 280, 1, "fidonet", "ann@x.org");
  // With net 0 both address and domain are dropped but the email stays, so the expected cell
  // begins with ", ".
  set_node(e.Mod[1], "Bob Co", 0, 0, "bobdom", "bob@y");
  set_node(e.Mod[2], "Cy Three", 5, 0, "", "");
  e.RestFlag = 0x20;
  set_text(e.group, "FN");
  e.traffic = 70000;
  // 65536 needs more than 16 bits; cut to 16 it would be 0 and print as "N/A".
  e.nodes = 65536;
  set_text(e.OrigNetw, "FidoNet");
  set_text(e.gates, "Usenet");
  // The initializer order is year, day, month: this is 5 March.
  e.update = db::date{2024, 5, 3};

  std::string expected =
      "\n<p>\n<a name=\"FIDO_TEST\">"
      "\n<table border=2 CELLPADDING=2 WIDTH=95%>"
      "\n<tr><th width=30%>FIDO_TEST</th><td colspan=2>A test echo</td></tr>"
      "\n<tr><td>Moderator:  Ann Mod</td><td>2:280/7.1@fidonet, "
      "<A HREF=\"mailto:ann@x.org\">ann@x.org</A>"
      "</td></tr>\n<tr><td>Moderator:  Bob Co</td><td>, <A HREF=\"mailto:bob@y\">bob@y</A>"
      "</td></tr>\n<tr><td>Moderator:  Cy Three</td><td>2:5/7"
      "</td></tr>"
      "\n<tr><td colspan=2 rowspan=3>"
      "\n          " + std::string(55, 'a') +
      "\n          second line" + std::string(44, ' ') +
      "<br>\nRestrictions apply</td><td align=center>Group: FN</td></tr>"
      "\n<tr><td align=center>Volume: 70000/mo</td></tr>"
      "\n<tr><td align=center>Nodes:  65536  </td></tr>"
      "\n<tr><td>Origin: FidoNet</td><td colspan=2>Gates:  <cite>Usenet</cite>"
      "</td></tr>\n<tr><td></td><td>Last Update: 5-Mar-2024</td>"
      "\n<td rowspan=2 ALIGN=CENTER><A HREF=\"#top\">"
      "\n<IMG BORDER=1 SRC=\"images/up.gif\" ALT=\"Top\"></a></td></tr>"
      "\n</table><p>";
  EXPECT_EQ(render(), expected);
}

// The first moderator row is written even without a name, while the other two are skipped. Month 0
// has an empty name, hence "0--0".
TEST_F(HtmlTest, EmptyRecord) {
  std::string expected =
      "\n<p>\n<a name=\"d\">"
      "\n<table border=2 CELLPADDING=2 WIDTH=95%>"
      "\n<tr><th width=30%></th><td colspan=2></td></tr>"
      "\n<tr><td>Moderator:  </td><td></td></tr>"
      "\n<tr><td colspan=2 rowspan=3>\n          No Description given"
      "<br></td><td align=center>Group: </td></tr>"
      "\n<tr><td align=center>Volume: N/A  </td></tr>"
      "\n<tr><td align=center>Nodes:  N/A  </td></tr>"
      "\n<tr><td>Origin: </td><td colspan=2>Gates:  "
      "</td></tr>\n<tr><td></td><td>Last Update: 0--0</td>"
      "\n<td rowspan=2 ALIGN=CENTER><A HREF=\"#top\">"
      "\n<IMG BORDER=1 SRC=\"images/up.gif\" ALT=\"Top\"></a></td></tr>"
      "\n</table><p>";
  EXPECT_EQ(render(), expected);
}

TEST_F(HtmlTest, AnchorNameOfTagsThatDoNotBeginWithALetter) {
  struct Case {
    const char* tag;
    const char* anchor;
  } cases[] = {{"123ECHO", "d123ECHO"}, {"_UNDER", "d_UNDER"}, {"zeta", "zeta"}, {"A1", "A1"}};
  for (const Case& c : cases) {
    set_text(test_echo.areatag, c.tag);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // check.
    EXPECT_EQ(render().rfind(std::string("\n<p>\n<a name=\"") + c.anchor + "\">", 0), 0u) << c.tag;
  }
}

TEST_F(HtmlTest, RecordTextIsEscaped) {
  db::v3echo& e = test_echo;
  // The tag is inserted twice: the quote becomes an entity in the anchor name but stays as it is
  // in the heading cell.
  set_text(e.areatag, "X\"><script>");
  set_text(e.ShortDesc, "<script>alert(1)</script> & \"more\"");
  // Wrapping pads before escaping, so the width counts the 19 raw characters, leaving 36 blanks
  // however long the entities are.
  set_text(e.LongDesc, "Fish & <b>chips</b>");
  set_text(e.gates, "a<b");
  set_text(e.group, "<i>");
  set_text(e.OrigNetw, "O&O");
  set_node(e.Mod[0], "M <x>", 1, 0, "d<m>", "x\"@y<z>");
  std::string out = render();
  EXPECT_EQ(out.find("<script>"), std::string::npos);
  EXPECT_NE(out.find("<a name=\"X&quot;&gt;&lt;script&gt;\">"), std::string::npos);
  EXPECT_NE(out.find("<th width=30%>X\"&gt;&lt;script&gt;</th>"), std::string::npos);
  EXPECT_NE(out.find("<td colspan=2>&lt;script&gt;alert(1)&lt;/script&gt; &amp; \"more\"</td>"),
            std::string::npos);
  EXPECT_NE(out.find("\n          Fish &amp; &lt;b&gt;chips&lt;/b&gt;" + std::string(36, ' ') +
                     "<br>"),
            std::string::npos);
  EXPECT_NE(out.find("Moderator:  M &lt;x&gt;</td><td>2:1/7@d&lt;m&gt;, "
                     "<A HREF=\"mailto:x&quot;@y&lt;z&gt;\">x\"@y&lt;z&gt;</A>"),
            std::string::npos);
  EXPECT_NE(out.find("<cite>a&lt;b</cite>"), std::string::npos);
  EXPECT_NE(out.find("Group: &lt;i&gt;</td>"), std::string::npos);
  EXPECT_NE(out.find("Origin: O&amp;O</td>"), std::string::npos);
}

// The domain is written only after an address, unlike the "Addr" directives in format.cc, which
// print a domain on its own. The second half checks the reverse: an address without a domain gets
// no "@".
TEST_F(HtmlTest, DomainWithoutAddressIsLeftOut) {
  set_node(test_echo.Mod[0], "N", 0, 0, "dom", "");
  EXPECT_NE(render().find("Moderator:  N</td><td></td></tr>"), std::string::npos);
  set_node(test_echo.Mod[0], "N", 3, 0, "", "");
  EXPECT_NE(render().find("Moderator:  N</td><td>2:3/7</td></tr>"), std::string::npos);
}

}  // namespace
