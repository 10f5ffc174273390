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
// neither opened nor created (the program then goes on without it).
int open_log(std::string_view path);
int open_error_log();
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
// taken back and the failure reported (see stop_after_write_failure).
__attribute__((format(printf, 1, 2))) int log_message(const char* fmt, ...);
__attribute__((format(printf, 1, 2))) int log_error(const char* fmt, ...);

// Puts what the logs were given on the disk. A log that cannot take it is
// cut back to its last whole line and the failure reported. False when a
// log failed.
bool flush_logs();

// A write to one of the program's files failed: tells the console ("\nCan't
// write <path>: <reason>") and the log (the error log when the system log
// is the file that failed) and marks the run, so that it ends with a
// non-zero exit code.
void report_write_failure(const std::string& path, const std::string& reason);
// The same, and then the running command stops: the run stops with
// kExitWriteFailed (base/result.h) through the stop routine once the frame
// has asked for that (stop_on_write_failure); otherwise (unit tests) it
// returns.
void stop_after_write_failure(const std::string& path, const std::string& reason);
void stop_on_write_failure(bool stop);

// Marks the run as one in which a write failed (it was reported elsewhere),
// or (tests) as one in which none did.
void set_write_failed(bool failed);
// True when a write failed during the run.
bool write_failed();
// The exit code of a run that ended with `code`: a run in which a write
// failed does not end with 0.
int exit_code_of_run(int code);

}  // namespace base
