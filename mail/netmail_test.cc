// Stored message writer: message numbers, the 190-byte header and kludge
// lines byte for byte, routing through the e-mail gateway, attributes, the
// closing and the header and footer texts.
#include "mail/netmail.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db/test_session.h"
#include "platform/fake.h"

namespace mail {
namespace {

// Runs the stored message writer against a fake platform and compares the file bytes, names,
// counters and console text it leaves behind. Settings and counters live in the shared session,
// which SetUp clears, while files, clock and console belong to the fixture's own fake. A test that
// writes messages first calls highmail, so that the counter follows from the directory, and then
// goes through create, header, reopen, body and close in that order. Expected serials are the fake
// clock's Unix time in hex, raised by one where that would repeat.
db::Node node(const char* name, int zone, int net, int nd, int point = 0, const char* email = "",
              const char* domain = "") {
  db::Node n;
  db::set_text(n.name, name);
  db::set_text(n.email, email);
  db::set_text(n.domain, domain);
  n.zone = static_cast<uint16_t>(zone);
  n.net = static_cast<uint16_t>(net);
  n.node = static_cast<uint16_t>(nd);
  n.point = static_cast<uint16_t>(point);
  return n;
}

// Low byte first, as the header stores its numbers: 0x0181 at 186 becomes 0x81, 0x01. The string
// must already reach past `at + 1`, since indexing does not grow it.
void put16(std::string& s, size_t at, int v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Replaces exactly as many bytes as the text has, so later offsets stay put as long as the text
// fits. No terminator is written; the zero bytes already in the string serve as one.
void put_at(std::string& s, size_t at, std::string_view text) {
  s.replace(at, text.size(), text);
}

class NetmailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The session is not a member of the fixture, so whatever an earlier test left in it has to go
    // before this test's settings are made.
    reset_state();
    db::set_text(session.cfg.mailpath, "MAIL\\");
    p.fs.make_directory("MAIL");
    // A Tuesday in November: weekday 2, month 10 ("a").
    p.clock.set(2000, 11, 7, 14, 5, 9);
  }
  // Writes one whole message the way every caller does and returns its bytes.
  std::string write_message(const db::Node& from, const db::Node& to, std::string_view body,
                            std::string* path_out = nullptr) {
    std::string path;
    auto f = create_netmail(session, path);
    EXPECT_TRUE(f);
    // EXPECT_TRUE only records the failure and goes on, and ASSERT_TRUE cannot be used in a
    // function that returns a value, so the missing file needs its own way out.
    if (!f) return {};
    EXPECT_EQ(write_netmail_header(session, from, to, *f), 0);
    // The header's file is handed over here, and from now on the body is written through `b`,
    // which turns each \n into \r\n.
    auto b = reopen_for_body(f, path);
    EXPECT_TRUE(b);
    b->put(body);
    EXPECT_EQ(close_netmail(b), 0);
    if (path_out) *path_out = path;
    // Readable only after close_netmail, which gives the message its final name. A file that is
    // not there comes back as an empty string and fails the caller's comparison.
    return p.fs.contents(path).value_or("");
  }
  platform::FakePlatform p;
};

TEST_F(NetmailTest, StartUpScanDecidesTheNextNumber) {
  struct Case {
    std::vector<const char*> files;
    const char* next;
    const char* printed;
  };
  // The printed count takes in each .MSG file, numbered or not, but the next number is one above
  // the highest plain number. Numbers compare by value: with 1, 2 and 10 present the next is 11.
  // An empty area prints nothing and starts at 2.
  const Case cases[] = {
      {{}, "MAIL\\2.msg", ""},
      {{"1.msg"}, "MAIL\\2.msg", "\n1 message found in mail area MAIL\\"},
      {{"1.MSG", "2.MSG", "10.MSG"}, "MAIL\\11.msg", "\n3 messages found in mail area MAIL\\"},
      {{"1.msg", "2.MSG", "10.msg", "README.MSG"}, "MAIL\\11.msg",
       "\n4 messages found in mail area MAIL\\"},
      {{"README.MSG"}, "MAIL\\2.msg", "\n1 message found in mail area MAIL\\"},
      // Past the 16-bit range the numbers go on, never negative.
      {{"32767.MSG"}, "MAIL\\32768.msg", "\n1 message found in mail area MAIL\\"},
      // A number too long for a DOS name, or not a plain number, decides nothing.
      {{"123456789.MSG", "7a.MSG", "-5.MSG"}, "MAIL\\2.msg",
       "\n3 messages found in mail area MAIL\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    // The framework runs SetUp once per test, not once per case, so each case starts over by hand;
    // output and files of the case before would otherwise be counted again.
    SetUp();
    p.console.clear_output();
    p.fs.files.clear();
    for (const char* f : c.files) p.fs.add_file(std::string("MAIL/") + f, "x");
    // A file without the .MSG ending must change neither count nor number, which the first case
    // shows: it still expects no output at all.
    p.fs.add_file("MAIL/OTHER.TXT", "x");
    highmail(session);
    EXPECT_EQ(p.console.output(), c.printed);
    EXPECT_EQ(next_msgname(session.msg_counter, "MAIL\\"), c.next);
  }
}

TEST_F(NetmailTest, ReceivedMailScanPrintsItsCountOnly) {
  db::set_text(session.cfg.rcvdpath, "IN\\");
  // Nothing is in MAIL, so highmail prints nothing and the output checked below comes from
  // highrcvd alone.
  p.fs.add_file("IN/5.MSG", "x");
  p.fs.add_file("IN/6.MSG", "x");
  highmail(session);
  highrcvd(session);
  EXPECT_EQ(p.console.output(), "\n2 messages found in mail area IN\\");
  // This field holds the highest number found, while msg_counter holds the next one to hand out:
  // an empty MAIL gives 2, and the scan of IN leaves that alone.
  EXPECT_EQ(session.highrcvd, 6);
  EXPECT_EQ(session.msg_counter, 2);
}

TEST_F(NetmailTest, NamesAdvanceSkipExistingFilesAndGiveBack) {
  highmail(session);
  // Taking the name moves the counter to 3, and giving it back returns it to 2, so the same name
  // comes out again.
  EXPECT_EQ(next_msgname(session.msg_counter, "MAIL\\"), "MAIL\\2.msg");
  give_back_msgname(session.msg_counter);
  EXPECT_EQ(next_msgname(session.msg_counter, "MAIL\\"), "MAIL\\2.msg");
  // A file another program put there during the run is never overwritten.
  p.fs.add_file("MAIL/3.MSG", "theirs");
  EXPECT_EQ(next_msgname(session.msg_counter, "MAIL\\"), "MAIL\\4.msg");
  // Giving back never reaches number 1.
  session.msg_counter = 2;
  give_back_msgname(session.msg_counter);
  EXPECT_EQ(session.msg_counter, 2);
  // When every number an 8.3 name holds is used up, no name is handed out.
  session.msg_counter = kMaxMessageNumber + 1;
  EXPECT_EQ(next_msgname(session.msg_counter, "MAIL\\"), "");
  std::string path;
  // With no name to be had, creating a message fails as well and yields no file.
  EXPECT_FALSE(create_netmail(session, path));
  EXPECT_EQ(message_file_name("MAIL\\12.msg"), "12.msg");
  EXPECT_EQ(message_file_name("/var/mail/12.msg"), "12.msg");
}

TEST_F(NetmailTest, AttributeIsLocalPlusTheNetmailDefaults) {
  // The reply bits are mapped, not copied: 0x01 and 0x02 keep their values, 0x04 becomes 0x0080
  // and 0x08 becomes 0x0200, on top of the constant 0x0100. All four give 0x0100 + 0x0003 + 0x0080
  // + 0x0200 = 0x0383.
  const struct {
    uint8_t replybit;
    uint16_t attribute;
  } cases[] = {{0x00, 0x0100}, {0x01, 0x0101}, {0x02, 0x0102},
               {0x04, 0x0180}, {0x08, 0x0300}, {0x0F, 0x0383}};
  for (const auto& c : cases) {
    session.cfg.replybit = c.replybit;
    netmail_attribute(session);
    // The cast makes the failure text show a number; a uint8_t would be printed as a character.
    EXPECT_EQ(session.netmail_header.attribute, c.attribute) << int(c.replybit);
  }
}

TEST_F(NetmailTest, DateText) {
  std::tm t{};
  // std::tm counts months from 0 and years from 1900, so 10 is November and 100 is written as 00.
  // The weekday does not appear in the text, and second 9 comes out as 08.
  t.tm_sec = 9, t.tm_min = 5, t.tm_hour = 14, t.tm_wday = 2, t.tm_mon = 10;
  t.tm_mday = 7, t.tm_year = 100;
  EXPECT_EQ(fido_date(t), "07 Nov 00  14:05:08");
  t.tm_mon = 11, t.tm_wday = 0, t.tm_year = 126, t.tm_mday = 31, t.tm_hour = 0;
  EXPECT_EQ(fido_date(t), "31 Dec 26  00:05:08");
}

TEST_F(NetmailTest, SerialIsTheClockUnlessThatWouldRepeatOrGoBack) {
  struct Case {
    const char* what;
    std::optional<std::string> stored;  // kSerialFile before, if any
    uint32_t last_this_run;
    std::time_t now;
    const char* serial;
  };
  // The serial is the clock or one more than the last serial, whichever is higher. The last serial
  // may come from the file or from this run's memory: stored 3a080c20 with the clock at 3a080c15
  // gives 3a080c21. Clock values outside 32 bits are held to the range 1 to ffffffff.
  const Case cases[] = {
      {"first serial ever: the clock", std::nullopt, 0, 0x3a080c15, "3a080c15"},
      {"clock past the stored serial", "3a080c10", 0, 0x3a080c15, "3a080c15"},
      {"clock set back below an earlier run's serial", "3a080c20", 0, 0x3a080c15, "3a080c21"},
      {"the same second as an earlier run", "3a080c15", 0, 0x3a080c15, "3a080c16"},
      {"upper-case digits are read too", "3A080C20", 0, 0x3a080c15, "3a080c21"},
      {"clock set back within the run", std::nullopt, 0x3a080c30, 0x3a080c15, "3a080c31"},
      {"a damaged file leaves the clock to decide", "3a08zz20", 0, 0x3a080c15, "3a080c15"},
      {"so does a short one", "3a08", 0, 0x3a080c15, "3a080c15"},
      {"a clock before 1970: never the serial 0", std::nullopt, 0, -5, "00000001"},
      {"a clock past 32 bits", std::nullopt, 0, 0x1'0000'0005, "ffffffff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_state();
    p.fs.files.clear();
    if (c.stored) p.fs.add_file(kSerialFile, *c.stored);
    session.last_msgid = c.last_this_run;
    EXPECT_EQ(msgid_serial(session.last_msgid, c.now), c.serial);
    // The serial is stored as soon as it is given out, so the next run can start above it.
    EXPECT_EQ(p.fs.contents(kSerialFile), c.serial);
  }
}

TEST_F(NetmailTest, SerialsOfManyRunsNeverRepeatAndOnlyRise) {
  // A hundred messages: fifty in one run, then ten runs of five each, every
  // run starting with the clock back at the same time (as a weekly job on a
  // machine whose clock was set back would).
  std::vector<std::string> serials;
  // Adding `i` plays the passing seconds, as the fake clock stands still here. This run ends at
  // 3a080c46, which is 3a080c15 plus 49.
  for (int i = 0; i < 50; ++i) serials.push_back(msgid_serial(session.last_msgid, p.clock.now() + i));
  for (int run = 0; run < 10; ++run) {
    // Forgets the serial held in memory as a new start would; the file stays and is all that links
    // the runs. The first serial after the first reset is therefore 3a080c47, although the clock
    // is back at 3a080c15.
    reset_state();
    for (int i = 0; i < 5; ++i) serials.push_back(msgid_serial(session.last_msgid, p.clock.now() + i));
  }
  ASSERT_EQ(serials.size(), 100u);
  for (size_t i = 1; i < serials.size(); ++i)
    EXPECT_LT(serials[i - 1], serials[i]) << i;  // eight hex digits sort as numbers
  EXPECT_EQ(serials.front(), "3a080c15");
}

TEST_F(NetmailTest, WholeMessageByteForByte) {
  highmail(session);
  // Subject and attribute are put into the session's header beforehand; write_netmail_header takes
  // them from there, not from its arguments.
  set_subject(session.netmail_header, "MODerator UPDate");
  session.cfg.replybit = db::kReplyPrivate | db::kReplyKillSent;
  netmail_attribute(session);
  db::Node from = node("Ann Sender", 2, 250, 1, 0, "", "fidonet");
  db::Node to = node("List Keeper", 2, 250, 100);
  std::string path;
  std::string got = write_message(from, to, "\nTAGname X\nline", &path);
  EXPECT_EQ(path, "MAIL\\2.msg");
  EXPECT_EQ(p.fs.files.at("MAIL/2.MSG").name, "2.msg");

  // Starting from zero bytes also checks that fields not set below, such as the points, are
  // written as zero.
  std::string h(190, '\0');
  put_at(h, 0, "Ann Sender");
  put_at(h, 36, "List Keeper");
  put_at(h, 72, "MODerator UPDate");
  put_at(h, 144, "07 Nov 00  14:05:08");
  put16(h, 166, 100);  // destination node
  put16(h, 168, 1);    // origin node
  put16(h, 172, 250);  // origin net
  put16(h, 174, 250);  // destination net
  put16(h, 176, 2);    // destination zone
  put16(h, 178, 2);    // origin zone
  // 0x0100 for local, 0x0001 for private and 0x0080 for kill after sending.
  put16(h, 186, 0x0181);
  // INTL names the destination before the origin. Line ends in the body become \r\n, but the
  // closing keeps its bare \r. The two final zero bytes are added as a counted string because a
  // literal would stop at the first one.
  std::string expected = h +
                         "\x01INTL 2:250/100 2:250/1\r\n"
                         "\x01MSGID: 2:250/1@fidonet 3a080c15\r\n"
                         "\x01PID: Brindle 3.31\r\n"
                         "\r\nTAGname X\r\nline"
                         "\r--- Brindle 3.31\r" +
                         std::string(2, '\0');
  EXPECT_EQ(got, expected);
  EXPECT_EQ(p.clock.slept, 1);
}

TEST_F(NetmailTest, PointsGiveFmptTopptAndThePointInTheMsgid) {
  highmail(session);
  std::string got = write_message(node("Me", 2, 250, 1, 3), node("You", 1, 100, 2, 7), "");
  // INTL leaves the points out, so they travel in FMPT and TOPT. The FMPT literal is split because
  // F is a hex digit and would be read as part of the \x01 escape.
  EXPECT_EQ(got.substr(190, got.find("\x01PID") - 190),
            "\x01INTL 1:100/2 2:250/1\r\n"
            "\x01" "FMPT 3\r\n"
            "\x01TOPT 7\r\n"
            "\x01MSGID: 2:250/1.3 3a080c15\r\n");
  EXPECT_EQ(got[180], 7);  // destination point
  EXPECT_EQ(got[182], 3);  // origin point
}

TEST_F(NetmailTest, RoutingThroughTheGatewayAndZoneZero) {
  const db::Node gate = node("Gate Way", 2, 292, 854);
  struct Case {
    const char* what;
    db::Node to;
    bool gateway;
    const char* to_name;
    const char* intl;
    const char* to_line;
  };
  // The gateway replaces name and address only for a recipient with an e-mail address, whose own
  // address then moves to a To: line at the start of the text. The last case has a gateway
  // configured but no e-mail address, so it goes direct.
  const Case cases[] = {
      {"both addresses, gateway", node("Jo", 2, 250, 7, 0, "jo@example.org"), true, "Gate Way",
       "\x01INTL 2:292/854 2:250/1\r\n", "\nTo: jo@example.org\r\n"},
      {"both addresses, no gateway", node("Jo", 2, 250, 7, 0, "jo@example.org"), false, "Jo",
       "\x01INTL 2:250/7 2:250/1\r\n", "\nTo: jo@example.org\r\n"},
      {"e-mail only, no name, no gateway", node("", 0, 0, 0, 0, "jo@example.org"), false,
       "jo@example.org", "\x01INTL 2:0/0 2:250/1\r\n", "\nTo: jo@example.org\r\n"},
      {"zone 0 takes the sender's zone", node("Jo", 0, 250, 7), true, "Jo",
       "\x01INTL 2:250/7 2:250/1\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session.cfg.InternetGateway = c.gateway ? gate : db::Node();
    highmail(session);
    std::string got = write_message(node("Me", 2, 250, 1), c.to, "");
    // Reads the recipient field up to its terminating zero byte.
    EXPECT_EQ(std::string(got.c_str() + 36), c.to_name);
    EXPECT_EQ(got.substr(190, got.find("\r\n") + 2 - 190), c.intl);
    EXPECT_EQ(got[176], 2);  // destination zone
    // Skips the six characters that end the PID line; what stands between there and the closing is
    // the To: line alone, since the body is empty.
    std::string after_pid = got.substr(got.find("3.31\r\n") + 6);
    EXPECT_EQ(after_pid.substr(0, after_pid.find("\r---")), c.to_line);
  }
}

TEST_F(NetmailTest, LongNamesAndSubjectsAreCutToTheirFields) {
  highmail(session);
  std::string subject(100, 's');
  set_subject(session.netmail_header, subject);
  EXPECT_EQ(db::text(session.netmail_header.subject), subject.substr(0, kSubjectMax));
  std::string email(60, 'e');
  std::string got = write_message(node("Me", 2, 250, 1), node("", 2, 250, 7, 0, email.c_str()), "");
  // Each field keeps one byte for its terminating zero: 35 characters in the 36 bytes from offset
  // 36, 71 in the 72 bytes from offset 72. Without a name, the e-mail address fills the name
  // field.
  EXPECT_EQ(std::string(got.c_str() + 36), email.substr(0, 35));
  EXPECT_EQ(std::string(got.c_str() + 72), subject.substr(0, 71));
}

TEST_F(NetmailTest, MessagesAWeekApartAndOneAfterAnotherGetDifferentSerials) {
  highmail(session);
  auto serial = [](const std::string& m) {
    size_t at = m.find("MSGID: ");
    // The search starts behind the label, so the space it finds is the one between address and
    // serial.
    return m.substr(m.find(' ', at + 7) + 1, 8);
  };
  std::string a = write_message(node("Me", 2, 250, 1), node("You", 2, 250, 2), "");
  std::string b = write_message(node("Me", 2, 250, 1), node("You", 2, 250, 2), "");
  p.clock.set(2000, 11, 14, 14, 5, 9);  // the same time of day, a week later
  std::string c = write_message(node("Me", 2, 250, 1), node("You", 2, 250, 2), "");
  EXPECT_EQ(serial(a), "3a080c15");
  EXPECT_EQ(serial(b), "3a080c16");  // the pause moved the clock one second on
  // A week is 604800 seconds, or 0x93a80, and 3a080c15 plus that is 3a114695. The clock has passed
  // the stored 3a080c16, so it decides again.
  EXPECT_EQ(serial(c), "3a114695");
  EXPECT_EQ(p.fs.contents(kSerialFile), "3a114695");
  EXPECT_TRUE(p.fs.exists("MAIL/4.MSG"));
}

// A message has its final name only once it is whole and synced; until then
// it is under a name that the mail processor does not take.
TEST_F(NetmailTest, AMessageAppearsOnlyWhenWhole) {
  highmail(session);
  std::string path;
  auto f = create_netmail(session, path);
  ASSERT_TRUE(f);
  ASSERT_EQ(write_netmail_header(session, node("Me", 2, 250, 1), node("You", 2, 250, 2), *f), 0);
  auto b = reopen_for_body(f, path);
  ASSERT_TRUE(b);
  b->put("Hello\n");
  EXPECT_FALSE(p.fs.exists(path));
  EXPECT_TRUE(p.fs.exists(message_temp_name(path)));
  EXPECT_EQ(close_netmail(b), 0);
  EXPECT_FALSE(p.fs.exists(message_temp_name(path)));
  const std::string msg = p.fs.contents(path).value_or("");
  const std::string end = "Hello\r\n\r--- Brindle 3.31\r" + std::string(2, '\0');
  // Stops the test on a short message, as the subtraction below would wrap around to a huge
  // offset.
  ASSERT_GE(msg.size(), end.size());
  EXPECT_EQ(msg.substr(msg.size() - end.size()), end);
  // The message once, and the file of the last MSGID serial once.
  EXPECT_EQ(p.fs.syncs, 2);
  EXPECT_EQ(p.fs.contents(kSerialFile).value_or("").size(), 8u);
  EXPECT_EQ(message_temp_name("MAIL\\2.msg"), "MAIL\\2.msg.tmp");
}

TEST_F(NetmailTest, FailedWritesAreReported) {
  highmail(session);
  std::string path;
  auto f = create_netmail(session, path);
  ASSERT_TRUE(f);
  // Less than the 190 bytes of the header, so the failure falls within it.
  p.fs.fail_writes_after(100);
  EXPECT_EQ(write_netmail_header(session, node("Me", 2, 250, 1), node("You", 2, 250, 2), *f), 1);
  abandon_netmail(session, f, path);
  EXPECT_FALSE(p.fs.exists(path));
  // Abandoning also gave the number back, so the failed message leaves no gap.
  EXPECT_EQ(next_msgname(session.msg_counter, "MAIL\\"), "MAIL\\2.msg");

  p.fs.fail_writes_after(-1);
  p.fs.add_file("MAIL/9.msg", "");
  // Opened directly rather than through create_netmail, so that only the closing is under test; it
  // is longer than the five bytes allowed.
  auto body = p.fs.open("MAIL/9.msg", "a");
  p.fs.fail_writes_after(5);
  EXPECT_EQ(close_netmail(body), 1);
}

// A buffered file on a full disk: every write is taken into the buffer, and
// only the flush finds that nothing reached the disk.
class FullDiskFile : public platform::File {
 public:
  size_t read(void*, size_t) override { return 0; }
  // Claims full success, so a writer that checks only its writes would take the header as stored.
  size_t write(const void*, size_t n) override { return n; }
  bool seek(int64_t, platform::Whence) override { return true; }
  int64_t tell() override { return 0; }
  int64_t length() override { return 0; }
  bool flush() override { return false; }
  bool truncate(int64_t) override { return false; }
};

TEST_F(NetmailTest, AHeaderThatNeverReachesTheDiskIsReported) {
  FullDiskFile f;
  // The result 1 can come only from the failed flush, which the header writer must therefore call
  // and check.
  EXPECT_EQ(write_netmail_header(session, node("Me", 2, 250, 1), node("You", 2, 250, 2), f), 1);
}

TEST_F(NetmailTest, HeaderAndFooterTexts) {
  // The byte 0x1a ends a DOS text file: it and what follows are dropped, and \r\n is read as \n.
  p.fs.add_file("NOTIFY.HDR", "Hello\r\nthere\r\n\x1a" "garbage");
  p.fs.add_file("NOTIFY.FTR", "Bye\r\n");
  HeaderFooter texts = load_hdrftr("NOTIFY");
  EXPECT_EQ(texts.header, "Hello\nthere\n");
  EXPECT_EQ(texts.footer, "Bye\n");
  // A word without files gives both texts absent.
  texts = load_hdrftr("ANNOUNCE");
  // Absent is distinct from empty, so a caller can test for a text before writing it.
  EXPECT_FALSE(texts.header);
  EXPECT_FALSE(texts.footer);
}

}  // namespace
}  // namespace mail
