// The program's shared state, kept in one place: the current and working echo
// records, the open database with its area index, the configuration, the
// argument table and the flags, and the small pieces of state that the
// console and mail layers keep for the whole run. Functions read and
// change it through the single object `g`; tests call reset_state() to start
// from the state of a fresh program.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/session.h"
#include "db/netmail_header.h"
#include "db/records.h"
#include "platform/platform.h"

// What is still shared through `g` beyond the session: the option scanner,
// and the state that the console and mail layers keep for the whole run.
struct State : db::Session {
  // --- prompts ---
  bool keyboard_seen = false;

  // --- screen layer and field input ---
  bool ansi_mode = false;
  uint16_t fg_code = 0;  // ANSI code of the last foreground given to set_color
  uint16_t bg_code = 0;  // and of the last background
  uint8_t field_index = 0;
  int16_t last_key = 0;
  uint8_t insert_mode = 1;
};

extern State g;

// Puts `g` back into the state of a freshly started program (closing any open
// files it holds).
void reset_state();

// Copies text into argument slot n (cut to 39 characters).
void set_arg(int n, std::string_view text);
// The text of argument slot n ("" for a slot past the argument count).
std::string_view arg(int n);
// Slots 1 to count-1 joined with single blanks, upper-cased.
std::string joined_command_line();
