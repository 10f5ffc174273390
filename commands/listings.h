// The commands that show echoes: LIST (the whole database or a selection, in
// one of its forms), DISPLAY (one echo in one of its renderings) and DATABASE
// (another database file chosen to work on). They read their words from the
// session's argument table and leave the work to the listing layer.
#pragma once

#include "db/session.h"

namespace commands {

// LIST: dispatches on argument slot 2 (none, SHORT or ALL: short list; LONG;
// LIKE with a format file in slot 3; anything else a selection). 0, or 1 on
// failure.
int list_echoes(db::Session& s);

// DISPLAY: slot 2 the area tag (asked for when empty), slot 3 an option word
// (LIKE, MODUPD, HTML, RULES), slot 4 the format file for LIKE. 0 on
// success; 1 when the area is not found or LIKE lacks its file or the file
// cannot be loaded.
int display_echo(db::Session& s);

// DATABASE: listing::choose_database, then the area index of the open
// database is built again (unless the run ends).
int database_command(db::Session& s);

}  // namespace commands
