// The screen output layer: the exact ANSI sequences with which the program
// positions the cursor, clears, colours and highlights, written to standard
// output, and the matching changes of the console's own colour state for
// direct output. When standard output is not a terminal (a listing or an HTML
// fragment redirected into a file) the sequences are left out, so the file
// holds only the text.
#pragma once

#include <cstdint>
#include <string_view>

namespace ui {

// True when the screen sequences are written (standard output is a terminal).
bool screen_active();

void clear_screen();
void clear_to_eol();
void move_cursor(uint8_t row, uint8_t column);
void set_color(int foreground, int background);
void highlight(bool on);
// Writes text on a row in scattered passes, each character exactly once.
void dissolve_text(std::string_view text, uint8_t row, uint8_t column_offset);

}  // namespace ui
