// Whole-database maintenance: SORT rewrites the database in area-tag order,
// PACK removes the echoes marked Deleted (with their rule files), and AUTO
// confirms every echo whose last update is older than the configured update
// period, sending a submission and a notification for each.
//
// SORT and PACK write the new database beside the old one under a work name
// (created exclusively, never through a link) and put it in place through
// the durable replace (platform/durable.h): the old file is not touched, and
// at every instant the database's name holds the whole old file or the whole
// new one. fernholm.bak names the old file while the names change and goes
// once the new one is in place; an existing fernholm.bak stops the rewrite.
// Whatever fails, the session's database is open on the file the name holds
// (or closed and reported when even that cannot be opened again), and the
// area index describes it.
#pragma once

#include "db/session.h"
#include <string>
#include <string_view>

namespace commands {

// Work files, kept in the directory of the database so that the final
// renames never cross from one disk to another.
constexpr const char* kSortWorkFile = "fernholm.srt";
constexpr const char* kPackWorkFile = "fernholm.upd";
constexpr const char* kBackupFile = "fernholm.bak";

// The path of work file `name` in the directory of `database`.
std::string work_file_path(std::string_view database, const char* name);

// SORT: sorts the session's database, or the database named in argument
// slot 2, which then stays the session's database for the rest of the run.
// 0, or 1 on a failure (the message says which); a result that ends the run
// (a history entry of PACK, a failed log flush) is returned at once.
[[nodiscard]] int sort_database(db::Session& s);
// PACK: the same for packing; slot 2 "GROUPS" does nothing and returns 0.
[[nodiscard]] int pack_database(db::Session& s);

// The same on the database `name` ("" for the session's open one).
[[nodiscard]] int sort_database_named(db::Session& s, std::string_view name);
[[nodiscard]] int pack_database_named(db::Session& s, std::string_view name);

// The options -g and -b: like SORT and PACK, but a slot 2 that begins with
// "-" is the next option, not a database.
[[nodiscard]] int sort_option(db::Session& s);
[[nodiscard]] int pack_option(db::Session& s);

// AUTO: stamps every echo that is not deleted and whose last update is more
// than s.cfg.UpdatePeriod days old (a year counted as 365 days, a month as 30)
// with today's date, and submits it and notifies its moderator. Does nothing
// when the period is 0. 0, or 1 on a read or write failure; a result that
// ends the run (the history, submit_echo) is returned at once.
[[nodiscard]] int update_outdated(db::Session& s);

}  // namespace commands
