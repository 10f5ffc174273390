// Path and file-name helpers shared by the real and the fake file systems:
// DOS separators, and DOS wildcard matching of file names.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// "MAIL\\1.MSG" -> "MAIL/1.MSG".
std::string to_forward_slashes(std::string_view path);

// DOS file-name wildcard match, letter case ignored: "*" matches any run of
// characters, "?" any one character, and "*.*" matches every name (also one
// without a dot).
bool dos_name_match(std::string_view mask, std::string_view name);

}  // namespace platform
