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

// The colours of the echo editor's form and its questions (numbers of the PC
// text-mode palette, always on background 0), named for what they show.
enum FormColor : int {
  kNormalColor = 7,           // what a field is edited in, and what follows a question
  kLabelColor = 7,            // the labels before the values
  kPromptColor = 2,           // the editor's own questions on row 23
  kTagColor = 14,             // the area tag
  kKeyBarColor = 14,          // the function-key bar on the last row
  kDateColor = 5,             // the listing, deletion and update dates
  kWarningsColor = 4,         // the warnings count
  kSummaryColor = 11,         // the short description
  kPersonColor = 2,           // names, addresses and e-mail addresses of people
  kValueColor = 6,            // the other values: traffic, notes, origin, group ...
  kActiveColor = 10,          // the status word "(Active)"
  kUnlistedColor = 1,         // the status word "(Unlisted)"
  kDeletedColor = 12,         // the status word "(Deleted)"
  kFlagsColor = 12,           // the restriction flags and "[Has Rules]"
  kPasswordColor = 9,         // the masked password
  kRuleFileColor = 15,        // the rule file name
  kLongDescriptionColor = 3,  // the first lines of the long description
};

void highlight(bool on);
// Writes text on a row in scattered passes, each character exactly once.
void dissolve_text(std::string_view text, uint8_t row, uint8_t column_offset);

// Ends the last line of output, so that what follows (the shell's prompt)
// starts at the beginning of the next one.
void finish_output_line();

// The screen the forms are laid out for.
constexpr int kScreenRows = 25, kScreenColumns = 80;

// Full-screen work (the menu, the editors, pick lists, the browsers) holds
// one of these while it runs: on a terminal, the work runs on the alternate
// screen in its top-left 80x25, and the normal screen comes back when the
// outermost one ends. A terminal smaller than 80x25 is first shown a line
// asking for more room, until it has it or the user gives up.
class FullScreen {
 public:
  FullScreen();
  ~FullScreen();
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;
  // False when the user gave up at the size line: the work is abandoned as
  // Esc in its form abandons it.
  bool ready() const { return ready_; }

 private:
  bool outermost_ = false;
  bool ready_ = true;
};

}  // namespace ui
