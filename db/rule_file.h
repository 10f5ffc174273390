// Where an echo's rule file lives: the configured rules directory followed by
// the record's RuleFile name. Every reader and writer of rule files builds the
// path here, so a name that would reach outside the rules directory is refused
// in one place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/records.h"

namespace db {

// True when `name` is a plain file name: not empty, no directory separator of
// either kind, no drive letter (no ':'), and not "." or "..".
bool is_plain_file_name(std::string_view name);

// The path of the rule file `rule_file` (cfg.rulepath followed directly by
// the name), or nothing when the name is empty or not a plain file name. A
// refused name is treated like a missing rule file by every caller.
std::optional<std::string> rule_file_path(const Config& cfg, std::string_view rule_file);

}  // namespace db
