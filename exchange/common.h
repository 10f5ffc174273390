// Pieces shared by the commands that move records between databases (COPY,
// IMPORT, TRAFFIC): the switch words of their command lines, a tag lookup
// that answers in memory what a scan of the index or of a file would, making
// a record read from someone else's file safe to keep, record writes that
// do not leave half a record behind when they fail, and the test for a path
// that names the open database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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

// True when `path` names the open database (the configuration's database
// path), however it is written: letter case, "./", "..", backslashes. Reading
// and writing that one file through a second stream is never wanted.
bool names_open_database(std::string_view path);

// Area tags compared as the index compares them: whole text, letter case
// ignored. Keeps the first record number stored under each tag, so a lookup
// gives the record a front-to-back scan would have found first.
class TagLookup {
 public:
  // Adds a record; a tag already known keeps its earlier record.
  void add(std::string_view tag, long record);
  // The record number of the tag, or -1.
  long find(std::string_view tag) const;

 private:
  std::unordered_map<std::string, long> records_;
};

// Ends every text field of the record (and of its people) with a NUL, so a
// field from a foreign file holds at most its width less one characters, as
// every field written by this program does.
void terminate_text_fields(db::v3echo& rec);

// Appends `rec` on the record boundary after the last whole record. On a
// failure the file is cut back and any partial tail it had restored. True
// when written whole and flushed.
bool append_record(platform::File& file, const db::v3echo& rec);

}  // namespace exchange
