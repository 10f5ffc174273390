// Reading a line of text from the keyboard, echoed as it is typed.
#pragma once

#include <cstddef>
#include <string>

namespace ui {

// Reads keys up to Enter and returns at most max characters of what was typed
// (Backspace removes the last one; extended keys are ignored). At the end of
// input it returns what was typed so far.
std::string read_line(size_t max);

}  // namespace ui
