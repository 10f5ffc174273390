// The screen output layer (see screen.h).
#include "ui/screen.h"

#include "db/state.h"
#include "platform/platform.h"

namespace ui {

namespace {

platform::File& out() { return platform::out(); }

// One attribute step of set_color: writes the attribute sequences of a colour
// number and returns its ANSI colour code.
uint16_t ansi_code(int value) {
  static const uint16_t kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (value < 16) platform::print(out(), "\x1b[%dm", 0);
  if (value >= 32) platform::print(out(), "\x1b[%dm", 7);
  value %= 32;
  if (value > 15) {
    platform::print(out(), "\x1b[%dm", 5);
    value -= 16;
  }
  if (value > 7) {
    platform::print(out(), "\x1b[%dm", 1);
    value -= 8;
  }
  return kMap[value & 7];
}

}  // namespace

bool screen_active() { return out().is_terminal(); }

void clear_screen() {
  if (screen_active()) out().put("\x1b[2J\n");
  platform::console().clear_console();
}

void clear_to_eol() {
  if (screen_active()) out().put("\x1b[K");
}

void move_cursor(uint8_t row, uint8_t column) {
  if (!screen_active()) return;
  if (row != 0 && column != 0) {
    platform::print(out(), "\x1b[%d;%dH", row, column);
  } else if (row == 0) {
    platform::print(out(), "\x1b[;%dH", column);
  } else {
    platform::print(out(), "\x1b[%dH", row);
  }
}

void set_color(int foreground, int background) {
  platform::console().set_console_colors(foreground, background);
  if (!screen_active()) return;
  g.bg_code = ansi_code(background);
  g.fg_code = ansi_code(foreground);
  platform::print(out(), "\x1b[%dm\x1b[%dm", 30 + g.fg_code, 40 + g.bg_code);
}

void highlight(bool on) {
  if (on) {
    if (screen_active()) platform::print(out(), "\x1b[%d;%dm", 30 + g.bg_code, 40 + g.fg_code);
    platform::console().set_console_colors(3, 0);
  } else {
    if (screen_active()) platform::print(out(), "\x1b[%d;%dm", 30 + g.fg_code, 40 + g.bg_code);
    platform::console().set_console_colors(0, 3);
  }
}

void dissolve_text(std::string_view text, uint8_t row, uint8_t column_offset) {
  size_t len = text.size();
  if (!screen_active()) {
    out().put(text);  // the text itself is output, not a screen effect
    return;
  }
  size_t q = len / 5;
  size_t passes = q == 0 ? 1 : len / q;  // short texts come out in one pass
  for (size_t i = 0; i < passes; ++i)
    for (size_t k = i; k < len; k += passes)
      platform::print(out(), "\x1b[%d;%zuH%c", row, column_offset + k + 1, text[k]);
}

}  // namespace ui
