// Pick lists: a framed, scrolling list drawn over the current screen in which
// the user moves a highlight bar with the cursor keys, or jumps to an entry by
// typing its first letter, and chooses one entry with Enter. Built on it: the
// file chooser, and the BROWSE command that offers the echoes of a database
// and opens the chosen one in the echo editor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Frame characters of the list (code page 437).
constexpr char kDoubleLine = '\xCD';
constexpr char kShade = '\xB1';

// The window of a pick list over its items: `top` is the first visible
// item, `sel` the position of the bar inside the window (0 to visible - 1).
// The moves are those of the list's keys; they keep the window inside the
// items and wrap from one end of the list to the other.
struct PickWindow {
  size_t count = 0;
  size_t visible = 0;
  size_t top = 0;
  size_t sel = 0;

  size_t current() const { return top + sel; }
  // Applies an extended key (scan code); others change nothing.
  void extended_key(int scan);
  // Puts the bar on item t, scrolling only when t is outside the window.
  void jump(size_t t);
};

// Shows `items` in a list whose title bar stands on `row` (kept between 3
// and 20) and whose left border stands on `column` (at least 3, and moved
// left so that the box ends by column 78); `title` is centred in the top
// border. `hot_keys` holds one character per item: typing it (upper-cased)
// moves the bar to the next item that has it. The inner width is `width`
// rounded up to an even number, plus 1. Returns the index of the chosen item,
// or -1 when the user leaves with Esc, the list is empty or input has ended.
int pick_list(int row, int column, std::string_view title, const std::vector<std::string>& items,
              std::string_view hot_keys, int width);

// The tagging form of the list: the same box, keys and letters, and Space
// marks or unmarks the highlighted item (marks[i] non-zero: item i marked,
// shown with a check mark in its left border; `marks` is made at least as
// long as `items`). Enter returns the number of marked items; Esc (or the end
// of input) returns -1 and leaves the marks as they were before the call.
// When there is no memory for the marks the fatal error is reported and its
// result returned (ui::fatal_error: it ends the run with 132).
[[nodiscard]] int tag_list(int row, int column, std::string_view title,
                           const std::vector<std::string>& items, std::string_view hot_keys,
                           std::vector<uint8_t>& marks, int width);

// Offers the normal files that match `mask` (which may name a directory and
// hold "*" and "?"), sorted by name without regard to letter case, in a list
// at (row, column) titled with the mask. Puts the chosen name, without the
// mask's directory, in `chosen` and returns 0; -1 when no file matches or the
// user leaves with Esc. When there is no memory for the list the fatal error
// is reported and its result returned (ui::fatal_error: it ends the run with
// 132 or 162). At most kMaxPickFiles files are offered; further matches are
// left out.
constexpr size_t kMaxPickFiles = 255;
[[nodiscard]] int pick_file(int row, int column, std::string_view mask, std::string& chosen);

// The directory part of a file mask, with its separator ("" when none):
// what a name chosen with pick_file needs in front of it to be opened.
std::string_view mask_directory(std::string_view mask);

}  // namespace ui
