// Rule file paths: the rules directory plus a plain file name, nothing else.
#include "db/rule_file.h"

namespace db {

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':') return false;
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::optional<std::string> rule_file_path(const Config& cfg, std::string_view rule_file) {
  if (!is_plain_file_name(rule_file)) return std::nullopt;
  std::string path(text(cfg.rulepath));
  path += rule_file;
  return path;
}

}  // namespace db
