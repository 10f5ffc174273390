// POST and SUBMIT as commands: the words they take from the argument table.
// What they send is checked with the mail layer's own tests.
#include "commands/submissions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "db/test_session.h"
#include "mail/netmail.h"
#include "mail/test_mail.h"
#include "platform/fake.h"

namespace {

using db::set_text;

// Whether this file exists after a command tells the test if the rules were posted.
constexpr const char* kPacket = "SECURE/00fa0064.PKT";

// Each test starts with an open, indexed database of one record, MYECHO, whose rule file exists,
// so a posting can succeed.
class SubmissionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    p.console.out_is_terminal = false;
    mail::testing::set_up_mail(p, session.cfg);
    db::v3echo e;
    e.version = 3;
    set_text(e.areatag, "MYECHO");
    set_text(e.RuleFile, "MYECHO.RUL");
    p.fs.add_file("RULES/MYECHO.RUL", "Be nice.\r\n");
    p.fs.add_file("BRINDLE.DAT", db::encoded(e));
    session.db.open("BRINDLE.DAT", true);
    ASSERT_TRUE(session.db.is_open());
    db::v3echo last;
    ASSERT_EQ(db::build_index(session.db, last), 0);
    // The SUBMIT test expects its message under this number, as MAIL/2.msg.
    session.msg_counter = 2;
  }
  // Fills the slots from 1 and blanks the rest, so no word of an earlier case stays behind. The
  // count includes slot 0: three words give 4.
  void words(const std::vector<const char*>& w) {
    session.arg_count = static_cast<int>(w.size()) + 1;
    for (int i = 1; i < db::Session::kArgSlots; ++i)
      session.set_arg(i, i <= static_cast<int>(w.size()) ? w[i - 1] : "");
  }
  platform::FakePlatform p;
};

TEST_F(SubmissionsTest, PostTakesOnlyRulesOfAKnownArea) {
  struct Case {
    std::vector<const char*> words;
    bool posted;
  };
  const Case cases[] = {
      {{"POST", "QUERY", "MYECHO"}, false}, {{"POST", "FILE", "MYECHO"}, false},
      {{"POST", "RULES", "NOSUCH"}, false}, {{"POST"}, false},
      {{"POST", "rules", "myecho"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : "(none)");
    // A packet left by an earlier case would pass for this one's.
    p.fs.files.erase(kPacket);
    p.console.clear_output();
    words(c.words);
    EXPECT_EQ(commands::post_command(session), 0);
    EXPECT_EQ(p.fs.contents(kPacket).has_value(), c.posted);
    if (!c.posted) {
      EXPECT_EQ(p.console.output(), "");
    }
  }
}

// Between the two runs the names from "MAIL/" up to "MAIL0" are erased. As '0' directly follows
// '/' in ASCII, that range holds whatever starts with "MAIL/", and the last check sees only the
// second run.
TEST_F(SubmissionsTest, SubmitTakesItsPatternFromTheSecondWord) {
  words({"SUBMIT", "MY*"});
  EXPECT_EQ(commands::submit_command(session), 0);
  EXPECT_TRUE(p.fs.contents("MAIL/2.msg").has_value());
  // A pattern that matches nothing sends nothing.
  p.fs.files.erase(p.fs.files.lower_bound("MAIL/"), p.fs.files.lower_bound("MAIL0"));
  words({"SUBMIT", "OTHER*"});
  EXPECT_EQ(commands::submit_command(session), 0);
  EXPECT_TRUE(p.fs.find("MAIL/*.*").empty());
}

}  // namespace
