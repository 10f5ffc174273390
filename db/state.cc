// The single shared state object (see state.h).
#include "db/state.h"

#include <cstring>

#include "base/log.h"

State g;

void reset_state() {
  g = State();
  base::close_logs();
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
