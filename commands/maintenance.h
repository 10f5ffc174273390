// Whole-database maintenance: SORT rewrites the database in area-tag order,
// PACK removes the echoes marked Deleted (with their rule files), and AUTO
// confirms every echo whose last update is older than the configured update
// period, sending a submission and a notification for each.
//
// SORT and PACK write the new database beside the old one under a work name,
// then swap the names. Until the new file is complete and in place the old
// database is not touched; whatever fails, the moderator keeps either the old
// or the new database under its own name, g.db_file is open on it (or closed
// and reported when even the old one cannot be opened again), and the area
// index describes the open file.
#pragma once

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

// SORT: sorts the open database, or the database named in argument slot 2,
// which then stays the open database for the rest of the run. 0, or 1 on a
// failure (the message says which).
int sort_database();
// PACK: the same for packing; slot 2 "GROUPS" does nothing and returns 0.
int pack_database();

// The same on the database `name` ("" for the open one).
int sort_database_named(std::string_view name);
int pack_database_named(std::string_view name);

// The options -g and -b: like SORT and PACK, but a slot 2 that begins with
// "-" is the next option, not a database.
int sort_option();
int pack_option();

// AUTO: stamps every echo that is not deleted and whose last update is more
// than g.cfg.UpdatePeriod days old (a year counted as 365 days, a month as 30)
// with today's date, and submits it and notifies its moderator. Does nothing
// when the period is 0. 0, or 1 on a read or write failure.
int update_outdated();

}  // namespace commands
