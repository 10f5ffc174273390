// The single shared state object (see state.h).
#include "db/state.h"

#include <cctype>
#include <cstring>

#include "base/log.h"

State g;

void reset_state() {
  g = State();
  base::reset_logs();
}

void set_arg(int n, std::string_view text) {
  auto& slot = g.args[n];
  slot.fill('\0');
  std::memcpy(slot.data(), text.data(), std::min<size_t>(text.size(), State::kArgWidth - 1));
}

std::string_view arg(int n) {
  if (n < 0 || n >= State::kArgSlots) return {};
  const auto& slot = g.args[n];
  return std::string_view(slot.data(), strnlen(slot.data(), slot.size()));
}

std::string joined_command_line() {
  std::string line;
  for (int i = 1; i < g.arg_count && i < State::kArgSlots; ++i) {
    if (i > 1) line += ' ';
    line += arg(i);
  }
  for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return line;
}
