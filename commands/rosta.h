// The ROSTA command: an echo list imported into CONVERTS.DAT (each entry may
// be edited on the way), or its browsing index built, or the list browsed.
#pragma once

#include "db/session.h"
#include <string>

namespace commands {

// The ROSTA command: slot 2 "INDEX" (file in slot 3), "BROWSE", or the echo
// list to import (ROSTA.CUT when there is none); the switch word "/N"
// anywhere on the command line imports without questions.
int rosta_command(db::Session& s);

// The import of the echo list `path` into CONVERTS.DAT, each entry read into
// a record of the import (and edited there on request). 0, or 1 when CONVERTS.DAT
// cannot be written (the message says so). A list that cannot be opened, or
// CONVERTS.DAT that cannot be created, ends the run with 0 (base::end_run).
// A question that ends the run ends the import as Quit does and its result
// is returned once CONVERTS.DAT holds the entries taken; one that ends it in
// the editor drops the new file (the old one stays) and returns it.
[[nodiscard]] int import_rosta(db::Session& s, const std::string& path, bool ask_questions);

}  // namespace commands
