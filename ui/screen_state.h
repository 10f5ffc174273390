// The screen layer's own state for the whole run: how the terminal is driven,
// the colours last set, and where field input stands. It is the one piece of
// state that stays global: there is one terminal for the run, every screen
// routine draws on it, and the screen layer (ui/) owns it. Everything else a
// command uses comes to it in its session (db/session.h).
#pragma once

#include <cstdint>

namespace ui {

struct ScreenState {
  // A key ended an earlier "any key" wait: later waits return at once.
  bool keyboard_seen = false;
  // ANSI output is on (the console is a terminal).
  bool ansi_mode = false;
  uint16_t fg_code = 0;  // ANSI code of the last foreground given to set_color
  uint16_t bg_code = 0;  // and of the last background
  // Field input: the form field being edited, the key that ended the last
  // field, and the insert mode (1) or overwrite mode (0) of line editing.
  uint8_t field_index = 0;
  int16_t last_key = 0;
  uint8_t insert_mode = 1;
};

extern ScreenState screen_state;

// Puts the screen state back as a freshly started program has it.
void reset_screen_state();

}  // namespace ui
