// The text renderings of one echo record: the long display and the one-line
// short entry (reused by listings and message bodies), the word-completing
// wrap of the long description and the rule-file pager.
#pragma once

#include "db/session.h"
#include <string>
#include <string_view>

#include "db/records.h"
#include "platform/platform.h"

namespace listing {

// Month abbreviations by month number; entry 0 is empty.
extern const char* const month_names[13];
// The name of month m, or "" for a month outside 1 to 12.
std::string_view month_name(int m);

// "zone:net/node" with ".point" when the point is not 0; "" when net is 0.
std::string address_text(const db::Node& n);

// Writes the long display of `echo` (begins with a newline, no final
// newline).
void show_long(const db::v3echo& echo, platform::File& out);

// Writes the short entry line of `echo` (begins with a newline).
void show_short(const db::v3echo& echo, platform::File& out);

// Writes the LongDesc of `echo` in lines of `width` characters, each line
// preceded by `prefix`; a word cut at the width is completed on its line and
// one blank is skipped at each line end. `separator` (may be empty) is written
// between lines.
void wrap_description(const db::v3echo& echo, platform::File& out, std::string_view prefix,
                      int width, std::string_view separator);
// The same, appended to `out`.
void wrap_description(const db::v3echo& echo, std::string& out, std::string_view prefix,
                      int width, std::string_view separator);

// Pages the rule file of `echo` (from the rules directory of `cfg`) on the
// console, writing to `out`. A missing or unusable rule file shows nothing.
void show_rules(const db::Config& cfg, const db::v3echo& echo, platform::File& out);

}  // namespace listing
