// Rules sent to the list keeper (file-attach or pasted text) and posted into
// the echo with POST, checked in the message files and packets they leave.
#include "mail/rules.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "db/database.h"
#include "db/test_session.h"
#include "mail/netmail.h"
#include "mail/packet.h"
#include "mail/test_mail.h"
#include "platform/fake.h"

namespace {

using db::set_text;

// The eight hex digits are the net and node of the configured ListKeeper: 250 is 00fa and 100 is
// 0064.
constexpr const char* kPacket = "SECURE/00fa0064.PKT";
// The number in the name is msg_counter, so a test that sends repeatedly and reads this file puts
// the counter back to 2 before each send.
constexpr const char* kMessage = "MAIL/2.msg";

// Reads a little-endian word, so the bytes 10 01 give 0x0110. The casts keep a byte above 0x7F
// from being sign-extended into the high bits. Both bytes must lie inside the string.
unsigned u16(const std::string& s, size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

// Each test sends or posts through the fake platform, then reads back the stored netmail, the
// packet, the console and the log. The helpers that read a file turn a missing one into an empty
// string, so a message that was never written shows up as a failed comparison.
class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    p.console.out_is_terminal = false;
    mail::testing::set_up_mail(p, session.cfg);
    db::v3echo& e = test_echo;
    set_text(e.areatag, "MYECHO");
    set_text(e.RuleFile, "MYECHO.RUL");
    set_text(e.password, "secret");
    // The middle line would pass for a tear line, which lets the tests tell pasted text, where it
    // is altered, from posted text, where it is not.
    p.fs.add_file("RULES/MYECHO.RUL", "Be nice.\r\n---\r\nThat is all.\r\n");
    session.msg_counter = 2;
    base::use_system_log(p.fs.open("BRINDLE.LOG", "w+b"));
  }
  std::string message() { return p.fs.contents(kMessage).value_or(""); }
  // The subject follows two 36-byte name fields, hence offset 72, and ends at its first zero byte.
  // A message shorter than 72 bytes makes substr throw, so callers first assert that the send
  // succeeded.
  std::string subject(const std::string& msg) { return msg.substr(72, msg.find('\0', 72) - 72); }
  // The message text after the kludge lines.
  std::string body(const std::string& msg) {
    size_t pid = msg.find("\x01PID: Brindle 3.31\r\n");
    // The PID line is 20 bytes long, counting the leading \x01 and the closing CR LF.
    return pid == std::string::npos ? "" : msg.substr(pid + 20);
  }
  std::string log() { return p.fs.contents("BRINDLE.LOG").value_or(""); }
  // Counts whatever lies in the mail directory, so a leftover under another name than 2.msg is
  // noticed too.
  size_t mail_files() { return p.fs.find("MAIL\\*.*").size(); }
  // Puts the current echo into a fresh database so POST can find it.
  void store_echo() {
    // An ASSERT that fails in here leaves only this helper, and the calling test runs on.
    session.db.open("BRINDLE.DAT", true);
    ASSERT_TRUE(session.db.is_open());
    ASSERT_EQ(db::append_current(session.db, test_echo), 0);
    ASSERT_EQ(db::build_index(session.db, test_echo), 0);
  }
  platform::FakePlatform p;
};

TEST_F(RulesTest, FileAttachNamesTheRuleFileByItsAbsolutePath) {
  for (int8_t type : {1, 0}) {  // a never-set "Submit ruletext" attaches too
    SCOPED_TRACE(type);
    p.fs.remove(kMessage);
    session.msg_counter = 2;
    session.cfg.ruletype = type;
    // None of these reply flags may reach the message: for an attach, submit_rules replaces the
    // whole attribute word with local and file-attached, 0x0100 + 0x0010.
    session.cfg.replybit = db::kReplyPrivate | db::kReplyCrash | db::kReplyKillSent | db::kReplyHold;
    ASSERT_EQ(mail::submit_rules(session, test_echo), 0);
    std::string msg = message();
    EXPECT_EQ(subject(msg), "/fake/RULES/MYECHO.RUL");
    EXPECT_EQ(u16(msg, 186), 0x0110u);
    // The line feeds of the body are stored as CR LF, while the closing tear line is set off by
    // bare carriage returns. The zero bytes are added as a counted string because a literal would
    // be cut at the first of them.
    EXPECT_EQ(body(msg), std::string("\r\nTAG MYECHO\r\nPASSword secret\r--- Brindle 3.31\r") +
                             std::string(2, '\0'));
    EXPECT_NE(p.console.output().find("  Submitting file-attach 2.msg to List Keeper at 2:2/1"),
              std::string::npos);
    EXPECT_NE(log().find("Submitting file-attach 2.msg to List Keeper at 2:2/1"),
              std::string::npos);
  }
  // Without a password the body is the TAG line alone.
  p.fs.remove(kMessage);
  session.msg_counter = 2;
  set_text(test_echo.password, "");
  ASSERT_EQ(mail::submit_rules(session, test_echo), 0);
  // With no password, password_line adds nothing, not even an empty line, so the tear line follows
  // the TAG line directly.
  EXPECT_EQ(body(message()), std::string("\r\nTAG MYECHO\r--- Brindle 3.31\r") + std::string(2, '\0'));
}

TEST_F(RulesTest, TouchRuleFilesSetsTheDateOnlyWhenAttaching) {
  p.fs.files[platform::FakeFileSystem::key("RULES/MYECHO.RUL")].mtime = 1000;
  p.clock.set(2026, 12, 23);
  // The flag stays set for both sends, so ruletype alone makes the difference between them.
  session.cfg.otherbit = db::kTouchRuleFiles;
  session.cfg.ruletype = 2;
  ASSERT_EQ(mail::submit_rules(session, test_echo), 0);
  EXPECT_EQ(p.fs.stat("RULES/MYECHO.RUL")->mtime, 1000);

  session.cfg.ruletype = 1;
  ASSERT_EQ(mail::submit_rules(session, test_echo), 0);
  // The clock was set in local time, so the file time is converted back the same way before the
  // date is compared.
  std::tm when = p.clock.local_time(p.fs.stat("RULES/MYECHO.RUL")->mtime);
  EXPECT_EQ(when.tm_year + 1900, 2026);
  EXPECT_EQ(when.tm_mon + 1, 12);
  EXPECT_EQ(when.tm_mday, 23);
}

TEST_F(RulesTest, PastedRuleTextCannotEndTheMessage) {
  session.cfg.ruletype = 2;
  session.cfg.replybit = db::kReplyCrash;
  ASSERT_EQ(mail::submit_rules(session, test_echo), 0);
  std::string msg = message();
  EXPECT_EQ(subject(msg), "MOD RUL");
  // Unlike an attach, a pasted submission keeps the configured reply flags: crash 0x0002 together
  // with local 0x0100.
  EXPECT_EQ(u16(msg, 186), 0x0102u);
  EXPECT_EQ(body(msg),
            std::string("\r\nTAG MYECHO\r\nPASSword secret\r\nRULEText Rules for area MYECHO \r\n"
                        "Be nice.\r\n-!-\r\nThat is all.\r\n\r--- Brindle 3.31\r") +
                std::string(2, '\0'));
  EXPECT_NE(p.console.output().find("  Including text of rule file in 2.msg to List Keeper at 2:2/1"),
            std::string::npos);
}

// The guard is private to rules.cc, so each case goes through a whole submission and is read back
// from the stored message.
TEST_F(RulesTest, TearLineGuardCases) {
  struct Case {
    std::string rules;     // the rule file (as read in text mode)
    std::string expected;  // what follows the RULEText line
  };
  const std::string filler(999, 'x');  // puts the next byte at the block border
  // The guard rewrites the third hyphen of a line start and then treats the rest as plain text, so
  // four hyphens become "-!--". Two hyphens at the end of the file are held back until finish()
  // releases them. In the block cases, 999 filler bytes and a line feed fill the 1000-byte buffer
  // exactly, and 998 bytes, a line feed and one hyphen do so too, leaving two hyphens for the next
  // read; the count must survive from one filter() call to the next.
  const Case cases[] = {
      {"---\n", "-!-\r\n"},                      // first line of the file
      {"a\n----\n", "a\r\n-!--\r\n"},
      {"a\n--\n-- x\n", "a\r\n--\r\n-- x\r\n"},  // fewer than three
      {"a --- b\n", "a --- b\r\n"},              // not at a line start
      {"a\n---", "a\r\n-!-"},                    // at the very end
      {"a\n--", "a\r\n--"},
      {"a\r---\n", "a\r-!-\r\n"},               // a lone CR ends a line too
      {filler + "\n---\n", filler + "\r\n-!-\r\n"},      // line feed ends a block
      {filler.substr(1) + "\n-" + "--", filler.substr(1) + "\r\n-!-"},  // hyphens split
      {std::string("a\0b\n", 4), "ab\r\n"},
  };
  session.cfg.ruletype = 2;
  for (const Case& c : cases) {
    // Only the start of the text is traced, since two cases are about a thousand bytes long.
    SCOPED_TRACE(c.rules.substr(0, 12));
    p.fs.remove(kMessage);
    session.msg_counter = 2;
    p.fs.add_file("RULES/MYECHO.RUL", c.rules);
    ASSERT_EQ(mail::submit_rules(session, test_echo), 0);
    std::string b = body(message());
    const std::string lead = "RULEText Rules for area MYECHO \r\n";
    size_t at = b.find(lead);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(b.substr(at + lead.size()),
              c.expected + "\r--- Brindle 3.31\r" + std::string(2, '\0'));
  }
}

TEST_F(RulesTest, AttachPathTooLongForTheSubjectIsNotSent) {
  set_text(session.cfg.rulepath, "RULES\\a-rather-long-directory-name\\and-another-level-below-it\\");
  p.fs.make_directory("RULES/a-rather-long-directory-name");
  p.fs.make_directory("RULES/a-rather-long-directory-name/and-another-level-below-it");
  // With "/fake/" in front this path has 78 characters, more than the 72-byte subject field of a
  // stored message can hold.
  const std::string rel = "RULES/a-rather-long-directory-name/and-another-level-below-it/MYECHO.RUL";
  p.fs.add_file(rel, "rules\n");
  EXPECT_EQ(mail::submit_rules(session, test_echo), 1);
  EXPECT_EQ(mail_files(), 0u);
  // The length is checked before create_netmail is called, so no message number has been used up.
  EXPECT_EQ(session.msg_counter, 2);
  const std::string line = "Can't attach /fake/" + rel + ": path too long";
  EXPECT_NE(p.console.output().find("\n" + line), std::string::npos);
  EXPECT_NE(log().find(line), std::string::npos);
}

TEST_F(RulesTest, MissingOrRefusedRuleFileSendsNothing) {
  // The names stand for a file that is not there, a path out of the rule directory, a path into a
  // subdirectory and no name at all. All four end in the same report, which shows the name as the
  // record has it.
  for (const char* name : {"NOSUCH.RUL", "..\\SECRET.TXT", "R\\MYECHO.RUL", ""}) {
    SCOPED_TRACE(name);
    p.console.clear_output();
    set_text(test_echo.RuleFile, name);
    EXPECT_EQ(mail::submit_rules(session, test_echo), 1);
    EXPECT_EQ(mail_files(), 0u);
    EXPECT_NE(p.console.output().find(std::string("\nCan't find ") + name + " to submit"),
              std::string::npos);
  }
  // Now the file outside the rule directory does exist, so the refusal rests on the form of the
  // name and not on a missing file.
  p.fs.add_file("SECRET.TXT", "not for mail\n");
  set_text(test_echo.RuleFile, "..\\SECRET.TXT");
  EXPECT_EQ(mail::post_rules(session, test_echo), 1);
  EXPECT_FALSE(p.fs.contents(kPacket).has_value());
}

TEST_F(RulesTest, ToWordsChooseTheRecipient) {
  struct Case {
    std::vector<const char*> words;  // slots 1 onwards
    int result;
    const char* to;  // nullptr: no message
    unsigned zone, net, node;
  };
  // Without TO the configured OtherListKeeper receives the rules, and TO is matched in either
  // case. "Joe" does not begin with a digit, and "0:1/2" begins with the number 0, so both are
  // turned down before a message is created.
  const Case cases[] = {
      {{"SUBMIT", "MYECHO"}, 0, "List Keeper", 2, 2, 1},
      {{"SUBMIT", "MYECHO", "to", "1:234/5"}, 0, "FERNHOLM", 1, 234, 5},
      {{"SUBMIT", "MYECHO", "TO", "Joe", "1:234/5"}, 1, nullptr, 0, 0, 0},
      {{"SUBMIT", "MYECHO", "TO", "0:1/2"}, 1, nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size());
    p.fs.remove(kMessage);
    session.msg_counter = 2;
    // The count includes slot 0, which the word lists leave out.
    session.arg_count = static_cast<int>(c.words.size()) + 1;
    for (size_t i = 0; i < c.words.size(); ++i) session.set_arg(static_cast<int>(i) + 1, c.words[i]);
    EXPECT_EQ(mail::submit_rules(session, test_echo), c.result);
    if (!c.to) {
      EXPECT_EQ(mail_files(), 0u);
      EXPECT_EQ(session.msg_counter, 2);
      continue;
    }
    std::string msg = message();
    ASSERT_FALSE(msg.empty());
    EXPECT_EQ(msg.substr(36, msg.find('\0', 36) - 36), c.to);
    // In the stored message header the destination node comes first, at 166, then the net at 174
    // and the zone at 176.
    EXPECT_EQ(u16(msg, 176), c.zone);
    EXPECT_EQ(u16(msg, 174), c.net);
    EXPECT_EQ(u16(msg, 166), c.node);
  }
}

TEST_F(RulesTest, UnwritableMessageIsAbandoned) {
  // Wherever the write stops (header, body, closing), the message is
  // reported once and leaves nothing behind.
  for (int type : {1, 2}) {
    session.cfg.ruletype = static_cast<int8_t>(type);
    // The bytes a whole run writes, the log lines included (the budget
    // counts every file).
    const size_t logged = log().size();
    ASSERT_EQ(mail::submit_rules(session, test_echo), 0);
    const int64_t size = static_cast<int64_t>(message().size() + log().size() - logged);
    p.fs.remove(kMessage);
    session.msg_counter = 2;
    // In the header, in its kludges, in the body, in the closing.
    for (int64_t budget : {int64_t{50}, int64_t{250}, size - 25, size - 1}) {
      SCOPED_TRACE(testing::Message() << "ruletype " << type << ", budget " << budget);
      p.console.clear_output();
      p.fs.fail_writes_after(budget);
      EXPECT_EQ(mail::submit_rules(session, test_echo), 1);
      // The limit is lifted before the checks, so that it cannot disturb the next round.
      p.fs.fail_writes_after(-1);
      EXPECT_EQ(mail_files(), 0u);
      // Because the number is given back, the next budget aims at 2.msg again without a reset
      // here.
      EXPECT_EQ(session.msg_counter, 2);
      const std::string out = p.console.output();
      const size_t at = out.find("\nCan't write MAIL\\2.msg");
      EXPECT_NE(at, std::string::npos) << out;
      // The search resumes two characters on, past the line feed and the "C" of the first report,
      // so it can only find a second one.
      EXPECT_EQ(out.find("Can't write", at + 2), std::string::npos) << out;
    }
  }
}

// A rules netmail or posting that cannot be created is reported on the
// console and in the log; the results stay as they were (3 for the netmail,
// 0 for the posting).
TEST_F(RulesTest, MessageOrPacketThatCannotBeCreatedIsReported) {
  set_text(session.cfg.mailpath, "NOWHERE\\");
  EXPECT_EQ(mail::submit_rules(session, test_echo), 3);
  // The whole output is compared: the line about submitting a file-attach must not appear for a
  // message that was never created.
  EXPECT_EQ(p.console.output(), "\nSending rules for echo MYECHO\nCan't create NOWHERE\\2.msg");
  EXPECT_NE(log().find("  Can't create NOWHERE\\2.msg\r\n"), std::string::npos);

  p.console.clear_output();
  set_text(session.cfg.secure, "NOWHERE\\");
  EXPECT_EQ(mail::post_rules(session, test_echo), 0);
  // The "Posting rules" line is missing because post_rules prints it only once the packet message
  // is open.
  EXPECT_EQ(p.console.output(), "\nCan't create NOWHERE\\00fa0064.PKT");
  EXPECT_NE(log().find("  Can't create NOWHERE\\00fa0064.PKT\r\n"), std::string::npos);
}

TEST_F(RulesTest, PostRulesWritesTheRuleFileIntoTheEcho) {
  store_echo();
  // Emptying the shared record makes sure that what is posted comes from the record find_echo
  // reads out of the database.
  test_echo = db::v3echo();
  session.arg_count = 4;
  session.set_arg(1, "POST");
  session.set_arg(2, "rules");
  // Typed in lower case on purpose: the console and log repeat the word as typed, while the
  // subject, AREA line and body use the tag of the record.
  session.set_arg(3, "myecho");
  db::v3echo e;
  ASSERT_EQ(db::find_echo(session.db, e, "myecho"), 0);
  EXPECT_EQ(mail::post_rules(session, e), 0);
  std::string pkt = p.fs.contents(kPacket).value_or("");
  // A packet without messages has 60 bytes, a 58-byte header and the two closing zeros, so
  // anything longer holds a message.
  ASSERT_GT(pkt.size(), 60u);
  size_t subj = pkt.find(std::string("Moder Ator") + '\0' + "MYECHO rules" + '\0' + "AREA:MYECHO\r\n");
  EXPECT_NE(subj, std::string::npos);
  // The "---" line arrives unchanged, since post_rules writes the file text without the guard used
  // for netmail.
  EXPECT_NE(pkt.find("\x01PID: Brindle 3.31\r\nRules for area MYECHO ...\r\nBe nice.\r\n---\r\n"
                     "That is all.\r\n\r--- Brindle 3.31\r * Origin: Our place (2:250/100.0)"),
            std::string::npos);
  // The first zero ends the message text and the other two end the packet.
  EXPECT_EQ(pkt.substr(pkt.size() - 3), std::string(3, '\0'));
  EXPECT_NE(p.console.output().find("\nPosting rules for echo myecho"), std::string::npos);
  EXPECT_NE(log().find("Posting rules for echo myecho"), std::string::npos);
}

TEST_F(RulesTest, PostRulesFailuresLeaveNoPacket) {
  // No rule file named: reported as missing.
  set_text(test_echo.RuleFile, "");
  EXPECT_EQ(mail::post_rules(session, test_echo), 1);
  EXPECT_NE(p.console.output().find("\nError: RULES\\ missing"), std::string::npos);
  EXPECT_NE(log().find("Error: RULES\\ missing"), std::string::npos);

  // A rule file that cannot be opened is found out before the packet is touched.
  set_text(test_echo.RuleFile, "MYECHO.RUL");
  // The file is still there but refuses to open, which gives 3 where a missing file gives 1.
  p.fs.deny_open("RULES/MYECHO.RUL");
  EXPECT_EQ(mail::post_rules(session, test_echo), 3);
  EXPECT_FALSE(p.fs.contents(kPacket).has_value());
  EXPECT_NE(p.console.output().find("\nCan't read RULES\\MYECHO.RUL"), std::string::npos);
  EXPECT_NE(log().find("  Can't read RULES\\MYECHO.RUL\r\n"), std::string::npos);
}

}  // namespace
