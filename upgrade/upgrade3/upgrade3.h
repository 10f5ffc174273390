// upgrade3: converts the data files of version 2 into version 3 in place,
// keeping each version-2 file under a fixed backup name -- an echo database
// (backup TALWORTH.V2D), the group file TALWORTH.GRP (TALWORTH.V2G), the list
// keeper's configuration TALWORTH.CFG (TALWORTH.V2C) and the moderator's
// configuration BRINDLE.CFG (BRINDLE.V2C).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "db/records.h"
#include "upgrade/common/in_place.h"
#include "upgrade/upgrade3/v2records.h"

namespace upgrade3 {

// A version-2 person as a version-3 one. A name that holds an Internet
// address (it contains "@") is also the new e-mail address.
db::Node nodecopy(const v2::v2Node& old);

// The version-3 records built from version-2 ones; fields that version 2 did
// not have, and those it had that version 3 drops, are zero.
db::v3echo echo_from(const v2::v2echo& old);
db::v3group group_from(const v2::v2group& old);
db::v3Config config_from(const v2::v2ConfigHead& old);

// The conversions. Each prints its progress to `out`.
upgrade::Result ver3_database(upgrade::Files& files, const std::string& name, std::ostream& out);
upgrade::Result ver3_groups(upgrade::Files& files, std::ostream& out);
// A configuration, then the database named in the converted record.
upgrade::Result ver3_config(upgrade::Files& files, std::ostream& out);
upgrade::Result ver3_brindle(upgrade::Files& files, std::ostream& out);

// The program: `args` are the command-line arguments after the program name.
// Returns the exit status: 0, or 1 when a file could not be read or written.
int run(const std::vector<std::string>& args, upgrade::Files& files, std::ostream& out);

}  // namespace upgrade3
