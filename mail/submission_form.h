// The submission form: the current echo record as the keyword lines
// (TAGname, TITLe, MODerator, DESC, ...) that the list keeper's robot reads.
// It is the body of every submission and what DISPLAY ... MODUPD shows.
#pragma once

#include <string>

#include "db/records.h"
#include "platform/platform.h"

namespace mail {

// Writes the form lines of the record, each as "\n" and the keyword line, to
// the stream; no header, password or tear line. Returns 0.
int write_submission_form(const db::v3echo& echo, platform::File& out);

// One moderator as the form writes it: name, ", z:n/f[.p]", "@domain" (or
// the domain right after the name without an address), ", e-mail".
std::string moderator_item(const db::Node& m);

// "\nPASSword %s" when the record has a password, else "".
std::string password_line(const db::v3echo& rec);

}  // namespace mail
