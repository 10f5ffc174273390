// Format files: user-written templates in which "%" directives name fields of
// the current echo record, optionally with a column width. load_format reads
// a template (at most 1024 bytes); show_format renders a record with it.
#pragma once

#include <string_view>

#include "db/records.h"
#include "platform/platform.h"

namespace listing {

// The largest template kept; longer files are cut here.
constexpr size_t kFormatSize = 1024;

// Loads the template from the named file, retrying with ".FMT" appended when
// the name has no "." and does not open. 0 when loaded, 1 otherwise (the
// file cannot be opened or is empty).
int load_format(std::string_view name);

// Renders `echo` with the loaded template to `out`; the password directive
// writes the password only when `show_passwords` is set.
void show_format(const db::v3echo& echo, bool show_passwords, platform::File& out);

}  // namespace listing
