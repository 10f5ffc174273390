// The full-screen configuration editor (command CONFIG, option -c, and the
// first run of the program, when BRINDLE.CFG has just been created).
#pragma once

#include <string>

#include "db/records.h"
#include "db/session.h"

namespace ui {

// Reloads the configuration from BRINDLE.CFG, lets the user edit it on the
// form of rows 4 to 23 until Esc, then sets SubmitFrom from ListKeeper,
// checks the mail, rules and secure-inbound directories (offering to create
// them), saves the record whole and reopens the database (re-indexing it when
// one was open). Returns 0, or 13 when the database can be neither opened nor
// created afterwards ("Error encountered while opening %s"); a database of
// an older version ends the run with 13 (db::check_version), and a directory
// question that ends the run (ui::check_directory) returns its result before
// anything is saved. Works on the
// session's configuration and database (and its current echo, which the
// re-indexing fills).
[[nodiscard]] int edit_config(db::Session& s);

// The text an address field starts with: "zone:net/node", ".point" when the
// point is not 0 and "@domain" when there is a domain; for a node without an
// address (net 0) only the domain, after an at-sign when `at_for_domain_only`.
std::string address_field_text(const db::Node& n, bool at_for_domain_only);

}  // namespace ui
