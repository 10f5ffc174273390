// The FTS-0001 stored message header: the 190 bytes in front of the text of
// every netmail file the program writes. Declared here, below the mail layer,
// so that the session (db/session.h) can hold the one header that all
// messages share; the mail layer (mail/netmail.h) encodes and writes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace db {

struct NetmailHeader {
  static constexpr size_t kEncodedLength = 190;
  char from[36] = {};     // offset 0
  char to[36] = {};       // 36
  char subject[72] = {};  // 72
  char date[20] = {};     // 144, "dd Mon yy  hh:mm:ss"
  uint16_t times_read = 0;
  uint16_t dest_node = 0;  // 166
  uint16_t orig_node = 0;  // 168
  uint16_t cost = 0;
  uint16_t orig_net = 0;    // 172
  uint16_t dest_net = 0;    // 174
  uint16_t dest_zone = 0;   // 176
  uint16_t orig_zone = 0;   // 178
  uint16_t dest_point = 0;  // 180
  uint16_t orig_point = 0;  // 182
  uint16_t reply_to = 0;
  uint16_t attribute = 0;  // 186
  uint16_t next_reply = 0;
};

// FTS-0001 attribute bits.
constexpr uint16_t kAttrPrivate = 0x0001, kAttrCrash = 0x0002, kAttrFileAttached = 0x0010,
                   kAttrKillSent = 0x0080, kAttrLocal = 0x0100, kAttrHold = 0x0200;

}  // namespace db
