// BROWSE: the echoes of a database in a pick list, each chosen one in the
// echo editor.
#pragma once

#include "db/session.h"
#include <string_view>

namespace commands {

// BROWSE with an optional word: "GROUPS" does nothing, "ROSTA" browses the
// echo-list index, any other word names a database file that becomes the
// session's open database (and its configured database name). Then the
// echoes of the session's database are offered in a pick list until Esc,
// each chosen one in the echo editor. 0, or 1 when the named database cannot
// be opened (the open database then stays as it was); a result that ends the
// run (base/result.h) is handed up.
[[nodiscard]] int browse_database(db::Session& s, std::string_view word);
// The BROWSE command: browse_database with argument slot 2.
int browse_command(db::Session& s);

}  // namespace commands
