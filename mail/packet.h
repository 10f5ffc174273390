// Echomail packets: announcements of echoes and rule postings are written as
// FTS-0001 type 2 (2+) packets into the secure inbound directory, addressed
// from our own system to itself, for the local tosser to pick up. All
// messages go into one packet file named from our net and node; a message is
// appended over the two zero bytes that end the packet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/session.h"
#include "platform/platform.h"

namespace mail {

// The one-byte product code at offset 24 of every packet header we write:
// Brindle's code, kept here and nowhere else.
constexpr uint8_t kProductCode = 0xFE;

constexpr size_t kPacketHeaderLength = 58;
constexpr size_t kPackedHeaderLength = 14;

// The path of the packet file: the configured secure inbound followed by
// "%04x%04x.PKT" of ListKeeper's net and node.
std::string packet_path(const db::Config& cfg);

// The 58-byte packet header and the 14-byte packed message header, filled by
// init_packet_headers() from the clock (UTC) and ListKeeper.
extern uint8_t packet_header[kPacketHeaderLength];
extern uint8_t packed_header[kPackedHeaderLength];

// Fills packet_header and packed_header from the clock and the identity
// (the configured ListKeeper).
void init_packet_headers(const db::Config& cfg);

// One packet message being written. `text` is the body stream: text mode
// (each line feed becomes CR LF) over `file`, the packet opened in binary,
// standing at the end of the message begun so far. The body is written to
// `text`, then close_packet_message() ends the message. `status` tells why
// there is no file: 0 the packet could not be opened or positioned (nothing
// written), 1 a header could not be written (nothing left behind).
struct PacketMessage {
  std::unique_ptr<platform::File> file;
  std::unique_ptr<platform::File> text;  // declared after `file`: goes first
  std::string path;
  // A new packet is written under this name beside `path` (which the tosser
  // does not take) and renamed to `path` only when its message is whole.
  std::string temp_path;
  int64_t start = 0;     // offset of the packet end this message replaces
  bool created = false;  // the packet file was created for this message
  int status = 0;
  explicit operator bool() const { return file != nullptr; }
};

// Opens or creates the packet and writes the message up to and including its
// kludge lines: packed header, date, "All", from name, subject, "AREA:" line,
// MSGID (serial recorded in the session's last_msgid) and PID (after a
// one-second pause). init_packet_headers() must have run. A packet that
// exists but does not end in the two closing zero bytes is left alone
// (status 0). Every failure is reported once on the console and in
// the log ("Can't create %s", "Can't write %s", with the system's reason when
// there is one), so no announcement or posting is lost without a word.
PacketMessage open_packet_message(db::Session& s, std::string_view area, std::string_view from,
                                  std::string_view subject);

// Writes the tail (tear line, the configured origin line, and for a node
// SEEN-BY and PATH of ListKeeper; a point leaves those to its tosser) and the
// three zero bytes, and closes the file. 0 on success; when the tail cannot
// be written the message is rolled back (see abandon_packet_message), "Can't
// write %s" is reported and the result is 1.
int close_packet_message(const db::Config& cfg, PacketMessage& msg);

// Gives up a message that cannot be completed: the packet goes back to the
// bytes it held before the message (a packet created for it is removed), so a
// tosser never sees half a message.
void abandon_packet_message(PacketMessage& msg);

// Announces the record `e` in the announcement area (ann_areatag,
// else the echo's own area), from AnnounceFrom (else the moderator's name),
// wrapped in the ANNOUNCE header and footer texts. 0 when written, and also
// when the packet cannot be opened; 1 when a header or the body cannot be
// written (the packet is rolled back). A message not written is reported (see
// open_packet_message).
int announce_echo(db::Session& s, const db::v3echo& e);

}  // namespace mail
