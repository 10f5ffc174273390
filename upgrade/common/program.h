// What both upgraders' programs share around the conversions: the message
// for a backup name that is taken, the record-by-record step of a job, and
// the choice of conversion by the first command-line argument.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "upgrade/common/in_place.h"

namespace upgrade {

// The text shown when `backup` already exists, so the old file is kept.
std::string backup_exists(const std::string& backup);

// A Job::convert for files of fixed-size records: decodes one Old record,
// builds the new one with `map` and encodes it. decode() and encode() are
// those declared beside the record types.
template <class Old, class Map>
std::function<void(const uint8_t* in, uint8_t* out)> record_conversion(Map map) {
  return [map](const uint8_t* in, uint8_t* made) {
    Old old;
    decode(in, old);
    encode(map(old), made);
  };
}

// The four conversions an upgrader offers.
struct Conversions {
  Result (*config)(Files& files, std::ostream& out);
  Result (*groups)(Files& files, std::ostream& out);
  Result (*brindle)(Files& files, std::ostream& out);
  Result (*database)(Files& files, const std::string& name, std::ostream& out);
};

// Answers "--help" (the usage text given) or "--version" ("<name> 3.31") as
// the first argument, on `out`; true when it was one of them, and then no
// file is touched.
bool answer_help_request(const std::vector<std::string>& args, const std::string& name,
                         const char* usage, std::ostream& out);

// Runs the conversion that `args` (the arguments after the program name)
// choose: none converts the configuration, "GROUPS" the group file and
// "BRINDLE" the moderator's configuration, in any letter case; any other word
// names a database. Returns the exit status: 0, or 1 when a file could not be
// read or written.
int run_conversion(const std::vector<std::string>& args, Files& files, std::ostream& out,
                   const Conversions& conversions);

}  // namespace upgrade
