// The submission form: the keyword lines of a record, in order, with the
// moderator items, the wrapped description and the restriction words.
#include "mail/submission_form.h"

#include <functional>

#include <gtest/gtest.h>

#include "db/test_session.h"
#include "platform/fake.h"

namespace mail {
namespace {

// Checks the form's exact text by filling the shared record test_echo, writing it to the fake
// console and comparing the captured output. The fixture supplies a tag and a title, so those two
// lines appear in every full comparison. One test fills the whole record to fix the line order, a
// table covers odd moderator items and flags, and the last tests cover wrapping and a record
// without a password.
void set_node(db::Node& n, const char* name, int zone, int net, int nd, int point,
              const char* domain, const char* email) {
  db::set_text(n.name, name);
  db::set_text(n.domain, domain);
  db::set_text(n.email, email);
  n.zone = static_cast<uint16_t>(zone);
  n.net = static_cast<uint16_t>(net);
  n.node = static_cast<uint16_t>(nd);
  n.point = static_cast<uint16_t>(point);
}

class SubmissionFormTest : public ::testing::Test {
 protected:
  // The record is global, so state left by an earlier test has to be cleared before the two basic
  // fields are set.
  void SetUp() override {
    reset_state();
    db::set_text(e().areatag, "MYECHO");
    db::set_text(e().ShortDesc, "My echo");
  }
  // Static, so that the lambdas in the case table can reach the record without capturing the
  // fixture.
  static db::v3echo& e() { return test_echo; }
  std::string form() {
    // form() may run several times in one test; without clearing, the result would also hold the
    // earlier text.
    p.console.clear_output();
    EXPECT_EQ(write_submission_form(test_echo, platform::out()), 0);
    return p.console.output();
  }
  platform::FakePlatform p;
};

TEST_F(SubmissionFormTest, FullRecordInOrder) {
  set_node(e().Msgr, "Msgr", 2, 250, 3, 0, "", "msgr@example.org");
  set_node(e().Mod[0], "Jo Bloggs", 2, 250, 7, 0, "", "");
  set_node(e().Mod[1], "Co One", 1, 100, 2, 0, "", "");
  // Entry 3 is filled to prove that the form stops after entry 2: this name must not appear in the
  // expected text.
  set_node(e().Mod[3], "Not In Form", 1, 1, 1, 0, "", "");
  db::set_text(e().LongDesc, "Short description.");
  e().nodes = 100000;  // needs more than 16 bits
  e().traffic = 70000;
  // Sets the five low bits, which select all five restriction words.
  e().RestFlag = 0x1F;
  db::set_text(e().Restr, "Be nice");
  db::set_text(e().OrigNetw, "FidoNet");
  db::set_text(e().distribution, "Zone 2");
  db::set_text(e().group, "EURO");
  db::set_text(e().gates, "None");
  db::set_text(e().RuleFile, "MYECHO.RUL");
  db::set_text(e().password, "secret");
  // The DESC text has 18 characters and is padded with 37 blanks to the width of 55. Of the
  // messenger only the e-mail shows, in the FROM line.
  EXPECT_EQ(form(),
            "\nFROM msgr@example.org"
            "\nTAGname MYECHO"
            "\nTITLe   My echo"
            "\nMODerator Jo Bloggs, 2:250/7"
            "\nModerator Co One, 1:100/2"
            "\nDESC Short description." + std::string(55 - 18, ' ') +
            "\nTOTalnodes 100000"
            "\nVOLume 70000/month"
            "\nRESTrictions /MEMber /SYSop /MOD-apvl /ACC /REAL"
            "\nRESTrictions Be nice"
            "\nORIGin FidoNet"
            "\nDISTribution Zone 2"
            "\nGROUP EURO"
            "\nGATEway None"
            "\nRULEfile MYECHO.RUL");
  // The record has a password, yet the form above does not contain it; only this separate call
  // gives the line.
  EXPECT_EQ(password_line(e()), "\nPASSword secret");
}

TEST_F(SubmissionFormTest, EdgeCases) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    const char* expected;
  };
  // Must outlive the case table, because the description case captures it by reference.
  const std::string a55(55, 'a');
  const Case cases[] = {
      {"empty moderator name, no messenger e-mail", [] {},
       "\nTAGname MYECHO\nTITLe   My echo\nMODerator "},
      {"domain without an address follows the name directly",
       [] { set_node(e().Mod[0], "Jo", 0, 0, 0, 0, "fidonet", ""); },
       "\nTAGname MYECHO\nTITLe   My echo\nMODerator Jofidonet"},
      {"point address, domain and e-mail",
       [] { set_node(e().Mod[0], "Jo", 2, 250, 7, 3, "fidonet", "jo@example.org"); },
       "\nTAGname MYECHO\nTITLe   My echo\nMODerator Jo, 2:250/7.3@fidonet, jo@example.org"},
      {"e-mail only", [] { set_node(e().Mod[0], "", 0, 0, 0, 0, "", "jo@example.org"); },
       "\nTAGname MYECHO\nTITLe   My echo\nMODerator , jo@example.org"},
      {"only entry 2 of the co-moderators",
       [] {
         // Entry 1 stays empty between two filled entries, so the expected text has entry 2 right
         // after the first moderator.
         set_node(e().Mod[0], "Jo", 2, 250, 7, 0, "", "");
         set_node(e().Mod[2], "Two", 2, 250, 9, 0, "", "");
       },
       "\nTAGname MYECHO\nTITLe   My echo\nMODerator Jo, 2:250/7\nModerator Two, 2:250/9"},
      {"description of 55 characters", [&] { db::set_text(e().LongDesc, a55); },
       nullptr},
      {"RestFlag 0x05", [] { e().RestFlag = 0x05; },
       "\nTAGname MYECHO\nTITLe   My echo\nMODerator \nRESTrictions /MEMber /MOD-apvl"},
      {"only bits without a word", [] { e().RestFlag = 0xE0; },
       "\nTAGname MYECHO\nTITLe   My echo\nMODerator \nRESTrictions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // A fresh record for each case keeps fields set by the previous one, such as RestFlag, out of
    // the next expected text. It also wipes what SetUp filled in, so the tag and title are set
    // again.
    test_echo = db::v3echo();
    db::set_text(e().areatag, "MYECHO");
    db::set_text(e().ShortDesc, "My echo");
    c.setup();
    // A null expectation marks the case whose text is built at run time from a55. At exactly 55
    // characters the description needs no padding.
    if (c.expected)
      EXPECT_EQ(form(), c.expected);
    else
      EXPECT_EQ(form(), "\nTAGname MYECHO\nTITLe   My echo\nMODerator \nDESC " + a55);
  }
}

// The limit of 55 does not cut a word: the 56th character belongs to the same word and stays on
// the line.
TEST_F(SubmissionFormTest, DescriptionOf56CharactersStaysOnOneLine) {
  db::set_text(e().LongDesc, std::string(55, 'a') + "b");
  std::string f = form();
  EXPECT_EQ(f.substr(f.find("\nDESC")), "\nDESC " + std::string(55, 'a') + "b");
  // A longer text goes on over several lines, each completing its last word.
  db::set_text(e().LongDesc, std::string(50, 'a') + " bbbbbbbbbb cc");
  // The first line grows to 61 characters (50 + 1 + 10) because the word that crosses column 55 is
  // completed. The blank after it is dropped, and "cc" is padded with 53 blanks to 55.
  f = form();
  EXPECT_EQ(f.substr(f.find("\nDESC")),
            "\nDESC " + std::string(50, 'a') + " bbbbbbbbbb\nDESC cc" + std::string(53, ' '));
}

TEST_F(SubmissionFormTest, NoPasswordGivesNoLine) { EXPECT_EQ(password_line(e()), ""); }

}  // namespace
}  // namespace mail
