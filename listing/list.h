// The listings of LIST: the records of the open database written to standard
// output, all of them or those a selection picks (by status, age, group,
// moderator, the areas file of a mail tosser, or a tag pattern), each as a
// short entry line, a long display or through a format file. Every lister
// reads the records into a record of its own pass; the database is left
// positioned after the last record read.
#pragma once

#include "db/session.h"
#include <string_view>

namespace listing {

// Every record that is not deleted, as short entry lines. 0, 1 when the
// database cannot be read.
int list_short(db::Session& s);

// Every record, deleted ones included, as long displays. 0, 1 when the
// database cannot be read.
int list_long(db::Session& s);

// Every record that is not deleted, rendered with the format file. 0; 1 when
// the file cannot be loaded or the database cannot be read.
int list_format(db::Session& s, std::string_view format_file);

// The records picked by the selection word (slot 2): DELETED, UNLISTED,
// ACTIVE, OUTDATED, "@group", "^moderator" (underscores stand for blanks),
// "#node" (areas of AREAS.BBS linked to the node), "!areasfile" (all areas of
// the file, AREAS.BBS when none is named) or a tag pattern. Slot 3 LONG gives
// long displays, slot 3 LIKE the format file of slot 4. 0; 1 when the
// database cannot be read or the format file cannot be loaded; 99 when the
// areas file cannot be read or its tag table cannot be had.
int list_selection(db::Session& s, std::string_view word);

// Called between records when a key has been pressed: consumes it, then waits
// for the next key and consumes that, as long as keys are waiting; so one key
// halts a listing and the next resumes it. Returns false when the input has
// ended (no key will ever come, so the listing need not look again).
bool listing_pause();

}  // namespace listing
