// Submissions and notifications: the SUBMIT scan and its TO forms, the
// submission file byte for byte, abandoned messages, and who a notification
// goes to.
#include "mail/submit.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/log.h"
#include "base/result.h"
#include "db/database.h"
#include "db/history.h"
#include "db/test_session.h"
#include "mail/netmail.h"
#include "platform/fake.h"

namespace mail {
namespace {

// Fills the name, e-mail and address together, so a second call on the same node replaces the
// first one whole; without the last argument the e-mail address is cleared.
void set_node(db::Node& n, const char* name, int zone, int net, int nd, const char* email = "") {
  db::set_text(n.name, name);
  db::set_text(n.email, email);
  n.zone = static_cast<uint16_t>(zone);
  n.net = static_cast<uint16_t>(net);
  n.node = static_cast<uint16_t>(nd);
}

// Builds the record most tests start from: a moderator with a name and the full address 2:250/7,
// so a notification has somewhere to go unless a test changes Mod[0].
db::v3echo echo(const char* tag, const char* group = "") {
  db::v3echo e;
  e.version = 3;
  db::set_text(e.areatag, tag);
  db::set_text(e.ShortDesc, "About things");
  db::set_text(e.group, group);
  set_node(e.Mod[0], "Jo Bloggs", 2, 250, 7);
  return e;
}

// The tests work on the global session, which SetUp resets. A test calls database() first, since
// that fills the index, sets the message number and clears the console, and then gives its command
// words.
class SubmitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    // The odd second shows in two ways: the message header is expected to carry the even second
    // below it, 14:05:08, while the MSGID serial 3a080c15 is the exact count of seconds since
    // 1970, 973605909.
    p.clock.set(2000, 11, 7, 14, 5, 9);
    db::set_text(session.cfg.mailpath, "MAIL\\");
    p.fs.make_directory("MAIL");
    set_node(session.cfg.SubmitFrom, "Ann Sender", 2, 250, 1);
    set_node(session.cfg.ListKeeper, "Ann Sender", 2, 250, 1);
    // The recipient of a submission whose command has no TO form. Its node number differs from the
    // sender's 1, so swapped addresses would show in the header.
    set_node(session.cfg.OtherListKeeper, "Fern Keeper", 2, 250, 100);
    // Leaves no TO form in the argument slots, so a test that calls submit_matching() without
    // setting a command gets the configured recipient.
    command({"SUBMIT"});
  }
  // Writes the records in their given order, which is the order a scan later meets them. A failed
  // assertion here leaves only this helper, not the calling test.
  void database(const std::vector<db::v3echo>& records) {
    std::string data;
    for (const auto& r : records) data += db::encoded(r);
    p.fs.add_file("BRINDLE.DAT", data);
    session.db.open("BRINDLE.DAT", true);
    ASSERT_TRUE(session.db.is_open());
    ASSERT_EQ(db::build_index(session.db, test_echo), 0);
    // Sets the next message number from the mail directory; with an empty one the first message is
    // 2.msg, which the expected file names rely on.
    highmail(session);
    p.console.clear_output();
  }
  // Slot 0 is not filled but is counted, hence the one added to the count. The words must fit in
  // the slots from 1 up.
  void command(std::vector<const char*> words) {
    session.arg_count = static_cast<int>(words.size()) + 1;
    // The slots after the last word are blanked too, or a short command would still carry the TO
    // words of a longer one before it.
    for (int i = 1; i < db::Session::kArgSlots; ++i)
      session.set_arg(i, i <= static_cast<int>(words.size()) ? words[i - 1] : "");
  }
  std::vector<std::string> mail_files() {
    std::vector<std::string> names;
    for (const auto& e : p.fs.find("MAIL/*.*")) names.push_back(e.name);
    return names;
  }
  // A missing file reads as an empty string, just like an empty file; mail_files() tells the two
  // apart.
  std::string mail(const char* name) {
    return p.fs.contents(std::string("MAIL/") + name).value_or("");
  }
  platform::FakePlatform p;
};

TEST_F(SubmitTest, SubmissionFileByteForByte) {
  db::v3echo e = echo("MYECHO");
  db::set_text(e.password, "secret");
  database({e});
  session.cfg.replybit = db::kReplyCrash;
  command({"SUBMIT", "MYECHO"});
  EXPECT_EQ(submit_matching(session, "MYECHO"), 0);
  EXPECT_EQ(mail_files(), std::vector<std::string>{"2.msg"});

  // The header is 190 bytes, zero wherever nothing is set below. The zeros also end the text
  // fields, which other tests use to read a name or subject as a C string.
  std::string h(190, '\0');
  auto text = [&](size_t at, std::string_view s) { h.replace(at, s.size(), s); };
  // Header numbers are stored low byte first: 250 becomes FA 00, and 0x0102 becomes 02 01.
  auto word = [&](size_t at, int v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>(v >> 8);
  };
  text(0, "Ann Sender");
  text(36, "Fern Keeper");
  text(72, "MODerator UPDate");
  text(144, "07 Nov 00  14:05:08");
  // The recipient's node is at 166 and the sender's at 168, but for the nets the order turns
  // round: the sender's at 172, the recipient's at 174.
  word(166, 100), word(168, 1), word(172, 250), word(174, 250), word(176, 2), word(178, 2);
  word(186, 0x0102);
  // The closing zero bytes are added as a counted string because a literal would be cut at its
  // first zero. Mind the \x01 escapes as well: a following letter from A to F would be read as
  // part of the number.
  EXPECT_EQ(mail("2.msg"), h +
                               "\x01INTL 2:250/100 2:250/1\r\n"
                               "\x01MSGID: 2:250/1 3a080c15\r\n"
                               "\x01PID: Brindle 3.31\r\n"
                               "\r\nTAGname MYECHO"
                               "\r\nTITLe   About things"
                               "\r\nMODerator Jo Bloggs, 2:250/7"
                               "\r\nPASSword secret"
                               "\r--- Brindle 3.31\r" +
                               std::string(2, '\0'));
  EXPECT_EQ(p.console.output(),
            "\n  Submitting echo information for the echo MYECHO"
            "\n\x1b[K  Submitting message (2.msg) to Fern Keeper at 2:250/100 for area MYECHO.");
  // The history names the moderator.
  std::string his = p.fs.contents(db::kHistoryFile).value_or("");
  // Stops the test if the history is short, since the decoding below reads from a fixed place in
  // it.
  ASSERT_EQ(his.size(), 2 * db::HistoryEntry::kEncodedLength);
  db::HistoryEntry entry;
  // Decodes the second of the two entries, which begins at byte 86; the number must follow any
  // change to the encoded length.
  db::decode(reinterpret_cast<const uint8_t*>(his.data()) + 86, entry);
  EXPECT_EQ(db::text(entry.tag), "MYECHO");
  EXPECT_EQ(db::text(entry.action), "submit-fo");
  EXPECT_EQ(db::text(entry.name), "Ann Sender");
}

TEST_F(SubmitTest, PatternsSelectTheRecordsInFileOrder) {
  db::v3echo deleted = echo("OLDECHO", "EURO");
  // A deleted record is still selected by the patterns, but its message asks for a deletion
  // instead of an update.
  deleted.ActiveStatus = db::kDeleted;
  database({echo("MYECHO"), deleted, echo("MYOTHER", "euro")});
  struct Case {
    const char* pattern;
    std::vector<std::string> subjects;  // in message order
  };
  const Case cases[] = {
      {"MY*", {"MODerator UPDate", "MODerator UPDate"}},
      {"oldecho", {"MODerator DELetion"}},
      {"@Euro", {"MODerator DELetion", "MODerator UPDate"}},
      {"NOSUCH", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // '0' is the character right after '/', so this range holds exactly the names that begin with
    // "MAIL/". The database and the other files stay.
    p.fs.files.erase(p.fs.files.lower_bound("MAIL/"), p.fs.files.lower_bound("MAIL0"));
    // Without this the numbers would run on from the previous case, and the loop below, which
    // starts at 2, would look for the wrong files.
    highmail(session);
    p.console.clear_output();
    command({"SUBMIT", c.pattern});
    EXPECT_EQ(submit_matching(session, c.pattern), 0);
    std::vector<std::string> subjects;
    for (int n = 2; n < 2 + static_cast<int>(c.subjects.size()); ++n)
      subjects.push_back(mail(std::to_string(n).append(".msg").c_str()).c_str() + 72);
    EXPECT_EQ(subjects, c.subjects);
    // The loop above reads only as many messages as are expected, so a surplus one is caught here.
    EXPECT_EQ(mail_files().size(), c.subjects.size());
    // A pattern that matches nothing is no error: the result is 0 and only the opening line
    // appears.
    if (c.subjects.empty()) {
      EXPECT_EQ(p.console.output(), "\n  Submitting echo information for the echo NOSUCH");
    }
  }
}

// Without a pattern the outcome depends on menu_flag: unset, the call returns 0 at once without
// mail; set, it prompts, and an empty answer returns 1.
TEST_F(SubmitTest, NoPatternSelectsNothingAndAnEmptyAnswerEndsTheMenuPrompt) {
  database({echo("MYECHO")});
  EXPECT_EQ(submit_matching(session, nullptr), 0);
  EXPECT_TRUE(mail_files().empty());
  session.menu_flag = 1;
  p.console.clear_output();
  p.console.type("\r");
  EXPECT_EQ(submit_matching(session, nullptr), 1);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // output begins with the prompt.
  EXPECT_EQ(p.console.output().rfind("\nEnter areatag to submit (Enter to quit) : ", 0), 0u);
  EXPECT_EQ(p.console.output().find("Submitting"), std::string::npos);
  p.console.type("myecho\r");
  EXPECT_EQ(submit_matching(session, nullptr), 0);
  EXPECT_EQ(mail_files(), std::vector<std::string>{"2.msg"});
}

TEST_F(SubmitTest, AKeyDuringTheScanAsksWhetherToGoOn) {
  database({echo("A1"), echo("A2")});
  // The one key serves twice: waiting in the input it interrupts the scan, and it is then taken as
  // the answer. Stopping this way still returns 0.
  p.console.type("n");
  EXPECT_EQ(submit_matching(session, "A*"), 0);
  EXPECT_TRUE(mail_files().empty());
  EXPECT_NE(p.console.output().find("Continue (Y/n)? N"), std::string::npos);
  p.console.type("y");
  EXPECT_EQ(submit_matching(session, "A*"), 0);
  EXPECT_EQ(mail_files().size(), 2u);
  // A key that is no answer: the question waits for one.
  p.console.clear_output();
  p.console.type("xn");
  EXPECT_EQ(submit_matching(session, "A*"), 0);
  // These are the two messages of the run before; the stopped run added none.
  EXPECT_EQ(mail_files().size(), 2u);
  EXPECT_NE(p.console.output().find("Continue (Y/n)? N"), std::string::npos);
}

TEST_F(SubmitTest, PipedInputIsNoKeyPressDuringTheScan) {
  database({echo("A1"), echo("A2")});
  p.console.in_is_terminal = false;
  p.console.type("n");  // the next line of a piped shell, not an answer
  EXPECT_EQ(submit_matching(session, "A*"), 0);
  EXPECT_EQ(mail_files().size(), 2u);
  EXPECT_EQ(p.console.output().find("Continue (Y/n)?"), std::string::npos);
  // The typed character must still be waiting, since it belongs to whoever reads the input next.
  EXPECT_EQ(p.console.keys.size(), 1u);
}

TEST_F(SubmitTest, ToFormsChooseTheRecipient) {
  database({echo("MYECHO")});
  struct Case {
    std::vector<const char*> words;
    int result;
    const char* to_name;  // null: no message
    int net, node;
  };
  // An address alone gets the name FERNHOLM, while a name needs an address with it. Zone 0 is
  // refused. A word other than TO, in either case, is ignored and the configured recipient is
  // used.
  const Case cases[] = {
      {{"SUBMIT", "MYECHO", "TO", "2:250/100"}, 0, "FERNHOLM", 250, 100},
      {{"SUBMIT", "MYECHO", "to", "Keeper", "1:105/42"}, 0, "Keeper", 105, 42},
      {{"SUBMIT", "MYECHO", "TO", "Keeper"}, 1, nullptr, 0, 0},
      {{"SUBMIT", "MYECHO", "TO", "0:250/100"}, 1, nullptr, 0, 0},
      {{"SUBMIT", "MYECHO", "FOR", "2:250/100"}, 0, "Fern Keeper", 250, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size() > 3 ? c.words[3] : "");
    p.fs.files.erase(p.fs.files.lower_bound("MAIL/"), p.fs.files.lower_bound("MAIL0"));
    highmail(session);
    command(c.words);
    // submit_echo() takes no tag: it sends the record that this lookup has made current.
    ASSERT_EQ(db::find_echo(session.db, test_echo, "MYECHO"), 0);
    EXPECT_EQ(submit_echo(session, test_echo), c.result);
    if (!c.to_name) {
      EXPECT_TRUE(mail_files().empty());
      EXPECT_EQ(session.msg_counter, 2);  // the number was given back
      continue;
    }
    std::string m = mail("2.msg");
    EXPECT_EQ(std::string(m.c_str() + 36), c.to_name);
    // The casts keep bytes above 127 from turning negative: the low byte of 250 would otherwise be
    // -6 where char is signed, and spoil the sum.
    EXPECT_EQ(static_cast<uint8_t>(m[174]) | static_cast<uint8_t>(m[175]) << 8, c.net);
    EXPECT_EQ(static_cast<uint8_t>(m[166]), c.node);
  }
}

TEST_F(SubmitTest, AFailedHeaderLeavesNoFileAndKeepsTheNumber) {
  database({echo("MYECHO")});
  ASSERT_EQ(db::find_echo(session.db, test_echo, "MYECHO"), 0);
  // Fifty bytes are fewer than the 190 of the header, so the write breaks off inside it. A limit
  // of -1 lifts the restriction again.
  p.fs.fail_writes_after(50);
  EXPECT_EQ(submit_echo(session, test_echo), 1);
  p.fs.fail_writes_after(-1);
  EXPECT_TRUE(mail_files().empty());
  EXPECT_NE(p.console.output().find("\nCan't write MAIL\\2.msg"), std::string::npos);
  EXPECT_EQ(submit_echo(session, test_echo), 0);
  EXPECT_EQ(mail_files(), std::vector<std::string>{"2.msg"});
  // A mail directory that is not there: the file cannot be created.
  db::set_text(session.cfg.mailpath, "NOWHERE\\");
  EXPECT_EQ(submit_echo(session, test_echo), 3);
}

// A message file that cannot be created is reported once, on the console and
// in the log, and the result stays 3: the mail directory is missing, the file
// is refused, or the message numbers are used up.
TEST_F(SubmitTest, AMessageThatCannotBeCreatedIsReported) {
  database({echo("MYECHO")});
  ASSERT_EQ(db::find_echo(session.db, test_echo, "MYECHO"), 0);
  base::use_system_log(p.fs.open("BRINDLE.LOG", "w+b"));
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string submission, notification;
  };
  // The refusal of MAIL/2.msg is not undone by prepare(), so that case comes after the missing
  // directory and before the used-up numbers, which never reach that file.
  const Case cases[] = {
      {"missing directory", [] { db::set_text(session.cfg.mailpath, "NOWHERE\\"); },
       "Can't create NOWHERE\\2.msg", "Can't open file NOWHERE\\2.msg for writing"},
      {"refused file", [this] { p.fs.deny_open("MAIL/2.msg"); },
       "Can't create MAIL\\2.msg", "Can't open file MAIL\\2.msg for writing"},
      {"numbers used up", [] { session.msg_counter = kMaxMessageNumber + 1; },
       "Can't create a message in MAIL\\: no free message number",
       "Can't create a message in MAIL\\: no free message number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before the submission and again before the notification, so each starts from number 2
    // with an empty console and log. The case's own change comes after the resets, which would
    // otherwise cancel it.
    auto prepare = [&] {
      db::set_text(session.cfg.mailpath, "MAIL\\");
      session.msg_counter = 2;
      c.arrange();
      p.console.clear_output();
      base::system_log_file()->truncate(0);
    };
    prepare();
    EXPECT_EQ(submit_echo(session, test_echo), 3);
    // Comparing the whole output, not searching in it, is what proves that the report appears
    // once.
    EXPECT_EQ(p.console.output(), "\n" + c.submission);
    EXPECT_NE(p.fs.contents("BRINDLE.LOG").value_or("").find("  " + c.submission + "\r\n"),
              std::string::npos);

    prepare();
    EXPECT_EQ(notify_primary(session, test_echo, "Fernholm notification", {}), 3);
    EXPECT_EQ(p.console.output(), "\n" + c.notification);
    EXPECT_NE(p.fs.contents("BRINDLE.LOG").value_or("").find("  " + c.notification + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(mail_files().empty());
  }
}

// SUBMIT over several records without a mail directory: every record is
// tried and reported, and the scan itself ends normally.
TEST_F(SubmitTest, AScanWithoutAMailDirectoryReportsEveryRecord) {
  database({echo("ALPHA"), echo("BETA")});
  db::set_text(session.cfg.mailpath, "NOWHERE\\");
  EXPECT_EQ(submit_matching(session, "*"), 0);
  const std::string out = p.console.output();
  // A file that cannot be created uses up its number, so the second record tries 3.msg; a message
  // whose writing fails gives its number back.
  EXPECT_NE(out.find("\nCan't create NOWHERE\\2.msg\nCan't create NOWHERE\\3.msg"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Submitting message"), std::string::npos);
}

TEST_F(SubmitTest, ABodyThatCannotBeWrittenIsNotLeftForTheMailProcessor) {
  database({echo("MYECHO")});
  ASSERT_EQ(db::find_echo(session.db, test_echo, "MYECHO"), 0);
  // Enough for the header and kludges and the history's first two entries
  // (which come between them and the body), not for the closing.
  p.fs.fail_writes_after(190 + 80 + 2 * db::HistoryEntry::kEncodedLength);
  EXPECT_EQ(submit_echo(session, test_echo), 1);
  p.fs.fail_writes_after(-1);
  EXPECT_TRUE(mail_files().empty());
  EXPECT_EQ(session.msg_counter, 2);
}

// A history entry that cannot be written ends the run there: the result
// comes back and nothing more of the message is written.
TEST_F(SubmitTest, AFailedHistoryEntryEndsTheRunBeforeTheBody) {
  database({echo("MYECHO")});
  ASSERT_EQ(db::find_echo(session.db, test_echo, "MYECHO"), 0);
  // The same sum without the history: after header and kludges 9 bytes remain, too few for one
  // entry.
  p.fs.fail_writes_after(190 + 80);
  EXPECT_EQ(submit_echo(session, test_echo), base::end_run(base::kExitWriteFailed));
  p.fs.fail_writes_after(-1);
  const std::string out = p.console.output();
  EXPECT_NE(out.find("\nCan't write TALWORTH.HIS: "), std::string::npos) << out;
  EXPECT_EQ(out.find("Can't write MAIL"), std::string::npos) << out;
}

TEST_F(SubmitTest, TwoSubmissionsTakeConsecutiveNumbersAndDifferentSerials) {
  database({echo("MYECHO"), echo("MYOTHER")});
  command({"SUBMIT", "MY*"});
  EXPECT_EQ(submit_matching(session, "MY*"), 0);
  EXPECT_EQ(mail_files(), (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_NE(mail("2.msg").find(" 3a080c15\r\n"), std::string::npos);
  // The serial comes from the clock's seconds, so two messages within one second would share it.
  // The pause taken for each submission moves the second serial one on.
  EXPECT_NE(mail("3.msg").find(" 3a080c16\r\n"), std::string::npos);
  EXPECT_EQ(p.clock.slept, 2);
}

TEST_F(SubmitTest, NotificationRecipients) {
  const db::Node gate = [] {
    db::Node n;
    set_node(n, "Gate Way", 2, 292, 854);
    return n;
  }();
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*setup)(db::v3echo&);
    bool gateway;
    const char* to_name;
    int net, node;
    bool to_line;
  };
  // The messenger stands in when the moderator has no name. A moderator with an e-mail address but
  // a zero address is reached through the gateway, with the real recipient named in a To: line.
  const Case cases[] = {
      {"moderator", [](db::v3echo&) {}, false, "Jo Bloggs", 250, 7, false},
      {"moderator without a name: the messenger",
       [](db::v3echo& e) {
         db::set_text(e.Mod[0].name, "");
         set_node(e.Msgr, "Mess Enger", 2, 250, 3);
       },
       false, "Mess Enger", 250, 3, false},
      {"moderator with only an e-mail address: the gateway",
       [](db::v3echo& e) { set_node(e.Mod[0], "Jo Bloggs", 0, 0, 0, "jo@example.org"); }, true,
       "Gate Way", 292, 854, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the database and history along with the mail, so database() below starts each case
    // afresh and numbering returns to 2.
    p.fs.files.clear();
    db::v3echo e = echo("MYECHO");
    c.setup(e);
    session.cfg.InternetGateway = c.gateway ? gate : db::Node();
    database({e});
    ASSERT_EQ(db::find_echo(session.db, test_echo, "MYECHO"), 0);
    p.console.clear_output();
    EXPECT_EQ(notify_primary(session, test_echo, "Fernholm notification", {}), 0);
    std::string m = mail("2.msg");
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(std::string(m.c_str() + 72), "Fernholm notification");
    EXPECT_EQ(std::string(m.c_str() + 36), c.to_name);
    EXPECT_EQ(static_cast<uint8_t>(m[174]) | static_cast<uint8_t>(m[175]) << 8, c.net);
    // Both bytes are needed here: the gateway's node 854 is stored as 56 03, that is 86 + 3 * 256.
    EXPECT_EQ(static_cast<uint8_t>(m[166]) | static_cast<uint8_t>(m[167]) << 8, c.node);
    EXPECT_EQ(m.find("3.31\r\n\nTo: jo@example.org\r\n") != std::string::npos, c.to_line);
    EXPECT_EQ(p.console.output(),
              platform::format("\nSending Fernholm notification 2.msg to %s at 2:%d/%d",
                               c.to_name, c.net, c.node));
  }
}

TEST_F(SubmitTest, NobodyToNotifyLeavesNoFile) {
  db::v3echo e = echo("MYECHO");
  // Each of the two has only half of what is needed, and the halves are not combined: the result
  // is 1 and the message number is given back.
  set_node(e.Mod[0], "Jo Bloggs", 0, 0, 0);  // a name but no address
  set_node(e.Msgr, "", 2, 250, 3);           // an address but no name
  database({e});
  ASSERT_EQ(db::find_echo(session.db, test_echo, "MYECHO"), 0);
  EXPECT_EQ(notify_primary(session, test_echo, "Fernholm notification", {}), 1);
  EXPECT_EQ(p.console.output(), "\nDon't know who to notify for MYECHO");
  EXPECT_TRUE(mail_files().empty());
  EXPECT_EQ(session.msg_counter, 2);
}

TEST_F(SubmitTest, NotificationBodyIsWrappedInTheNotifyTexts) {
  p.fs.add_file("NOTIFY.HDR", "Dear moderator,\r\n");
  p.fs.add_file("NOTIFY.FTR", "Regards\r\n");
  database({echo("MYECHO")});
  ASSERT_EQ(db::find_echo(session.db, test_echo, "MYECHO"), 0);
  EXPECT_EQ(notify_moderator(session, test_echo), 0);
  std::string m = mail("2.msg");
  // The first "3.31" ends the PID line, the last of the kludges; skipping its 6 characters leaves
  // the body.
  std::string body = m.substr(m.find("3.31\r\n") + 6);
  EXPECT_EQ(body.substr(0, 19), "Dear moderator,\r\n\r\n");
  EXPECT_NE(body.find("MYECHO"), std::string::npos);
  // The tail is 31 bytes: 11 for the footer text with its line ends, 18 for the closing line and 2
  // zero bytes.
  EXPECT_EQ(body.substr(body.size() - 31), "\r\nRegards\r\n\r--- Brindle 3.31\r" + std::string(2, '\0'));
  // The texts stay loaded for later notifications.
  EXPECT_EQ(session.hdr_text, "Dear moderator,\n");
}

TEST_F(SubmitTest, NotifyMatchingSelectors) {
  db::v3echo a = echo("ALPHA", "EURO");
  db::v3echo b = echo("BETA");
  set_node(b.Mod[0], "Bo Brown", 2, 250, 8);
  set_node(b.Msgr, "Mo Messenger", 2, 250, 9);
  database({a, b});
  struct Case {
    const char* tag;
    std::vector<std::string> to;
  };
  // A plain word matches the tag, @ the group, ^ the moderator and ~ the messenger, with
  // underscores for the blanks in a name and case ignored. Choosing by messenger still writes to
  // the moderator, so ~MO_MESSENGER reaches Bo Brown.
  const Case cases[] = {
      {"AL*", {"Jo Bloggs"}},   {"@euro", {"Jo Bloggs"}}, {"^bo_brown", {"Bo Brown"}},
      {"~MO_MESSENGER", {"Bo Brown"}}, {"*", {"Jo Bloggs", "Bo Brown"}}, {"GAMMA", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    p.fs.files.erase(p.fs.files.lower_bound("MAIL/"), p.fs.files.lower_bound("MAIL0"));
    highmail(session);
    EXPECT_EQ(notify_matching(session, c.tag), 0);
    std::vector<std::string> to;
    // Counts the files actually made, so a surplus message lengthens the list and fails the
    // comparison.
    for (int n = 2; n < 2 + static_cast<int>(mail_files().size()); ++n)
      to.push_back(mail(std::to_string(n).append(".msg").c_str()).c_str() + 36);
    EXPECT_EQ(to, c.to);
  }
}

}  // namespace
}  // namespace mail
