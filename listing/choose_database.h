// Changing the open database: the user edits a file mask, picks one of the
// matching files, and that file becomes the open database and the configured
// database path for the rest of the run (the configuration file itself is
// not rewritten).
#pragma once

#include "db/session.h"
namespace listing {

// Asks for the mask, offers the files and opens the chosen one for update as
// the session's database, its path put in the session's configuration. 0 when
// the chosen file is open (and also when no file matched or the user
// left the list: the open database then stays as it was); 13 when the chosen
// file cannot be opened ("Error encountered while opening %s"), in which case
// the database that was open stays open and configured. A chosen database
// of an older version ends the run with 13 (db::check_version), and so does
// a fatal error of the file list (ui::pick_file): the result is returned.
int choose_database(db::Session& s);

}  // namespace listing
