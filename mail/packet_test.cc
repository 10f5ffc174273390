// Echomail packets: the header bytes, the packed messages of announcements,
// appending to a packet that is still there, and the roll-back that keeps a
// packet readable when a message cannot be completed.
#include "mail/packet.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/log.h"
#include "db/test_session.h"
#include "listing/display.h"
#include "mail/netmail.h"
#include "platform/fake.h"

namespace {

using db::set_text;

constexpr const char* kPacket = "SECURE/00fa0064.PKT";

unsigned u16(const std::string& s, size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

std::string le(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string crlf(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r.push_back('\r');
    r.push_back(c);
  }
  return r;
}

// One packed message as a tosser reads it.
struct Packed {
  std::string fixed;  // the 12 bytes after the message type
  std::string date, to, from, subject, text;
};

// Reads a packet the way a tosser does: the 58-byte header, then packed
// messages of type 2 up to a type word of 0 that must be the last two bytes.
// Fails the test when the packet is not well formed.
std::vector<Packed> parse(const std::string& pkt) {
  std::vector<Packed> out;
  EXPECT_GE(pkt.size(), 60u);
  if (pkt.size() < 60) return out;
  size_t pos = 58;
  auto cstring = [&](std::string& into) {
    size_t end = pkt.find('\0', pos);
    if (end == std::string::npos) return false;
    into = pkt.substr(pos, end - pos);
    pos = end + 1;
    return true;
  };
  while (true) {
    if (pos + 2 > pkt.size()) {
      ADD_FAILURE() << "packet ends inside a message at " << pos;
      return out;
    }
    unsigned type = u16(pkt, pos);
    pos += 2;
    if (type == 0) {
      EXPECT_EQ(pos, pkt.size()) << "bytes after the packet end";
      return out;
    }
    EXPECT_EQ(type, 2u);
    if (type != 2 || pos + 12 > pkt.size()) return out;
    Packed m;
    m.fixed = pkt.substr(pos, 12);
    pos += 12;
    if (!cstring(m.date) || !cstring(m.to) || !cstring(m.from) || !cstring(m.subject) ||
        !cstring(m.text)) {
      ADD_FAILURE() << "unterminated field";
      return out;
    }
    out.push_back(m);
  }
}

class PacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    p.console.out_is_terminal = false;
    p.fs.make_directory("SECURE");
    p.clock.utc_offset = 3600;  // local time one hour ahead of UTC
    p.clock.set(2026, 12, 23, 10, 5, 7);
    db::Config& c = session.cfg;
    set_text(c.secure, "SECURE\\");
    c.ListKeeper.zone = 2;
    c.ListKeeper.net = 250;
    c.ListKeeper.node = 100;
    set_text(c.ListKeeper.name, "Moder Ator");
    set_text(c.ListKeeper.domain, "fidonet");
    set_text(c.AnnounceFrom, "Echo Announcer");
    set_text(c.ann_areatag, "ANNOUNCE");
    set_text(c.originline, "100% %s pure");
    db::v3echo& e = test_echo;
    set_text(e.areatag, "MYECHO");
    set_text(e.ShortDesc, "My own echo");
    set_text(e.Mod[0].name, "Some One");
  }
  std::string packet() { return p.fs.contents(kPacket).value_or(""); }
  // The long display of the current echo as it lands in a packet.
  std::string long_display() {
    p.console.clear_output();
    listing::show_long(test_echo, platform::out());
    std::string text = crlf(p.console.output());
    p.console.clear_output();
    return text;
  }
  platform::FakePlatform p;
};

TEST_F(PacketTest, FirstAnnouncementCreatesThePacketWithItsHeader) {
  p.fs.add_file("ANNOUNCE.HDR", "Header 50%d off\n");
  p.fs.add_file("ANNOUNCE.FTR", "Footer\n");
  std::string display = long_display();
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);

  std::string pkt = packet();
  std::string header;
  header += le(100) + le(100);              // origin and destination node
  header += le(2026) + le(11) + le(23);     // year, month from 0, day (UTC)
  header += le(9) + le(5) + le(7);          // UTC hour, minute, second
  header += le(0) + le(2);                  // baud, packet type
  header += le(250) + le(250);              // origin and destination net
  header += std::string{static_cast<char>(mail::kProductCode), 0};
  header += std::string(8, '\0');           // password
  header += le(2) + le(2);                  // zones
  header += std::string(8, '\0');
  header += le(2) + le(2) + le(0) + le(0);  // 2+ zones and points
  header += std::string(4, '\0');
  ASSERT_EQ(header.size(), 58u);
  EXPECT_EQ(pkt.substr(0, 58), header);

  std::string msg;
  msg += le(2) + le(100) + le(100) + le(250) + le(250) + le(0x64) + le(0);
  msg += std::string("23 Dec 26  10:05:08") + '\0';
  msg += std::string("All") + '\0' + "Echo Announcer" + '\0' + "Update - MYECHO" + '\0';
  msg += "AREA:ANNOUNCE\r\n";
  msg += "\x01MSGID: 2:250/100@fidonet 6b2b8ec3\r\n";
  msg += "\x01PID: Brindle 3.31\r\n";
  msg += "Fernholm Announcement ...\r\nHeader 50%d off\r\n" + display + "\r\nFooter\r\n";
  msg += "\r--- Brindle 3.31\r * Origin: 100% %s pure (2:250/100.0)\rSEEN-BY: 250/100";
  msg += "\r\x01PATH: 250/100";
  msg += std::string(3, '\0');
  EXPECT_EQ(pkt.substr(58), msg);
  EXPECT_EQ(parse(pkt).size(), 1u);
  EXPECT_EQ(p.clock.slept, 1);
  EXPECT_NE(p.console.output().find("  Creating fernholm announcment in AREA: ANNOUNCE for MYECHO"),
            std::string::npos);
}

// A new packet is written under a name the tosser does not take and has its
// final name only once it is whole and synced; a message appended later is
// synced in place.
TEST_F(PacketTest, ANewPacketAppearsOnlyWhenWhole) {
  mail::init_packet_headers(session.cfg);
  mail::PacketMessage msg = mail::open_packet_message(session, "AREA", "Me", "Subject");
  ASSERT_TRUE(msg);
  EXPECT_FALSE(p.fs.exists(kPacket));
  EXPECT_TRUE(p.fs.exists(std::string(kPacket) + ".tmp"));
  ASSERT_EQ(mail::close_packet_message(session.cfg, msg), 0);
  EXPECT_EQ(parse(packet()).size(), 1u);
  EXPECT_FALSE(p.fs.exists(std::string(kPacket) + ".tmp"));
  // Each message syncs the packet and the file of the last MSGID serial.
  EXPECT_EQ(p.fs.syncs, 2);
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
  EXPECT_EQ(parse(packet()).size(), 2u);
  EXPECT_EQ(p.fs.syncs, 4);

  // Abandoned before it was whole: nothing is left under either name.
  p.fs.remove(kPacket);
  msg = mail::open_packet_message(session, "AREA", "Me", "Subject");
  mail::abandon_packet_message(msg);
  EXPECT_TRUE(p.fs.find("SECURE\\*.*").empty());
}

// A crash during an append leaves the message behind the packet end, where
// no tosser reads it (with or without its own end): the next message cuts it
// off and takes its place, so it is seen.
TEST_F(PacketTest, AnUnfinishedAppendIsCutOffByTheNextMessage) {
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
  const std::string first = packet();
  for (std::string left : {std::string("\x64\0\x64\0partial"),
                           std::string("\x64\0date\0All\0Me\0Subj\0text\0\0\0", 27)}) {
    p.fs.add_file(kPacket, first + left);
    ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
    EXPECT_EQ(packet().substr(0, first.size() - 2), first.substr(0, first.size() - 2));
    EXPECT_EQ(parse(packet()).size(), 2u);
  }
}

TEST_F(PacketTest, SecondAnnouncementIsAppendedBehindTheFirst) {
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
  std::string first = packet();
  p.clock.set(2027, 1, 2, 3, 4, 5);
  set_text(test_echo.areatag, "OTHER");
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
  std::string both = packet();

  ASSERT_GT(both.size(), first.size());
  // The first packet and message are kept; only the packet end was replaced.
  EXPECT_EQ(both.substr(0, first.size() - 2), first.substr(0, first.size() - 2));
  EXPECT_EQ(both.substr(both.size() - 4), std::string("0") + std::string(3, '\0'));
  auto msgs = parse(both);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].subject, "Update - MYECHO");
  EXPECT_EQ(msgs[1].subject, "Update - OTHER");
  EXPECT_EQ(msgs[1].date, "02 Jan 27  03:04:08");
}

TEST_F(PacketTest, BodyAndAreaFollowTheStatusAndConfiguration) {
  struct Case {
    int8_t status;
    const char* ann_area;
    const char* area_line;
    std::string body_start;  // after the kludge lines
  };
  const Case cases[] = {
      {db::kActive, "ANNOUNCE", "AREA:ANNOUNCE\r\n", "Fernholm Announcement ...\r\nHDR\r\n\r\n"},
      {db::kUnlisted, "", "AREA:MYECHO\r\n", "HDR\r\n\r\n"},
      {db::kDeleted, "", "AREA:MYECHO\r\n",
       "Fernholm deletion ...\r\nHDR\r\nMYECHO My own echo \r\n   has been deleted from the "
       "Talworth.\r\n\r\n\r--- "},
  };
  p.fs.add_file("ANNOUNCE.HDR", "HDR\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    p.fs.remove(kPacket);
    test_echo.ActiveStatus = c.status;
    set_text(session.cfg.ann_areatag, c.ann_area);
    ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
    auto msgs = parse(packet());
    ASSERT_EQ(msgs.size(), 1u);
    const std::string& text = msgs[0].text;
    EXPECT_EQ(text.rfind(c.area_line, 0), 0u) << text;
    size_t body = text.find("\x01PID: Brindle 3.31\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(text.substr(body + 20, c.body_start.size()), c.body_start);
  }
}

TEST_F(PacketTest, IdentityPointAndDomainInKludgesOriginAndSeenBy) {
  struct Case {
    uint16_t point;
    const char* domain;
    const char* msgid;
    std::string end;  // from the origin address to the end of the packet
  };
  const Case cases[] = {
      {0, "fidonet", "\x01MSGID: 2:250/100@fidonet ",
       "(2:250/100.0)\rSEEN-BY: 250/100\r\x01PATH: 250/100" + std::string(3, '\0')},
      // A point names neither itself nor its boss: the tosser that exports
      // the message adds SEEN-BY and PATH after the ended origin line.
      {7, "", "\x01MSGID: 2:250/100.7 ", "(2:250/100.7)\r" + std::string(3, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    p.fs.remove(kPacket);
    session.cfg.ListKeeper.point = c.point;
    set_text(session.cfg.ListKeeper.domain, c.domain);
    ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
    std::string pkt = packet();
    EXPECT_EQ(u16(pkt, 50), c.point);
    EXPECT_EQ(u16(pkt, 52), c.point);
    EXPECT_NE(pkt.find(c.msgid), std::string::npos);
    EXPECT_EQ(pkt.substr(pkt.rfind("(2:250/")), c.end);
    EXPECT_EQ(parse(pkt).size(), 1u);
  }
}

TEST_F(PacketTest, AnnouncementsWithoutASenderNameComeFromTheModerator) {
  set_text(session.cfg.AnnounceFrom, "");
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
  auto msgs = parse(packet());
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].from, "Moder Ator");
}

TEST_F(PacketTest, SerialsFollowOnFromNetmailAndEarlierRuns) {
  // A serial an earlier run handed out at a later clock reading (the clock
  // has since been set back) is never reached again.
  p.fs.add_file(mail::kSerialFile, "6b2b8f00");
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
  std::string pkt = packet();
  EXPECT_NE(pkt.find("fidonet 6b2b8f01\r\n"), std::string::npos);
  EXPECT_NE(pkt.find("fidonet 6b2b8f02\r\n"), std::string::npos);
  EXPECT_EQ(p.fs.contents(mail::kSerialFile), "6b2b8f02");
}

TEST_F(PacketTest, ZeroBytesInHeaderTextCannotSplitTheMessage) {
  p.fs.add_file("ANNOUNCE.HDR", std::string("bad\0text\n", 9));
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
  auto msgs = parse(packet());
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_NE(msgs[0].text.find("badtext\r\n"), std::string::npos);
}

// A message that cannot be written whole is taken back, wherever the write
// stops: the packet is byte for byte what it was, or gone if it was new.
TEST_F(PacketTest, FailedMessageRollsThePacketBack) {
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
  const std::string before = packet();
  const size_t message = before.size() - 60;  // one message plus its end
  for (int64_t budget : {int64_t{0}, int64_t{10}, int64_t{80}, int64_t{300},
                         static_cast<int64_t>(message) - 3, static_cast<int64_t>(message) - 2,
                         static_cast<int64_t>(message) - 1}) {
    SCOPED_TRACE(budget);
    p.console.clear_output();
    p.fs.fail_writes_after(budget);
    EXPECT_EQ(mail::announce_echo(session, test_echo), 1);
    p.fs.fail_writes_after(-1);
    EXPECT_EQ(packet(), before);
    // Reported once, wherever the write stopped.
    const std::string out = p.console.output();
    const size_t at = out.find("\nCan't write SECURE\\00fa0064.PKT");
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("Can't", at + 2), std::string::npos) << out;
  }
  // The same message with room enough is written as before.
  ASSERT_EQ(mail::announce_echo(session, test_echo), 0);
  EXPECT_EQ(parse(packet()).size(), 2u);

  for (int64_t budget : {int64_t{0}, int64_t{30}, int64_t{100}}) {
    SCOPED_TRACE(budget);
    p.fs.remove(kPacket);
    p.console.clear_output();
    p.fs.fail_writes_after(budget);
    EXPECT_EQ(mail::announce_echo(session, test_echo), 1);
    p.fs.fail_writes_after(-1);
    EXPECT_FALSE(p.fs.contents(kPacket).has_value());
    EXPECT_NE(p.console.output().find("\nCan't write SECURE\\00fa0064.PKT"), std::string::npos);
  }
}

// A packet that cannot take the message is left as it is, and the message
// that was not written is reported on the console and in the log; the result
// stays 0.
TEST_F(PacketTest, PacketThatCannotTakeTheMessageIsLeftAloneAndReported) {
  base::use_system_log(p.fs.open("BRINDLE.LOG", "w+b"));
  const std::string damaged = std::string(58, '\x01') + "xx";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string report;
  };
  const Case cases[] = {
      {"damaged packet", [&] { p.fs.add_file(kPacket, damaged); },
       "Can't write SECURE\\00fa0064.PKT: the packet does not end properly"},
      {"missing directory", [] { set_text(session.cfg.secure, "NOWHERE\\"); },
       "Can't create NOWHERE\\00fa0064.PKT"},
      {"refused new packet", [this] { p.fs.deny_open(kPacket); },
       "Can't create SECURE\\00fa0064.PKT"},
      {"refused packet", [&] { p.fs.add_file(kPacket, damaged); p.fs.deny_open(kPacket); },
       "Can't write SECURE\\00fa0064.PKT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.fs.remove(kPacket);
    set_text(session.cfg.secure, "SECURE\\");
    c.arrange();
    const auto before = p.fs.contents(kPacket);
    p.console.clear_output();
    base::system_log_file()->truncate(0);
    EXPECT_EQ(mail::announce_echo(session, test_echo), 0);
    EXPECT_EQ(p.fs.contents(kPacket), before);
    const std::string out = p.console.output();
    EXPECT_EQ(out.substr(out.find("MYECHO") + 6), "\n" + c.report);
    EXPECT_NE(p.fs.contents("BRINDLE.LOG").value_or("").find("  " + c.report + "\r\n"),
              std::string::npos);
  }
}

}  // namespace
