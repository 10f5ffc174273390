// Echomail packet writer (see packet.h).
//
// A packet is the 58-byte header followed by packed messages and ends in two
// zero bytes. A new message replaces those two bytes. To keep the packet
// readable whatever happens, a message is written in an order that lets it be
// taken back without writing: everything but its first two bytes is appended
// after the packet's closing zeros, and only when the whole message, with its
// own end and a new packet end, is on disk are the old closing zeros turned
// into the message's first two bytes. Until then cutting the file back to its
// old length restores it exactly.
#include "mail/packet.h"

#include <cerrno>
#include <cstring>

#include "db/records.h"
#include "base/log.h"
#include "listing/display.h"
#include "mail/netmail.h"
#include "platform/durable.h"
#include "ui/screen.h"

namespace mail {

uint8_t packet_header[kPacketHeaderLength];
uint8_t packed_header[kPackedHeaderLength];

namespace {

void put16(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

std::string_view bytes(const uint8_t* p, size_t n) {
  return std::string_view(reinterpret_cast<const char*>(p), n);
}

// FidoNet packed message attribute written on every message.
constexpr unsigned kPackedAttribute = 100;

// The body stream of a packet message, over the packet file it does not own
// (so the packet can be written in binary and, through a text-mode wrapper
// around this, in text mode at the same time). Zero bytes are left out: in a
// packet a zero byte ends the message text, and what followed it would be
// read as the next message.
class BodyFile : public platform::File {
 public:
  explicit BodyFile(platform::File& f) : f_(f) {}
  size_t read(void* buf, size_t n) override { return f_.read(buf, n); }
  size_t write(const void* buf, size_t n) override {
    std::string_view in(static_cast<const char*>(buf), n);
    if (in.find('\0') == std::string_view::npos) return f_.write(buf, n);
    std::string kept;
    for (char c : in)
      if (c != '\0') kept.push_back(c);
    return f_.put(kept) ? n : 0;
  }
  bool seek(int64_t offset, platform::Whence whence) override { return f_.seek(offset, whence); }
  int64_t tell() override { return f_.tell(); }
  int64_t length() override { return f_.length(); }
  bool flush() override { return f_.flush(); }
  bool truncate(int64_t len) override { return f_.truncate(len); }

 private:
  platform::File& f_;
};

// Collects what is written to it, so that output of a writer that does not
// report failures can be written and checked in one piece.
class StringFile : public platform::File {
 public:
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void* buf, size_t n) override {
    text.append(static_cast<const char*>(buf), n);
    return n;
  }
  bool seek(int64_t, platform::Whence) override { return false; }
  int64_t tell() override { return static_cast<int64_t>(text.size()); }
  int64_t length() override { return static_cast<int64_t>(text.size()); }
  bool flush() override { return true; }
  bool truncate(int64_t) override { return false; }
  std::string text;
};

// The offset of the two zero bytes that end the packet, found by reading its
// messages as a tosser does; -1 when the packet is damaged before its end.
int64_t packet_end(platform::File& f, int64_t len) {
  if (len < static_cast<int64_t>(kPacketHeaderLength) + 2) return -1;
  // The whole packet is read: a crash just before the last step of an
  // append leaves a complete message with its own end behind the old packet
  // end, and only the tosser's way of reading finds where the packet ends.
  std::string data(static_cast<size_t>(len), '\0');
  if (!f.seek(0, platform::Whence::kSet) || f.read(data.data(), data.size()) != data.size())
    return -1;
  size_t pos = kPacketHeaderLength;
  while (pos + 2 <= data.size()) {
    unsigned type = static_cast<unsigned char>(data[pos]) |
                    static_cast<unsigned char>(data[pos + 1]) << 8;
    if (type == 0) return static_cast<int64_t>(pos);
    if (type != 2) return -1;
    pos += kPackedHeaderLength;
    // Date, to, from, subject and the text, each ended by a zero byte.
    for (int field = 0; field < 5; ++field) {
      size_t zero = pos < data.size() ? data.find('\0', pos) : std::string::npos;
      if (zero == std::string::npos) return -1;
      pos = zero + 1;
    }
  }
  return -1;
}

}  // namespace

std::string packet_path(const db::Config& cfg) {
  const db::Node& me = cfg.ListKeeper;
  return platform::format("%s%04x%04x%s", std::string(db::text(cfg.secure)).c_str(), me.net,
                          me.node, ".PKT");
}

void init_packet_headers(const db::Config& cfg) {
  const db::Node& me = cfg.ListKeeper;
  std::tm t = platform::clock().utc_time(platform::clock().now());
  uint8_t* h = packet_header;
  std::memset(h, 0, kPacketHeaderLength);
  put16(h + 0, me.node);
  put16(h + 2, me.node);
  put16(h + 4, static_cast<unsigned>(t.tm_year + 1900));
  put16(h + 6, static_cast<unsigned>(t.tm_mon));
  put16(h + 8, static_cast<unsigned>(t.tm_mday));
  put16(h + 10, static_cast<unsigned>(t.tm_hour));
  put16(h + 12, static_cast<unsigned>(t.tm_min));
  put16(h + 14, static_cast<unsigned>(t.tm_sec));
  put16(h + 18, 2);  // packet type
  put16(h + 20, me.net);
  put16(h + 22, me.net);
  h[24] = kProductCode;
  put16(h + 34, me.zone);
  put16(h + 36, me.zone);
  put16(h + 46, me.zone);
  put16(h + 48, me.zone);
  put16(h + 50, me.point);
  put16(h + 52, me.point);

  uint8_t* m = packed_header;
  std::memset(m, 0, kPackedHeaderLength);
  put16(m + 0, 2);  // message type
  put16(m + 2, me.node);
  put16(m + 4, me.node);
  put16(m + 6, me.net);
  put16(m + 8, me.net);
  put16(m + 10, kPackedAttribute);
  put16(m + 12, 0);  // cost
}

void abandon_packet_message(PacketMessage& msg) {
  msg.text.reset();
  if (!msg.file) return;
  if (msg.created) {
    msg.file.reset();
    platform::fs().remove(msg.temp_path);
  } else {
    // Nothing before `start + 2` has been changed yet (see the top of the file).
    msg.file->truncate(msg.start + 2);
    msg.file->flush();
    msg.file.reset();
  }
}

PacketMessage open_packet_message(db::Session& s, std::string_view area, std::string_view from,
                                  std::string_view subject) {
  PacketMessage msg;
  msg.path = packet_path(s.cfg);
  auto& fs = platform::fs();
  std::unique_ptr<platform::File> file;
  const std::string cannot_write = platform::format("Can't write %s", msg.path.c_str());
  if (!fs.exists(msg.path)) {
    errno = 0;
    msg.temp_path = message_temp_name(msg.path);
    platform::FileError failure;
    file = platform::begin_complete(fs, msg.temp_path, failure);
    if (!file) {
      report_failure(platform::format("Can't create %s", msg.path.c_str()), errno);
      return msg;
    }
    msg.created = true;
    // A fresh packet: the header and an empty packet end.
    std::string start(bytes(packet_header, kPacketHeaderLength));
    start.append(2, '\0');
    if (!file->put(start) || !file->flush()) {
      file.reset();
      fs.remove(msg.temp_path);
      report_failure(cannot_write);
      msg.status = 1;
      return msg;
    }
  } else {
    errno = 0;
    file = fs.open(msg.path, "r+b");
    if (!file) {
      report_failure(cannot_write, errno);
      return msg;
    }
    // Only a packet that ends in its two closing zero bytes can take another
    // message; writing over anything else would damage the messages in it.
    // A message that a crash left unfinished behind the packet's end (see the
    // top of the file) is read by no tosser: it is cut off first.
    int64_t len = file->length();
    int64_t end_at = packet_end(*file, len);
    if (end_at >= 0 && end_at + 2 < len) {
      if (!file->truncate(end_at + 2)) end_at = -1;
      len = end_at + 2;
    }
    if (end_at < 0 || end_at + 2 != len) {
      report_failure(cannot_write + ": the packet does not end properly");
      return msg;
    }
  }
  msg.start = file->length() - 2;
  if (!file->seek(0, platform::Whence::kEnd)) {
    msg.file = std::move(file);
    abandon_packet_message(msg);
    report_failure(cannot_write);
    return msg;
  }

  const db::Node& me = s.cfg.ListKeeper;
  const std::time_t now = platform::clock().now();
  std::tm local = platform::clock().local_time(now);
  std::string head(bytes(packed_header + 2, kPackedHeaderLength - 2));
  head += fido_date(local);
  head.push_back('\0');
  head += "All";
  head.push_back('\0');
  head += from;
  head.push_back('\0');
  head += subject;
  head.push_back('\0');
  head += "AREA:";
  head += area;
  head += "\r\n";
  head += platform::format("%cMSGID: %d:%d/%d", 1, me.zone, me.net, me.node);
  if (me.point != 0) head += platform::format(".%d", me.point);
  if (!db::text(me.domain).empty()) {
    head += "@";
    head += db::text(me.domain);
  }
  // The pause keeps the serials of messages written one after another apart.
  platform::clock().sleep_seconds(1);
  head += " " + msgid_serial(s.last_msgid, now) + "\r\n";
  head += platform::format("%cPID: %s %s\r\n", 1, base::kProgramName, base::kVersionText);

  msg.file = std::move(file);
  if (!msg.file->put(head)) {
    abandon_packet_message(msg);
    report_failure(cannot_write);
    msg.status = 1;
    return msg;
  }
  msg.text = platform::make_text_file(std::make_unique<BodyFile>(*msg.file));
  return msg;
}

int close_packet_message(const db::Config& cfg, PacketMessage& msg) {
  if (!msg.file) return 1;
  const db::Node& me = cfg.ListKeeper;
  std::string tail = platform::format("\r--- %s %s\r * Origin: ", base::kProgramName,
                                      base::kVersionText);
  tail += db::text(cfg.originline);
  tail += platform::format(" (%d:%d/%d.%d)", me.zone, me.net, me.node, me.point);
  if (me.point == 0) {
    tail += platform::format("\rSEEN-BY: %d/%d", me.net, me.node);
    tail += platform::format("\r%cPATH: %d/%d", 1, me.net, me.node);
  } else {
    // SEEN-BY and PATH hold net/node only, which for a point names its boss:
    // a tosser that checks SEEN-BY would then never send the message on to
    // the boss. As points do, leave both lines to the tosser that exports
    // the message, and end the origin line so that they stand on their own.
    tail += "\r";
  }
  tail.append(3, '\0');
  msg.text.reset();
  bool ok = msg.file->seek(0, platform::Whence::kEnd) && msg.file->put(tail) &&
            msg.file->flush();
  // The message is whole: its first two bytes now take the place of the old
  // packet end.
  ok = ok && msg.file->seek(msg.start, platform::Whence::kSet) &&
       msg.file->put(bytes(packed_header, 2)) && msg.file->flush();
  // On the disk before it counts as written: a new packet then takes its
  // final name, an appended message is synced in place.
  if (ok && msg.created) {
    ok = !platform::finish_complete(platform::fs(), msg.file, msg.temp_path, msg.path);
    if (!ok) msg.created = false;  // nothing of ours is left to remove
  } else if (ok && !msg.file->sync()) {
    // The old packet end was already given to the message: it comes back
    // before the message is cut off.
    ok = false;
    if (msg.file->seek(msg.start, platform::Whence::kSet)) msg.file->put(std::string(2, '\0'));
  }
  if (!ok) {
    abandon_packet_message(msg);
    report_failure(platform::format("Can't write %s", msg.path.c_str()));
    return 1;
  }
  msg.file.reset();
  return 0;
}

int announce_echo(db::Session& s, const db::v3echo& e) {
  std::string tag(db::text(e.areatag));
  std::string area(db::text(s.cfg.ann_areatag));
  if (area.empty()) area = tag;

  platform::out().put("\n");
  ui::clear_to_eol();
  platform::print(platform::out(), "  Creating fernholm announcment in AREA: %s for %s",
                  area.c_str(), tag.c_str());
  base::log_message("Creating fernholm announcment in AREA: %s for %s", area.c_str(),
                     tag.c_str());

  init_packet_headers(s.cfg);
  // Without a name of their own, announcements come from the moderator.
  std::string from(db::text(s.cfg.AnnounceFrom));
  if (from.empty()) from = db::text(s.cfg.ListKeeper.name);
  PacketMessage msg = open_packet_message(s, area, from, "Update - " + tag);
  if (!msg) return msg.status;

  platform::File& f = *msg.text;
  bool ok = true;
  if (e.ActiveStatus == db::kActive) {
    ok = f.put("Fernholm Announcement ...\n");
  } else if (e.ActiveStatus == db::kDeleted) {
    ok = f.put("Fernholm deletion ...\n");
  }
  const HeaderFooter texts = load_hdrftr(s, "ANNOUNCE");
  if (ok && texts.header) ok = f.put(*texts.header);
  if (ok) {
    if (e.ActiveStatus == db::kDeleted) {
      ok = f.put(tag) && f.put(" ") && f.put(db::text(e.ShortDesc)) &&
           f.put(" \n   has been deleted from the Talworth.\n");
    } else {
      StringFile display;
      listing::show_long(e, display);
      ok = f.put(display.text);
    }
  }
  if (ok) ok = f.put("\n");
  if (ok && texts.footer) ok = f.put(*texts.footer);
  if (!ok) {
    report_failure(platform::format("Can't write %s", msg.path.c_str()));
    abandon_packet_message(msg);
    return 1;
  }
  return close_packet_message(s.cfg, msg);
}

}  // namespace mail
