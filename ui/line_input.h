// Reading a line of text from the keyboard, echoed as it is typed.
#pragma once

#include <cstddef>
#include <string>

#include "db/session.h"

namespace ui {

// Reads keys up to Enter and returns at most max characters of what was typed
// (Backspace removes the last one; extended keys are ignored). At the end of
// input it returns what was typed so far; `ended`, when given, is set to
// whether input ended before Enter, so a caller can tell an empty answer from
// no answer at all. Ctrl-C is no answer either: it notes the interrupt and
// returns an empty line with `ended` set. Other control keys type nothing.
std::string read_line(size_t max, bool* ended = nullptr);

// Asks for an areatag ("Enter areatag to find : ") while the session's main
// menu runs and reads the echo of that tag from its database into `echo`
// (db::find_echo): 0, or 1 when there is none (and always outside the menu,
// where nobody is asked).
int find_typed_echo(db::Session& s, db::v3echo& echo);

}  // namespace ui
