// Line input from the keyboard (see line_input.h).
#include "ui/line_input.h"

#include "db/database.h"
#include "platform/platform.h"

namespace ui {

std::string read_line(size_t max, bool* ended) {
  auto& con = platform::console();
  std::string line;
  if (ended) *ended = false;
  for (;;) {
    int k = con.read_key();
    if (k == platform::kEndOfInput) {
      if (ended) *ended = true;
      break;
    }
    if (k == 13) break;
    if (k == platform::kCtrlC) {
      // Ctrl-C gives the command up: no answer, as at the end of input.
      platform::note_interrupt();
      if (ended) *ended = true;
      line.clear();
      break;
    }
    if (k == 0) {
      // The scan code of an extended key; input that ends in between ends
      // the line all the same.
      if (con.read_key() == platform::kEndOfInput) {
        if (ended) *ended = true;
        break;
      }
      continue;
    }
    if (k == 8) {
      if (!line.empty()) {
        line.pop_back();
        platform::out().put_control("\b \b");
      }
      continue;
    }
    if (k < 0x20 || k == 0x7F) continue;  // control keys are never stored
    if (line.size() < max) {
      line.push_back(static_cast<char>(k));
      platform::out().put_char(static_cast<char>(k));
    }
  }
  platform::out().put("\n");
  return line;
}

int find_typed_echo(db::Session& s, db::v3echo& echo) {
  if (s.menu_flag == 0) return 1;
  platform::out().put("\nEnter areatag to find : ");
  std::string wanted = read_line(39);
  return db::find_echo(s.db, echo, wanted.c_str());
}

}  // namespace ui
