// The system log (at the configured logfile path) and ERROR.LOG: text files
// of time-stamped lines ending in CR LF, opened once at start.
#pragma once

#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace base {

constexpr const char* kProgramName = "Brindle";
constexpr const char* kVersionText = "3.31";

// Open the logs (the system log at `path`); 0, or 2 when a log can be
// neither opened nor created (the program then goes on without it).
int open_log(std::string_view path);
int open_error_log();
void close_logs();

// Puts an open file in place of the system log (tests watch what is logged).
void use_system_log(std::unique_ptr<platform::File> file);
// The open system log, or null.
platform::File* system_log_file();

// One line in the log: the 15-character stamp, two blanks, the formatted
// message (at most 511 characters), CR LF. Returns 1.
__attribute__((format(printf, 1, 2))) int log_message(const char* fmt, ...);
__attribute__((format(printf, 1, 2))) int log_error(const char* fmt, ...);

}  // namespace base
