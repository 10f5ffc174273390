// The system log (at the configured logfile path) and ERROR.LOG: text files
// of time-stamped lines ending in CR LF, opened once at start. The logs, and
// whether a write to one of the program's files failed during the run, are
// this module's own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace base {

constexpr const char* kProgramName = "Brindle";
constexpr const char* kVersionText = "3.31";

// Open the logs (the system log at `path`); 0, or 2 when a log can be
// neither opened nor created (the program then goes on without it), or
// end_run(kExitWriteFailed) (base/result.h) when the opening lines could not
// be written (reported as flush_logs() reports it).
[[nodiscard]] int open_log(std::string_view path);
[[nodiscard]] int open_error_log();
void close_logs();
// Drops the logs (unflushed) and forgets that a write failed: the logs of a
// freshly started program (reset_state()).
void reset_logs();

// Puts an open file in place of the system log (tests watch what is logged).
void use_system_log(std::unique_ptr<platform::File> file);
// The open system log, or null.
platform::File* system_log_file();

// One line in the log: the 15-character stamp, two blanks, the formatted
// message (at most 511 characters), CR LF. Returns 1. The line is handed to
// the open log in one piece; it reaches the disk at the next flush_logs()
// (the end of a record's change, the end of a command, a wait for the user,
// the closing), not line by line. A line that could not be written whole is
// taken back and the failure reported at the next flush_logs().
__attribute__((format(printf, 1, 2))) int log_message(const char* fmt, ...);
__attribute__((format(printf, 1, 2))) int log_error(const char* fmt, ...);

// Puts what the logs were given on the disk. A log that cannot take it is
// cut back to its last whole line and the failure reported (it is closed for
// the rest of the run). 0, or end_run(kExitWriteFailed) (base/result.h) when
// a log failed: the run ends there, and the caller hands the result up.
[[nodiscard]] int flush_logs();

// A write to one of the program's files failed: tells the console ("\nCan't
// write <path>: <reason>") and the log (the error log when the system log
// is the file that failed) and marks the run, so that it ends with a
// non-zero exit code. A writer that stops the running command on such a
// failure then returns end_run(kExitWriteFailed) (base/result.h).
void report_write_failure(const std::string& path, const std::string& reason);

// Marks the run as one in which a write failed (it was reported elsewhere),
// or (tests) as one in which none did.
void set_write_failed(bool failed);
// True when a write failed during the run.
bool write_failed();
// The exit code of a run that ended with `code`: a run in which a write
// failed does not end with 0.
int exit_code_of_run(int code);

}  // namespace base
