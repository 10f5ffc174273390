// The full-screen editor of one echo record: the whole record on one screen,
// 21 fields walked with Enter and the arrow keys, function-key actions (tag,
// status, update, description, rules, forward, flags, import, warnings), and
// PgUp/PgDn to the neighbouring records of the database.
#pragma once

#include "db/session.h"

namespace commands {

// Edits `current`, which the caller has just read (the database position
// stands just past it). Changes are made in the editor's own working copy and
// reach the database only when the user confirms them (or through the update
// and forward actions). `current` follows the editor: afterwards it holds the
// record the editor showed last (PgUp and PgDn move to the neighbouring
// records), as saved. 0 when the user leaves with Esc; 1 when PgUp or PgDn
// finds no record to move to or the database cannot be positioned or read. A
// question of the editor or a history entry that ends the run returns its
// result at once (ui::ask, db::write_history).
[[nodiscard]] int edit_echo(db::Session& s, db::v3echo& current);

}  // namespace commands
