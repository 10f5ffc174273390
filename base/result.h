// The program's exit codes, the results with which code below the program
// frame asks for the run to end, and the stop routine. Only the frame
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

// Where no result can travel up -- a question nobody can answer, Ctrl-C at
// a question, a fatal system error, a failed write to a log or the history
// while the frame asks for that stop -- the exit code goes to the stop
// routine. The frame installs it at start-up (it unwinds to main() and never
// returns); tests install one of their own. With none installed the program
// aborts.
using StopRoutine = void (*)(int exit_code);
void set_stop_routine(StopRoutine routine);
[[noreturn]] void stop_run(int exit_code);

}  // namespace base
