// The long description editor and the description import (see
// desc_editor.h).
#include "ui/desc_editor.h"

#include <cstring>
#include <memory>
#include <optional>

#include "base/result.h"
#include "db/records.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "ui/fields.h"
#include "ui/pick_list.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace ui {

namespace {

using platform::out;
using platform::print;

constexpr size_t kChunk = 50;      // characters a line takes before words are completed
constexpr size_t kBreak = 65;      // a line is completed with words while below this
constexpr size_t kJoinLimit = 896; // a join takes no further line from this length on
constexpr size_t kImportLimit = 996;
constexpr size_t kClearedBytes = 1000;  // the part of LongDesc that is rebuilt
constexpr size_t kImportRead = 80;      // one read of the import file: at most 79 characters
constexpr int kF4 = platform::scan::kF1 + 3;

// Watches the keyboard while the line editor runs. Esc keeps the user in the
// editor, and the field routines report the end of input as Esc, so the
// editor has to know when input has really ended: this console passes
// everything on to the installed one and notes an end of input on the way.
class EndOfInputWatch : public platform::Console {
 public:
  EndOfInputWatch() : inner_(platform::console()) {
    platform::install(&platform::fs(), this, &platform::clock());
  }
  ~EndOfInputWatch() override { platform::install(&platform::fs(), &inner_, &platform::clock()); }
  EndOfInputWatch(const EndOfInputWatch&) = delete;
  EndOfInputWatch& operator=(const EndOfInputWatch&) = delete;

  bool ended() const { return ended_; }

  int read_key() override {
    int k = inner_.read_key();
    if (k == platform::kEndOfInput) ended_ = true;
    return k;
  }
  bool key_waiting() override { return inner_.key_waiting(); }
  void flush_input() override { inner_.flush_input(); }
  platform::File& out() override { return inner_.out(); }
  platform::File& err() override { return inner_.err(); }
  void direct_write(std::string_view text) override { inner_.direct_write(text); }
  void set_console_colors(int foreground, int background) override {
    inner_.set_console_colors(foreground, background);
  }
  void clear_console() override { inner_.clear_console(); }
  int cursor_row() override { return inner_.cursor_row(); }
  int screen_rows() override { return inner_.screen_rows(); }
  bool terminal_size(int& rows, int& columns) override {
    return inner_.terminal_size(rows, columns);
  }
  void begin_full_screen() override { inner_.begin_full_screen(); }
  void end_full_screen() override { inner_.end_full_screen(); }
  bool at_line_start() override { return inner_.at_line_start(); }
  void flush_output() override { inner_.flush_output(); }
  bool poll_interrupt() override { return inner_.poll_interrupt(); }
  bool keyboard_is_terminal() override { return inner_.keyboard_is_terminal(); }
  bool wait_for_key(int milliseconds) override { return inner_.wait_for_key(milliseconds); }

 private:
  platform::Console& inner_;
  bool ended_ = false;
};

// Stores a rebuilt description: the first 1000 bytes are cleared first, the
// rest of the field is left as it was.
void store_description(db::v3echo& echo, std::string_view text) {
  char* d = echo.LongDesc;
  std::memset(d, 0, kClearedBytes);
  size_t n = text.size() < kClearedBytes - 1 ? text.size() : kClearedBytes - 1;
  std::memcpy(d, text.data(), n);
}

}  // namespace

std::vector<std::string> split_description(std::string_view desc) {
  std::vector<std::string> lines(kDescLines);
  const size_t n = desc.size();
  size_t pos = 0;

  // Length of the word at p: up to the next blank or the end (0 at a blank).
  auto word_length = [&](size_t p) {
    size_t e = desc.find(' ', p);
    return (e == std::string_view::npos ? n : e) - p;
  };
  // Moves past a word and the blank that follows it.
  auto pass_word = [&](size_t len) {
    pos += len;
    if (pos < n && desc[pos] == ' ') ++pos;
  };
  // Completes a line with whole words, each after a blank, while it stays
  // below the break length.
  auto complete = [&](std::string& line) {
    while (pos < n) {
      size_t w = word_length(pos);
      if (line.size() + w >= kBreak) return;
      line += ' ';
      line.append(desc.substr(pos, w));
      pass_word(w);
    }
  };

  for (size_t i = 0; i < lines.size() && pos < n; ++i) {
    std::string& line = lines[i];
    const size_t start = pos;
    line.assign(desc.substr(pos, kChunk));
    pos += line.size();
    if (pos >= n) break;
    // The word at the cut: the end of a word the cut went through, or the
    // next word when the cut fell on a blank.
    size_t w = word_length(pos);
    if (line.size() + w < kBreak || line.size() + w <= static_cast<size_t>(kDescLineWidth)) {
      // Also a word that takes the line past the break length is finished
      // here while the line can hold it: moving a word's end to the next
      // line would put a blank into the word when the lines are joined.
      line.append(desc.substr(pos, w));
      pass_word(w);
      complete(line);
    } else if (line.back() == ' ') {
      // A long word starts the next line; the join puts this blank back.
      line.pop_back();
    } else if (size_t blank = line.rfind(' '); blank != std::string::npos && blank > 0) {
      // The word the cut went through is too long to finish here: all of it
      // goes to the next line, and the join puts back the blank before it.
      line.resize(blank);
      pos = start + blank + 1;
    }
    // Otherwise a word longer than a line goes on in the next one.
  }
  return lines;
}

std::string join_description(const std::vector<std::string>& lines) {
  std::string desc;
  const size_t width = static_cast<size_t>(kDescLineWidth);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 0) {
      desc = lines[0].substr(0, width);
    } else if (desc.size() < kJoinLimit && !lines[i].empty()) {
      desc += ' ';
      desc += lines[i].substr(0, width);
    }
  }
  return desc;
}

void edit_description(db::v3echo& echo) {
  const uint8_t saved_index = ui::screen_state.field_index;
  std::vector<std::string> split = split_description(db::text(echo.LongDesc));
  char lines[kDescLines][kDescLineWidth + 1] = {};
  for (int i = 0; i < kDescLines; ++i)
    split[static_cast<size_t>(i)].copy(lines[i], static_cast<size_t>(kDescLineWidth));

  move_cursor(8, 1);
  out().put("(F4 to end description edit)        \n");
  for (const auto& line : lines) print(out(), "> %-77.77s\n", line);

  {
    EndOfInputWatch watch;
    ui::screen_state.field_index = 1;
    for (;;) {
      int key = edit_string(ui::screen_state.field_index + 8, 1, "> ", lines[ui::screen_state.field_index - 1], kDescLineWidth);
      if (ui::screen_state.field_index == 0) ui::screen_state.field_index = kDescLines;
      if (ui::screen_state.field_index > kDescLines) ui::screen_state.field_index = 1;
      // Only F4 ends the editing; when input has ended nothing else can
      // come, so the lines are taken as they stand.
      if (key == kF4 || watch.ended()) break;
    }
  }

  std::vector<std::string> edited;
  for (const auto& line : lines) edited.emplace_back(line);
  store_description(echo, join_description(edited));
  ui::screen_state.field_index = saved_index;
  clear_screen();
}

int pick_description_lines(db::v3echo& echo) {
  clear_screen();
  char name[16] = {};
  edit_string(25, 35, "Import file: ", name, 15);
  set_color(3, 0);
  // However the import ends, the screen is cleared for the form: the file
  // list and the question would otherwise stay visible around it.
  std::string file(name);
  if (file.find_first_of("*?") != std::string::npos) {
    std::string chosen;
    const int picked = pick_file(2, 25, file, chosen);
    if (base::ends_run(picked)) return picked;
    if (picked != 0) {  // no file matches, or Esc in the list
      clear_screen();
      return 0;
    }
    // The list gives the name alone; it is opened where the mask looked.
    file = std::string(mask_directory(file)) + chosen;
  }
  if (file.empty()) {
    clear_screen();
    return 0;
  }

  move_cursor(23, 1);
  clear_to_eol();
  int answer = ui::ask("Import file into description (Y/n)? ", "YN\r");
  if (base::ends_run(answer)) return answer;
  set_color(7, 0);
  if (answer == 2) {
    clear_screen();
    return 0;
  }

  std::unique_ptr<platform::File> in = platform::fs().open(file, "r");
  if (!in) {
    clear_screen();
    return 0;
  }
  // The old description is gone from here on, whatever the user keeps.
  store_description(echo, "");
  char* desc = echo.LongDesc;

  std::string line;
  bool rest_of_long_line = false;  // the previous read filled its buffer
  while (in->get_line(line, kImportRead)) {
    bool had_end = !line.empty() && line.back() == '\n';
    if (had_end) line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line exactly as long as one read leaves only its line end for the
    // next read: that is not a line of its own.
    if (line.empty() && had_end && rest_of_long_line) {
      rest_of_long_line = false;
      continue;
    }
    rest_of_long_line = !had_end;
    if (size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);

    print(out(), "\n%-50s", line.c_str());
    const int keep = ui::ask("Keep/discard line (K/d)? ", "KD\r");
    if (base::ends_run(keep)) return keep;
    if (keep == 2) {
      out().put("\r");
      continue;
    }
    print(out(), "\r%s", line.c_str());
    size_t len = strnlen(desc, kClearedBytes);
    if (len + line.size() < kImportLimit && !line.empty()) {
      desc[len] = ' ';
      std::memcpy(desc + len + 1, line.data(), line.size());
    }
  }
  in.reset();
  clear_screen();
  return 0;
}

}  // namespace ui
