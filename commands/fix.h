// FIX: repairs the data left by older versions and by hand editing. It checks
// the configured directories, saves the repaired configuration as the list
// keeper's TALWORTH.CFG, and in one pass over the database trims trailing
// blanks from tags and names, widens two-digit years, clears the warning
// counts and lists every echo's rule file in FILES.BBS of the rules directory.
#pragma once

#include "db/session.h"
namespace commands {

constexpr const char* kListKeeperConfigFile = "TALWORTH.CFG";
// The new version is written under this name beside it, then takes its place.
constexpr const char* kListKeeperWorkFile = "TALWORTH.NCF";
constexpr const char* kRuleListFile = "FILES.BBS";

// The FIX command. 0, or 1 when the database cannot be positioned, read or
// written (records repaired before the failure stay repaired).
int run_fixes(db::Session& s);

}  // namespace commands
