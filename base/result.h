// The program's exit codes and the results with which code below the
// program frame asks for the run to end. Only the frame
// (frame/) ends the program: everything below returns a result, and the
// frame turns it into the exit code.
#pragma once

namespace base {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;        // the configuration is of an older version
constexpr int kExitWriteFailed = 1;   // a write to one of the program's files failed
constexpr int kExitNoAnswer = 9;      // a question nobody can answer; no start
constexpr int kExitOldDatabase = 13;  // the database is of an older version
constexpr int kExitInterrupted = 130;  // Ctrl-C ended the run

// A result that ends the whole run with an exit code. A function that hits
// such a condition returns end_run(code); each caller hands it up at once,
// doing nothing more, and the frame ends the program with exit_code_of().
// Ordinary results (small numbers, -1) never look like one.
constexpr int kEndRun = -1000;
constexpr int end_run(int exit_code) { return kEndRun - exit_code; }
constexpr bool ends_run(int result) { return result <= kEndRun; }
constexpr int exit_code_of(int result) { return kEndRun - result; }

}  // namespace base
