// TRAFFIC: message counts written by a mail tosser or a statistics program,
// one echo per line, stored as the traffic of the matching echoes.
#pragma once

#include "db/session.h"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace commands {

// One line of a count file: the area tag and the count.
struct TrafficLine {
  std::string tag;
  int16_t count = 0;
};

// Reads a line of a count file: "TAG 125", or "<label> TAG 125" when what
// follows the first word does not begin with a number. Anything after the
// count is ignored. The count is a 16-bit number: 32768 to 65535 come out
// negative but keep their 16 bits; beyond that it is held at 65535 (-1) or
// -32768. Nothing when the line yields no count.
std::optional<TrafficLine> parse_traffic_line(std::string_view line);

// The TRAFFIC command: slot 2 the count file. 0, or 1 when the file cannot
// be opened or a record cannot be written.
int traffic_import(db::Session& s);

}  // namespace commands
