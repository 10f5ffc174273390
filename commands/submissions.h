// The commands that send echoes on: SUBMIT (records to the list keeper as
// netmail) and POST RULES (an echo's rules into the echo itself). They read
// their words from the session's argument table and leave the work to the
// mail layer.
#pragma once

#include "db/session.h"

namespace commands {

// SUBMIT <pattern> [TO <address>]: mail::submit_matching of slot 2 (nothing
// given: asked for in the menu). Its result.
[[nodiscard]] int submit_command(db::Session& s);

// POST RULES <tag>: posts that echo's rules (mail::post_rules); any other
// word does nothing. Always 0; an unknown area is not reported.
int post_command(db::Session& s);

}  // namespace commands
