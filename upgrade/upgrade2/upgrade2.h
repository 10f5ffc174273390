// upgrade2: converts the data files of version 1 into version 2 in place,
// keeping each version-1 file under a fixed backup name -- an echo database
// (backup TALWORTH.V1D), the group file TALWORTH.GRP (TALWORTH.V1G), the list
// keeper's configuration TALWORTH.CFG (TALWORTH.V1C) and the moderator's
// configuration BRINDLE.CFG (BRINDLE.V1C). upgrade3 takes the files on to
// version 3.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "upgrade/upgrade2/v1records.h"
#include "upgrade/common/in_place.h"
#include "upgrade/upgrade3/v2records.h"

namespace upgrade2 {

// A version-1 name and address as a version-2 person.
v2::v2Node addrcpy(std::string_view name, const v1::NetAddress& address);

// The version-2 records built from version-1 ones; every field not taken
// from the old record is zero.
v2::v2echo echo_from(const v1::echo& old);
v2::v2group group_from(const v1::group& old);
v2::v2SavedConfig config_from(const v1::Config& old);

// The conversions. Each prints its progress to `out`.
upgrade::Result ver2_database(upgrade::Files& files, const std::string& name, std::ostream& out);
upgrade::Result ver2_groups(upgrade::Files& files, std::ostream& out);
// A configuration, then the database named in the converted record.
upgrade::Result ver2_config(upgrade::Files& files, std::ostream& out);
upgrade::Result ver2_brindle(upgrade::Files& files, std::ostream& out);

// The program: `args` are the command-line arguments after the program name.
// Returns the exit status: 0, or 1 when a file could not be read or written.
int run(const std::vector<std::string>& args, upgrade::Files& files, std::ostream& out);

}  // namespace upgrade2
