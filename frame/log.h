// The system log (at the configured logfile path) and ERROR.LOG: text files
// of time-stamped lines ending in CR LF, opened once at start.
#pragma once

#include <string>

namespace frame {

constexpr const char* kProgramName = "Brindle";
constexpr const char* kVersionText = "3.31";

// Open the logs; 0, or 2 when a log can be neither opened nor created (the
// program then goes on without it).
int open_log();
int open_error_log();
void close_logs();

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
// The same, and then the running command stops: the program ends with
// kWriteFailedExit once its files are closed. Returns only when the frame has
// not asked for that (stop_on_write_failure; unit tests).
void stop_after_write_failure(const std::string& path, const std::string& reason);
constexpr int kWriteFailedExit = 1;

// The exit code of a run that ended with `code`: a run in which a write
// failed does not end with 0.
int exit_code_of_run(int code);

}  // namespace frame
