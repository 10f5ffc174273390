// The echo-list index ROSTA.IDX and the browser built on it. ROSTA INDEX
// walks the published echo list once and records where each entry's tag line
// starts; ROSTA BROWSE (and BROWSE ROSTA) offers the tags in a pick list,
// reads the chosen entry straight from the text at its position and shows it
// on a full screen, where PgUp and PgDn step to the neighbouring entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/records.h"
#include "db/session.h"

namespace exchange {

constexpr const char* kRostaIndexFile = "ROSTA.IDX";
// The new index's name until it is complete and takes ROSTA.IDX's place.
constexpr const char* kRostaIndexWorkFile = "ROSTAIDX.TMP";

// One 39-byte index record: record 0 names the indexed file (position 0),
// every other record one entry's tag and the byte offset of its tag line.
struct RostaIndexRecord {
  static constexpr size_t kEncodedLength = 39;
  static constexpr size_t kTextLength = 35;
  char text[kTextLength] = {};  // zero-padded; 35 characters fill it unterminated
  uint32_t position = 0;
};
void encode(const RostaIndexRecord& r, uint8_t* out);
void decode(const uint8_t* in, RostaIndexRecord& r);

// ROSTA INDEX: writes ROSTA.IDX for the echo list `path`. 0; 1 when the name
// is too long for the index or ROSTA.IDX cannot be written whole. A list that
// cannot be opened, or an index that cannot be created, ends the run with 0
// (base::end_run).
int build_rosta_index(const db::Config& cfg, const std::string& path);

// ROSTA BROWSE (title "BROWSE") and BROWSE ROSTA (title ""): 0, or 1 when the
// index cannot be read. A missing index is reported, result 0; an echo list
// that cannot be opened ends the run with 0 (base::end_run). `mod_count` is
// set by every entry read, as read_rosta_entry sets it.
int browse_rosta(db::Session& s, std::string_view title, int& mod_count);

// Draws the entry `echo` on the screen.
void show_rosta_entry(const db::v3echo& echo);

}  // namespace exchange
