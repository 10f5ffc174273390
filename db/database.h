// The echo database: one file of 2481-byte v3echo records without a header,
// the current record that every operation reads into and writes from, and
// the in-memory index of area tags (all held in `g`, see state.h).
#pragma once

#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace db {

// Opens a database for update ("r+b"), else creates it empty ("w+b").
// Returns null when neither works.
std::unique_ptr<platform::File> open_database(std::string_view path);

// 0, or a result that ends the run with 13 (base::end_run) when the first
// record of a non-empty file is not a version-3 record (unless "/T" set the
// skip-version flag).
int check_version(platform::File& file);

// Builds the index of g.db_file: 0 on success (also when empty), 1 on an
// allocation or read failure, 2 when the file cannot be positioned.
int build_index();
void free_index();

// Number of whole records in the open database.
long file_record_count();

// Finds the record whose whole tag equals `tag` (letter case ignored) and
// reads it into g.current_echo. A null tag prompts for one in the menu and
// fails at once elsewhere. 0 when found, 1 otherwise.
int find_echo(const char* tag);

// Reads record n into g.current_echo; 0 on success.
int read_echo(long n);
// Writes g.current_echo over the record just before the file position.
int rewrite_current();
// Copies g.working_echo over g.current_echo and rewrites it.
int save_working();
// Appends g.current_echo at the end of the file. A failed append leaves the
// file as long as it was before.
int append_current();

// Reads the record at the file position into `rec`; true when read whole.
bool read_record(platform::File& file, struct v3echo& rec);
// Writes a record at the file position; true when written whole.
bool write_record(platform::File& file, const struct v3echo& rec);

}  // namespace db
