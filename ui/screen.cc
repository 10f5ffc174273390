// The screen output layer (see screen.h).
#include "ui/screen.h"

#include <string>

#include "platform/platform.h"
#include "ui/screen_state.h"

namespace ui {

namespace {

platform::File& out() { return platform::out(); }

// The attribute steps of set_color for one colour number: appends their
// sequences to `seq` and returns the ANSI colour code (0 to 7).
uint16_t ansi_code(int value, std::string& seq) {
  static const uint16_t kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (value < 16) seq += platform::format("\x1b[%dm", 0);
  if (value >= 32) seq += platform::format("\x1b[%dm", 7);
  value %= 32;
  if (value < 0) value += 32;  // only 0 to 31 reach the map
  if (value > 15) {
    seq += platform::format("\x1b[%dm", 5);
    value -= 16;
  }
  if (value > 7) {
    seq += platform::format("\x1b[%dm", 1);
    value -= 8;
  }
  return kMap[value];
}

}  // namespace

bool screen_active() { return out().is_terminal(); }

void clear_screen() {
  if (screen_active()) out().put_control("\x1b[2J\n");
  platform::console().clear_console();
}

void clear_to_eol() {
  if (screen_active()) out().put_control("\x1b[K");
}

void move_cursor(uint8_t row, uint8_t column) {
  if (!screen_active()) return;
  if (row != 0 && column != 0) {
    out().put_control(platform::format("\x1b[%d;%dH", row, column));
  } else if (row == 0) {
    out().put_control(platform::format("\x1b[;%dH", column));
  } else {
    out().put_control(platform::format("\x1b[%dH", row));
  }
}

void set_color(int foreground, int background) {
  platform::console().set_console_colors(foreground, background);
  // The codes are remembered whether or not the sequences are written, so
  // highlight always exchanges the colours last chosen.
  std::string seq;
  ui::screen_state.bg_code = ansi_code(background, seq);
  ui::screen_state.fg_code = ansi_code(foreground, seq);
  if (!screen_active()) return;
  seq += platform::format("\x1b[%dm\x1b[%dm", 30 + ui::screen_state.fg_code, 40 + ui::screen_state.bg_code);
  out().put_control(seq);
}

void highlight(bool on) {
  if (on) {
    if (screen_active())
      out().put_control(platform::format("\x1b[%d;%dm", 30 + ui::screen_state.bg_code, 40 + ui::screen_state.fg_code));
    platform::console().set_console_colors(3, 0);
  } else {
    if (screen_active())
      out().put_control(platform::format("\x1b[%d;%dm", 30 + ui::screen_state.fg_code, 40 + ui::screen_state.bg_code));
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
    for (size_t k = i; k < len; k += passes) {
      out().put_control(platform::format("\x1b[%d;%zuH", row, column_offset + k + 1));
      out().put_char(text[k]);
    }
}

void finish_output_line() {
  if (screen_active() && !platform::console().at_line_start()) out().put("\n");
}

namespace {
int full_screen_depth = 0;

// Waits on a terminal smaller than the screens need until it is large
// enough; false when the user gives up (Esc, Ctrl-C, the end of input).
bool wait_for_room() {
  auto& con = platform::console();
  int shown_rows = 0, shown_columns = 0;
  for (;;) {
    int rows, columns;
    if (!con.terminal_size(rows, columns)) return true;
    if (rows >= kScreenRows && columns >= kScreenColumns) {
      if (shown_rows != 0) clear_screen();
      return true;
    }
    if (rows != shown_rows || columns != shown_columns) {
      shown_rows = rows;
      shown_columns = columns;
      out().put_control("\x1b[0m\x1b[2J\x1b[H");
      platform::print(out(),
                      "Brindle needs a terminal of at least %dx%d (this one is %dx%d): "
                      "enlarge it, or press Esc",
                      kScreenColumns, kScreenRows, columns, rows);
      con.flush_output();
    }
    if (!con.wait_for_key(200)) continue;
    int k = con.read_key();
    if (k == platform::kEndOfInput || k == 27) return false;
    if (k == platform::kCtrlC) {
      platform::note_interrupt();
      return false;
    }
    if (k == 0 && con.read_key() == platform::kEndOfInput) return false;
  }
}
}  // namespace

FullScreen::FullScreen() {
  if (full_screen_depth++ > 0 || !screen_active()) return;
  outermost_ = true;
  platform::console().begin_full_screen();
  ready_ = wait_for_room();
}

FullScreen::~FullScreen() {
  --full_screen_depth;
  if (outermost_) platform::console().end_full_screen();
}

}  // namespace ui
