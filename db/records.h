// The version-3 records that Brindle keeps on disk: the date, the person and
// address record Node, the echo record v3echo, the group record v3group and
// the configuration record. On disk every record is packed little-endian with
// fixed-width NUL-terminated text fields; in memory the fields are ordinary
// members, and encode()/decode() convert byte by byte, never by casting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace db {

// --- fixed-width text fields -------------------------------------------------

// The text of a field: up to its terminator, or the whole field if it has none.
template <size_t N>
std::string_view text(const char (&field)[N]) {
  const void* nul = std::memchr(field, '\0', N);
  return std::string_view(field, nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : N);
}

// Stores text in a field, cut to the field's width minus one; the rest of the
// field is zero-filled.
template <size_t N>
void set_text(char (&field)[N], std::string_view value) {
  size_t n = value.size() < N - 1 ? value.size() : N - 1;
  // A plain loop: GCC misreads a memcpy from a temporary string here.
  for (size_t i = 0; i < n; ++i) field[i] = value[i];
  std::memset(field + n, 0, N - n);
}

// --- records -----------------------------------------------------------------

struct date {
  static constexpr size_t kEncodedLength = 4;
  int16_t da_year = 0;
  int8_t da_day = 0;
  int8_t da_mon = 0;
  bool operator==(const date&) const = default;
};

struct Node {
  static constexpr size_t kEncodedLength = 148;
  char name[36] = {};
  char email[80] = {};
  uint16_t zone = 0;
  uint16_t net = 0;  // 0: no FidoNet address
  uint16_t node = 0;
  uint16_t point = 0;
  char domain[24] = {};
  bool operator==(const Node&) const = default;
};
using NODE = Node;

// RestFlag bits.
constexpr uint8_t kMembershipReq = 0x01, kSysopsOnly = 0x02, kModPermReq = 0x04,
                  kReadOnly = 0x08, kRealNamesOnly = 0x10;
// The RestFlag value that, in a merged record, clears all flags.
constexpr uint8_t kClearAllFlags = 0x40;

// ActiveStatus values.
constexpr int8_t kActive = 0, kUnlisted = 1, kDeleted = 2;

// The record version this program writes: the integer part of "3.31".
constexpr int kRecordVersion = 3;

struct v3echo {
  static constexpr size_t kEncodedLength = 2481;
  int8_t version = 0;
  char areatag[36] = {};
  char ShortDesc[72] = {};
  char Restr[72] = {};
  Node Msgr;
  Node Mod[5];  // 0 moderator, 1 and 2 co-moderators, 3 and 4 only kept
  uint8_t RestFlag = 0;
  int8_t ActiveStatus = 0;
  int8_t OtherFlag = 0;
  date creation;
  date update;
  int32_t nodes = 0;
  int32_t traffic = 0;
  int8_t TrafficPeriod = 0;
  char OrigNetw[36] = {};
  char group[6] = {};
  char distribution[72] = {};
  char gates[72] = {};
  char RuleFile[14] = {};
  char key[9] = {};
  char password[36] = {};
  date deletion;
  // The 32-byte "space" area: Language, Warnings and four spare bytes.
  char Language[26] = {};
  int16_t Warnings = 0;
  uint8_t spare[4] = {};
  char LongDesc[1111] = {};
  bool operator==(const v3echo&) const = default;
};
using ECHO = v3echo;

struct v3group {
  static constexpr size_t kEncodedLength = 2099;
  int8_t version = 0;
  char network[18] = {};
  int16_t zone = 0;
  char ShortDesc[72] = {};
  char LongDesc[1024] = {};
  char Infofile[13] = {};
  char Adfile[13] = {};
  Node Contact[2];
  Node ListKeeper;
  Node Empty;
  char password[36] = {};
  int8_t ActiveStatus = 0;
  date creation;
  date update;
  char OrigNetw[36] = {};
  char abbr[6] = {};
  char distribution[72] = {};
  int32_t nodes = 0;
  char ann_areatag[36] = {};
  char listfile[80] = {};
  char uplinkfile[80] = {};
  char wings[5] = {};
  bool operator==(const v3group&) const = default;
};
using GROUP = v3group;

// The list keeper's configuration layout (TALWORTH.CFG), 4501 bytes.
struct v3Config {
  static constexpr size_t kEncodedLength = 4501;
  uint8_t version = 0;
  Node ListKeeper;
  uint8_t defbit = 0;
  uint8_t optionbit = 0;
  uint8_t errorbit = 0;
  uint8_t replybit = 0;
  uint8_t purgebit = 0;
  uint16_t WarnPeriod = 0;
  uint16_t PurgePeriod = 0;
  uint16_t UpdatePeriod = 0;
  int8_t ruletype = 0;
  uint8_t otherbit = 0;
  int8_t mailertype = 0;
  char mailpath[66] = {};
  char rcvdpath[66] = {};
  char secure[66] = {};
  char database[80] = {};
  char logfile[80] = {};
  char uplinkfile[80] = {};
  char upl_hatchcmd[80] = {};
  char helpfile[80] = {};
  char editcmd[80] = {};
  char listfile[80] = {};
  char list_archivecmd[80] = {};
  char list_hatchcmd[80] = {};
  char ann_areatag[36] = {};
  uint16_t ann_HMB = 0;
  char originline[65] = {};
  char filespath[66] = {};
  char rulepath[66] = {};
  Node OtherListKeeper;
  Node SubmitFrom;
  char AnnounceFrom[35] = {};
  char process_name[35] = {};
  char modupd_str[35] = {};
  char query_str[35] = {};
  char cook_str[35] = {};
  char deletefile[80] = {};
  char wings[3] = {};
  v3echo defaults;
  uint16_t coloring = 0;  // a colorpair: two bytes nothing here interprets
  Node InternetGateway;
  bool operator==(const v3Config&) const = default;
};

// defbit bits.
constexpr uint8_t kDefActive = 0x01, kDefAnnounceAdd = 0x04, kDefAnnounceMerge = 0x08;
// replybit bits: default attributes of netmail.
constexpr uint8_t kReplyPrivate = 0x01, kReplyCrash = 0x02, kReplyKillSent = 0x04,
                  kReplyHold = 0x08;
// otherbit bits.
constexpr uint8_t kTouchRuleFiles = 0x01;

// BRINDLE.CFG: v3Config followed by a 66-byte tail, 4567 bytes.
struct Config : v3Config {
  static constexpr size_t kEncodedLength = 4567;
  char tail[66] = {};
  bool operator==(const Config&) const = default;
};

// --- encoding ----------------------------------------------------------------
// encode() writes exactly kEncodedLength bytes; decode() reads as many.

void encode(const date& r, uint8_t* out);
void encode(const Node& r, uint8_t* out);
void encode(const v3echo& r, uint8_t* out);
void encode(const v3group& r, uint8_t* out);
void encode(const v3Config& r, uint8_t* out);
void encode(const Config& r, uint8_t* out);
void decode(const uint8_t* in, date& r);
void decode(const uint8_t* in, Node& r);
void decode(const uint8_t* in, v3echo& r);
void decode(const uint8_t* in, v3group& r);
void decode(const uint8_t* in, v3Config& r);
void decode(const uint8_t* in, Config& r);
// decode() of what a one-line listing shows: every field of the echo but
// the messenger, the moderators and the long description, which keep what
// they held.
void decode_summary(const uint8_t* in, v3echo& r);

// Convenience: the encoded bytes of a record as a string.
template <class R>
std::string encoded(const R& r) {
  std::string s(R::kEncodedLength, '\0');
  encode(r, reinterpret_cast<uint8_t*>(s.data()));
  return s;
}

}  // namespace db
