// The version-2 records: the person v2Node, the echo v2echo, the group
// v2group and the two configuration layouts -- v2Config as upgrade3 reads it
// (3633 bytes) and v2SavedConfig as upgrade2 writes it (3528 bytes). The two
// share their first 1372 bytes (v2ConfigHead), which hold every field that
// upgrade3 copies. upgrade3 reads these records and upgrade2 writes them.
// On disk they are packed little-endian with fixed-width NUL-terminated text
// fields, like the version-3 records; encode()/decode() go byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "db/records.h"

namespace v2 {

// The version byte of every version-2 record.
constexpr int kVersion = 2;

struct v2Node {
  static constexpr size_t kEncodedLength = 68;
  char name[36] = {};
  char domain[24] = {};
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  bool operator==(const v2Node&) const = default;
};

struct v2echo {
  static constexpr size_t kEncodedLength = 2001;
  int8_t version = 0;
  char areatag[36] = {};
  char ShortDesc[72] = {};
  char Restr[72] = {};
  v2Node Msgr;
  v2Node Mod[5];
  uint8_t RestFlag = 0;
  int8_t ActiveStatus = 0;
  int8_t OtherFlag = 0;
  db::date creation;
  db::date update;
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
  db::date deletion;  // with space: 36 bytes that upgrade2 leaves zero
  char space[32] = {};
  char LongDesc[1111] = {};
  bool operator==(const v2echo&) const = default;
};

struct v2group {
  static constexpr size_t kEncodedLength = 1779;
  int8_t version = 0;
  char network[18] = {};
  int16_t zone = 0;
  char ShortDesc[72] = {};
  char LongDesc[1024] = {};
  char Infofile[13] = {};
  char Adfile[13] = {};
  v2Node Contact[2];
  v2Node ListKeeper;
  v2Node Empty;
  char password[36] = {};
  int8_t ActiveStatus = 0;
  db::date creation;
  db::date update;
  char OrigNetw[36] = {};
  char abbr[6] = {};
  char distribution[72] = {};
  int32_t nodes = 0;
  char ann_areatag[36] = {};
  char listfile[80] = {};
  char uplinkfile[80] = {};
  char wings[5] = {};
  bool operator==(const v2group&) const = default;
};

// The first 1372 bytes of both configuration layouts.
struct v2ConfigHead {
  static constexpr size_t kEncodedLength = 1372;
  uint8_t version = 0;
  v2Node ListKeeper;
  uint8_t defbit = 0;
  uint8_t optionbit = 0;
  uint8_t errorbit = 0;
  int8_t replybit = 0;
  int8_t purgebit = 0;
  uint16_t WarnPeriod = 0;
  uint16_t PurgePeriod = 0;
  uint16_t UpdatePeriod = 0;
  int8_t ruletype = 0;  // with otherbit: the two bytes upgrade2 calls bools
  int8_t otherbit = 0;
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
  v2Node OtherListKeeper;
  v2Node SubmitFrom;
  bool operator==(const v2ConfigHead&) const = default;
};

// The configuration as upgrade3 reads it.
struct v2Config : v2ConfigHead {
  static constexpr size_t kEncodedLength = 3633;
  char AnnounceFrom[35] = {};
  char process_name[35] = {};
  char modupd_str[35] = {};
  char query_str[35] = {};
  char cook_str[35] = {};
  char deletefile[80] = {};
  char wings[3] = {};
  v2echo defaults;
  uint16_t coloring = 0;
  bool operator==(const v2Config&) const = default;
};

// The configuration as upgrade2 writes it.
struct v2SavedConfig : v2ConfigHead {
  static constexpr size_t kEncodedLength = 3528;
  char process_name[35] = {};
  char modupd_str[35] = {};
  char query_str[35] = {};
  char cook_str[35] = {};
  char wings[13] = {};
  v2echo defaults;
  uint16_t coloring = 0;
  bool operator==(const v2SavedConfig&) const = default;
};

// encode() writes exactly kEncodedLength bytes; decode() reads as many.
void encode(const v2Node& r, uint8_t* out);
void encode(const v2echo& r, uint8_t* out);
void encode(const v2group& r, uint8_t* out);
void encode(const v2ConfigHead& r, uint8_t* out);
void encode(const v2Config& r, uint8_t* out);
void encode(const v2SavedConfig& r, uint8_t* out);
void decode(const uint8_t* in, v2Node& r);
void decode(const uint8_t* in, v2echo& r);
void decode(const uint8_t* in, v2group& r);
void decode(const uint8_t* in, v2ConfigHead& r);
void decode(const uint8_t* in, v2Config& r);
void decode(const uint8_t* in, v2SavedConfig& r);

// The encoded bytes of a record as a string.
template <class R>
std::string encoded(const R& r) {
  std::string s(R::kEncodedLength, '\0');
  encode(r, reinterpret_cast<uint8_t*>(s.data()));
  return s;
}

}  // namespace v2
