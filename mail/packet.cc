// Echomail packet writer (see packet.h).
#include "mail/packet.h"

namespace mail {

uint8_t packet_header[kPacketHeaderLength];
uint8_t packed_header[kPackedHeaderLength];

std::string packet_path() { return {}; }
void init_packet_headers() {}
PacketMessage open_packet_message(std::string_view, std::string_view, std::string_view) {
  return {};
}
int close_packet_message(PacketMessage&) { return 1; }
void abandon_packet_message(PacketMessage&) {}
int announce_echo() { return 0; }

}  // namespace mail
