// Line input from the keyboard (see line_input.h).
#include "ui/line_input.h"

#include "platform/platform.h"

namespace ui {

std::string read_line(size_t max) {
  auto& con = platform::console();
  std::string line;
  for (;;) {
    int k = con.read_key();
    if (k == platform::kEndOfInput || k == 13) break;
    if (k == 0) {
      con.read_key();  // the scan code of an extended key
      continue;
    }
    if (k == 8) {
      if (!line.empty()) {
        line.pop_back();
        platform::out().put("\b \b");
      }
      continue;
    }
    if (k == 27) continue;
    if (line.size() < max) {
      line.push_back(static_cast<char>(k));
      platform::out().put_char(static_cast<char>(k));
    }
  }
  platform::out().put("\n");
  return line;
}

}  // namespace ui
