// Format files: loading (the ".FMT" retry, the 1024-byte cut) and the
// template language with its keyword table, prefix rule and widths.
#include "listing/format.h"

#include <gtest/gtest.h>

#include "db/test_session.h"
#include "platform/fake.h"

namespace {

using db::set_text;

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    p.console.out_is_terminal = false;
    db::v3echo& e = test_echo;
    set_text(e.areatag, "FIDO_TEST");
    set_text(e.ShortDesc, "Test title");
    set_text(e.LongDesc, "One two three four five six seven eight nine ten");
    set_text(e.Restr, "Notes 50% off");
    set_text(e.password, "SeCrEt");
    e.nodes = 42;
    e.traffic = 70000;
    e.RestFlag = 0x11;
    set_text(e.RuleFile, "TEST.RUL");
    set_text(e.OrigNetw, "FidoNet");
    set_text(e.distribution, "World");
    set_text(e.gates, "Usenet");
    set_text(e.group, "FN");
    set_text(e.Language, "Deutsch");
    e.creation = db::date{1996, 7, 4};
    e.update = db::date{2024, 25, 12};
    auto setnode = [](db::Node& n, const char* name, uint16_t net, uint16_t point,
                      const char* domain, const char* email) {
      set_text(n.name, name);
      n.zone = 2;
      n.net = net;
      n.node = 9;
      n.point = point;
      set_text(n.domain, domain);
      set_text(n.email, email);
    };
    setnode(e.Mod[0], "Ann One", 280, 3, "fidonet", "ann@x");
    setnode(e.Mod[1], "Bob Two", 0, 0, "bobdom", "bob@y");
    setnode(e.Mod[2], "Cy Three", 5, 0, "", "");
    setnode(e.Msgr, "Max Msgr", 0, 0, "", "max@z");
  }
  // Loads the template and renders the current record with it.
  std::string render(std::string_view tmpl) {
    p.fs.add_file("T.FMT", tmpl);
    EXPECT_EQ(listing::load_format("T.FMT"), 0);
    p.console.clear_output();
    listing::show_format(test_echo, session.show_passwords, platform::out());
    return p.console.output();
  }
  platform::FakePlatform p;
};

TEST_F(FormatTest, EveryKeyword) {
  struct Case {
    const char* tmpl;
    std::string expected;
  } cases[] = {
      {"%Tag", "FIDO_TEST"},
      {"%Titl", "Test title"},
      {"%Desc", "       One two three four five six seven eight nine ten       "},
      {"%Mod", "Ann One"},
      {"%CoMod", "Bob Two"},
      {"%Pass", ""},
      {"%Tot", "42"},
      {"%Vol", "70000"},
      {"%Rest", " <Membership Req> <Real Names> [Has Rules]"},
      {"%Orig", "FidoNet"},
      {"%Dist", "World"},
      {"%Gate", "Usenet"},
      {"%Seen%Path%Kill%From%Help%Traf%Area%Option", ""},
      {"%Group", "FN"},
      {"%Rule", "TEST.RUL"},
      {"%Addr", "2:280/9.3@fidonet, ann@x"},
      {"%Addr2", "bobdom, bob@y"},
      {"%Addr3", "2:5/9"},
      {"%Crea", "4/7/1996"},
      {"%Upda", "25-Dec-2024"},
      {"%Msgr", "Max Msgr"},
      {"%Msga", ", max@z"},
      {"%Note", "Notes 50% off"},
      {"%Mod2", "Bob Two"},
      {"%Mod3", "Cy Three"},
      {"%Lang", "Deutsch"},
      {"%Mods",
       "\nModerators: Ann One, 2:280/9.3@fidonet, ann@x"
       "\n            Bob Twobobdom, bob@y"
       "\n            Cy Three, 2:5/9"
       "\n"},
      {"%---", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.tmpl), c.expected) << c.tmpl;
}

TEST_F(FormatTest, PrefixRuleInTableOrder) {
  struct Case {
    const char* tmpl;
    std::string expected;
  } cases[] = {
      {"%tag|%TAG|%Tags|%Tag-", "FIDO_TEST|FIDO_TEST|FIDO_TEST|FIDO_TEST"},
      {"%Description", "       One two three four five six seven eight nine ten       "},
      {"%Moderator", "Ann One"},
      {"%mod2|%MODS", "Bob Two|\nModerators: Ann One, 2:280/9.3@fidonet, ann@x"
                      "\n            Bob Twobobdom, bob@y\n            Cy Three, 2:5/9\n"},
      {"%ADDR2|%addr3", "bobdom, bob@y|2:5/9"},
      {"%Password", ""},
      {"%Title %Unknown %Xyz.12|", "Test title  |"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.tmpl), c.expected) << c.tmpl;
}

TEST_F(FormatTest, Widths) {
  struct Case {
    const char* tmpl;
    std::string expected;
  } cases[] = {
      {"%tag.5|", "FIDO_|"},
      {"%Tag.12|", "FIDO_TEST   |"},
      {"%Tot.5|%Vol.3|%Tot.0|", "00042|70000|42|"},
      {"%Mod2.3|%Note.4|", "Bob|Note|"},
      {"%Pass.4|", "|"},  // hidden, not even blanks
      {"%Rest.17|", " <Membership Req>|"},
      {"%Addr.3|", "2:280/9.3@fidonet, ann@x|"},
      {"%Desc.30", "       One two three four five six seven\n       eight nine ten" +
                       std::string(16, ' ')},
      // More than five digits: the first five give the width.
      {"%Tot.0000712|", "0000042|"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.tmpl), c.expected) << c.tmpl;
}

TEST_F(FormatTest, EmptyDescriptionLine) {
  set_text(test_echo.LongDesc, "");
  EXPECT_EQ(render("[%Desc]"), "[       No Description given\n]");
}

TEST_F(FormatTest, PasswordOnlyWhenSwitchedOn) {
  session.show_passwords = true;
  EXPECT_EQ(render("%Pass|%Pass.8|"), "SeCrEt|SeCrEt  |");
}

TEST_F(FormatTest, PercentSignsAndOpenCorners) {
  set_text(test_echo.ShortDesc, "50% %Tag %%");
  struct Case {
    const char* tmpl;
    std::string expected;
  } cases[] = {
      {"100%% sure", "100% sure"},
      {"field: %Titl", "field: 50% %Tag %%"},  // a field is text, never a template
      {"100% sure", "100% sure"},              // "%" before a blank
      {"%5 %9", "%5 %9"},                      // "%" before another digit
      {"a%", "a%"},                            // "%" at the end
      {"%Tag.", "FIDO_TEST."},                 // "." without digits is text
      {"%Tag.x", "FIDO_TEST.x"},
      {"[%2]", "[]"},  // a keyword of its own that matches no entry
      {"a\nb\n%Tag\n", "a\nb\nFIDO_TEST\n"},
      {"before %---stop after %Tag", "before "},
      {"x %----- %Tag", "x "},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.tmpl), c.expected) << c.tmpl;
}

TEST_F(FormatTest, LongKeywordIsConsumedWhole) {
  std::string keyword = "Tag" + std::string(200, 'x');
  EXPECT_EQ(render("%" + keyword + ".3!"), "FID!");
}

TEST_F(FormatTest, TemplateIsCutAt1024Bytes) {
  // Exactly 1024 bytes, ending in a directive: used whole.
  std::string exact = std::string(1020, '.') + "%Tag";
  EXPECT_EQ(render(exact), std::string(1020, '.') + "FIDO_TEST");
  // 1500 bytes: the directive that would follow byte 1024 is never read, and
  // a directive cut by the end acts on what is left of it.
  std::string longer = std::string(1020, '-') + "%Tagged" + std::string(473, '!');
  EXPECT_EQ(render(longer), std::string(1020, '-') + "FIDO_TEST");
  std::string beyond = std::string(1024, 'a') + "%Tag" + std::string(472, 'b');
  EXPECT_EQ(render(beyond), std::string(1024, 'a'));
  // A later, shorter template leaves no trace of the longer one.
  EXPECT_EQ(render("%Group"), "FN");
}

TEST_F(FormatTest, LoadingRetriesWithFmtAndRefusesEmptyFiles) {
  p.fs.add_file("SHORT.FMT", "%Tag");
  EXPECT_EQ(listing::load_format("SHORT"), 0);
  EXPECT_EQ(listing::load_format("short"), 0);
  p.fs.add_file("DOTTED.TXT.FMT", "x");
  EXPECT_EQ(listing::load_format("DOTTED.TXT"), 1);  // a name with "." is not retried
  EXPECT_EQ(listing::load_format("NONE"), 1);
  p.fs.add_file("EMPTY.FMT", "");
  EXPECT_EQ(listing::load_format("EMPTY"), 1);
  // After a failed load nothing is rendered.
  p.console.clear_output();
  listing::show_format(test_echo, session.show_passwords, platform::out());
  EXPECT_EQ(p.console.output(), "");
  // The file is read as text: CR LF becomes a newline, Ctrl-Z ends it.
  p.fs.add_file("CARD.FMT", "%Tag\r\n%Group\r\n\x1aignored %Titl");
  EXPECT_EQ(listing::load_format("CARD.FMT"), 0);
  p.console.clear_output();
  listing::show_format(test_echo, session.show_passwords, platform::out());
  EXPECT_EQ(p.console.output(), "FIDO_TEST\nFN\n");
}

}  // namespace
