// The version-1 records that upgrade2 reads: the FidoNet address NetAddress,
// the echo (2000 bytes, no version byte), the group (512 bytes) and the
// configuration (3603 bytes). Packed little-endian with fixed-width text
// fields; encode()/decode() go byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "db/records.h"
#include "upgrade/upgrade3/v2records.h"

namespace v1 {

// The same address type is used for every person in the version-1 records; the name is kept beside
// it in the owning record.
struct NetAddress {
  static constexpr size_t kEncodedLength = 58;
  char domain[50] = {};
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  // The default comparison covers whole arrays, including bytes after a text's terminator. The
  // zero initialisers make two records with equal text compare equal.
  bool operator==(const NetAddress&) const = default;
};

struct echo {
  // The length on disk, not sizeof. Offset 1563 for the 4-byte traffic is odd, so the structure in
  // memory can contain padding and must not be copied to or from a file as a block.
  static constexpr size_t kEncodedLength = 2000;
  // With no version byte, a version-1 database begins directly with the first echo's tag.
  char areatag[36] = {};
  char ShortDesc[56] = {};
  char LongDesc[1024] = {};
  char Restr[26] = {};
  char Msgr[36] = {};
  NetAddress MsgrAddr;
  char Mod[36] = {};
  NetAddress ModAddr;
  char CoMod[36] = {};
  NetAddress CoModAddr;
  char Mod3[36] = {};
  NetAddress Mod3Addr;
  char password[36] = {};
  int8_t ActiveStatus = 0;
  db::date creation;
  db::date update;
  int32_t traffic = 0;
  int8_t TrafficPeriod = 0;
  char OrigNetw[36] = {};
  char group[6] = {};
  char distribution[56] = {};
  char gates[36] = {};
  int32_t nodes = 0;
  char RuleFile[14] = {};
  char key[9] = {};
  char pwhistory[60] = {};  // three old passwords of 20 bytes
  char hole[59] = {};
  char ForwardListKeeper[35] = {};
  NetAddress ForwardAddr;
  uint8_t RestFlag = 0;
  char wings[58] = {};
  bool operator==(const echo&) const = default;
};

struct group {
  // The widths below add up to this: 6 + 36 + 80 + 80 + 35 + 58 + 36 + 58 + 21 + 2 + 73 + 13 + 13
  // + 1.
  static constexpr size_t kEncodedLength = 512;
  char abbr[6] = {};
  char ann_areatag[36] = {};
  char listfile[80] = {};
  char uplinkfile[80] = {};
  // One byte narrower than Contact. Such differences belong to the format and must not be evened
  // out.
  char GroupListKeeper[35] = {};
  NetAddress GroupKeeperAddr;
  char Contact[36] = {};
  NetAddress ContactAddr;
  char network[21] = {};
  int16_t zone = 0;
  char ShortDesc[73] = {};
  char Infofile[13] = {};
  char Adfile[13] = {};
  int8_t ActiveStatus = 0;
  bool operator==(const group&) const = default;
};

struct Config {
  // 1600 bytes of head, 2001 for the defaults and 2 for the colours.
  static constexpr size_t kEncodedLength = 3603;
  uint8_t version = 0;
  char ListKeeper[35] = {};
  NetAddress KeeperAddr;
  uint8_t defbit = 0;
  uint8_t optionbit = 0;
  uint8_t errorbit = 0;
  int8_t replybit = 0;
  int8_t purgebit = 0;
  uint16_t WarnPeriod = 0;
  uint16_t PurgePeriod = 0;
  uint16_t UpdatePeriod = 0;
  char bools[2] = {};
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
  char OtherListKeeper[35] = {};
  NetAddress OtherKeeperAddr;
  char SubmitFrom[35] = {};
  NetAddress SubmitFromAddr;
  char process_name[35] = {};
  char modupd_str[35] = {};
  char query_str[35] = {};
  char cook_str[35] = {};
  char wings[13] = {};
  // Already in the version-2 echo layout, which is why this header needs v2records.h.
  v2::v2echo defaults;
  uint16_t coloring = 0;
  bool operator==(const Config&) const = default;
};

// The bytes of a configuration up to the end of SubmitFromAddr: everything
// the conversion copies.
constexpr size_t kConfigCopiedLength = 1447;

// `out` must have room for the record's kEncodedLength bytes; no length is passed, so none can be
// checked.
void encode(const NetAddress& r, uint8_t* out);
void encode(const echo& r, uint8_t* out);
void encode(const group& r, uint8_t* out);
void encode(const Config& r, uint8_t* out);
// `in` must supply kEncodedLength bytes. Every field of `r` is overwritten, so its earlier
// contents do not matter.
void decode(const uint8_t* in, NetAddress& r);
void decode(const uint8_t* in, echo& r);
void decode(const uint8_t* in, group& r);
void decode(const uint8_t* in, Config& r);

// The type of `r` selects both the length and the encode() overload. The result usually contains
// zero bytes, so callers must go by its size and not treat it as a C string.
template <class R>
std::string encoded(const R& r) {
  std::string s(R::kEncodedLength, '\0');
  encode(r, reinterpret_cast<uint8_t*>(s.data()));
  return s;
}

}  // namespace v1
