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

void set_arg(int n, std::string_view text) { g.set_arg(n, text); }

std::string_view arg(int n) { return g.arg(n); }

std::string joined_command_line() { return g.joined_command_line(); }
