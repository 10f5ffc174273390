// Pieces shared by the commands that move records between databases (COPY,
// IMPORT, TRAFFIC, ROSTA): the switch words of their command lines, making a
// record read from someone else's file safe to keep, an append that does not
// leave half a record behind when it fails, and the test for a path that
// names the open database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/records.h"
#include "platform/platform.h"

namespace exchange {

constexpr int64_t kRecLen = static_cast<int64_t>(db::v3echo::kEncodedLength);

// True when the joined command line holds the switch "/<letter>" as a switch
// word: a word made only of one-letter switches ("/U", "/u/p"). A path such
// as "/usr/db.dat" or "OUT/U.DAT" switches nothing on.
bool switch_given(std::string_view line, char letter);
// True when the whole word is such a switch word.
bool is_switch_word(std::string_view word);

// True when `path` names the open database (the database path of `cfg`),
// however it is written: letter case, "./", "..", backslashes. Reading and
// writing that one file through a second stream is never wanted.
bool names_open_database(const db::Config& cfg, std::string_view path);

// Ends every text field of the record (and of its people) with a NUL, so a
// field from a foreign file holds at most its width less one characters, as
// every field written by this program does.
void terminate_text_fields(db::v3echo& rec);

}  // namespace exchange
