// IMPORT: the records of another echo database file brought into the open
// database. New area tags are added; for a tag that already exists the
// incoming record is skipped or merged into the existing one, asked record by
// record or decided once for all by the switches "/U" and "/S".
#pragma once

#include "db/session.h"
namespace commands {

// The IMPORT command: slot 2 the source file (asked for when missing).
// 0; 1 when the source cannot be opened, is the open database itself or is
// no version-3 database, or a record cannot be written (the import then
// stops; what was imported stays). A question or a history entry that ends
// the run stops the import there and its result is returned.
[[nodiscard]] int db_import(db::Session& s);

}  // namespace commands
