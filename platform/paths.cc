// Path and file-name helpers (see paths.h).
#include "platform/paths.h"

#include <cctype>

namespace platform {

std::string to_forward_slashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

namespace {

bool match_from(std::string_view m, std::string_view n) {
  // Iterative glob with single-star backtracking: linear in practice.
  size_t mi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (mi < m.size() && (m[mi] == '?' ||
                          std::toupper(static_cast<unsigned char>(m[mi])) ==
                              std::toupper(static_cast<unsigned char>(n[ni])))) {
      ++mi;
      ++ni;
    } else if (mi < m.size() && m[mi] == '*') {
      star = mi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      mi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == '*') ++mi;
  return mi == m.size();
}

}  // namespace

bool dos_name_match(std::string_view mask, std::string_view name) {
  if (mask.empty() || mask == "*.*") return true;
  if (match_from(mask, name)) return true;
  // "NAME.*" also matches "NAME" without an extension, as on DOS.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return match_from(mask.substr(0, mask.size() - 2), name);
  return false;
}

}  // namespace platform
