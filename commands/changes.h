// Changes of an echo's status in the database: adding a new echo (typed at
// the keyboard, or handed over by the import), dropping one, confirming
// ("updating") one, and merging an incoming copy into the existing record.
// Each change is stamped with today's date, written back to the database,
// entered in the history file and logged, and then offers the follow-up mail
// (announcement, notification, submission, rules).
#pragma once

#include "db/session.h"
#include <cstddef>
#include <cstdint>
#include "db/records.h"

namespace commands {

constexpr size_t kTagInputWidth = 35;

// Reads an area tag typed at the keyboard into `tag` (36 bytes): upper case,
// spaces ignored, at most 35 characters, ended by Enter. `ended`, when given,
// is set to whether input ended before Enter (`tag` then holds what was
// typed so far).
void read_tag_input(char (&tag)[36], bool* ended = nullptr);

// The ADD command, option -a and menu A: asks for the fields of a new echo
// and adds it; argument slot 2 "GROUP" does
// nothing. 0, or 1 when the new record could not be written or input ended
// before the last answer (then nothing is added, and the run says so). A
// result that ends the run (a question, the history, the editor) is
// returned at once: so in every function of this file.
[[nodiscard]] int add_from_keyboard(db::Session& s);

// Appends `e` as a new echo, stamped as added, and grows the area index.
// `e` then holds the record as stored, with the file positioned just after
// it. 0, or 1 on a write or allocation failure (a failed write leaves the
// database as it was); a history entry that ends the run returns its result.
[[nodiscard]] int add_echo(db::Session& s, db::v3echo& e);

// The two halves of add_echo, for an import that appends several new echoes
// in one write: stamp_addition() makes `e` a new record as add_echo does
// (version, dates, status from the configured defaults, warnings); once it
// is in the file as `record`, report_addition() positions the database
// after it and logs, enters in the history, reports and announces it as
// add_echo does, `index_size` being the size of
// the index just after it was added; it returns 0, or the history's result
// that ends the run.
void stamp_addition(const db::Config& cfg, db::v3echo& e);
[[nodiscard]] int report_addition(db::Session& s, const db::v3echo& e, uint32_t record,
                                  uint32_t index_size);

// Marks the echo `tag` (null: asked for) as deleted. 0 also when the echo is
// not found; 1 on a write failure.
[[nodiscard]] int drop_echo(db::Session& s, const char* tag);

// The UPDATE command: slot 2 an area tag or "@group", slot 3 the optional
// follow-up switches ("/YYNN", "/A", ...). 0, or 1 when the echo is not found
// or a record cannot be read or written.
[[nodiscard]] int update_echo(db::Session& s);

// Merges `incoming` (an incoming copy) into `existing` (the existing record
// just found, file positioned after it) and rewrites it. 0, or 1 on a write
// failure (`existing` then holds the merged record that was not written).
[[nodiscard]] int merge_update(db::Session& s, db::v3echo& existing, const db::v3echo& incoming);

// Command-table handlers.
int add_command(db::Session& s);
int drop_command(db::Session& s);
int update_command(db::Session& s);
int history_command(db::Session& s);

}  // namespace commands
