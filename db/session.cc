// The session's argument table (see session.h).
#include "db/session.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace db {

void Session::set_arg(int n, std::string_view text) {
  auto& slot = args[n];
  // Clearing the slot first removes the tail of a longer earlier text; copying at most 39 bytes
  // keeps the last one NUL.
  slot.fill('\0');
  std::memcpy(slot.data(), text.data(), std::min<size_t>(text.size(), kArgWidth - 1));
}

std::string_view Session::arg(int n) const {
  if (n < 0 || n >= kArgSlots) return {};
  const auto& slot = args[n];
  // The view points into the table, so a later set_arg on this slot changes it.
  return std::string_view(slot.data(), strnlen(slot.data(), slot.size()));
}

std::string Session::joined_command_line() const {
  std::string line;
  for (int i = 1; i < arg_count && i < kArgSlots; ++i) {
    if (i > 1) line += ' ';
    line += arg(i);
  }
  // toupper needs a non-negative value, hence the inner cast.
  for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return line;
}

}  // namespace db
