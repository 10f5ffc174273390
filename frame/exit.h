// Ending the program from anywhere: end_program() unwinds to main(), which
// closes the database and the logs and returns the exit code. Tests catch the
// ProgramExit to see the code.
#pragma once

namespace frame {

// The exit code of a run that Ctrl-C ended.
constexpr int kInterruptedExit = 130;

struct ProgramExit {
  int code;
};

[[noreturn]] inline void end_program(int code) { throw ProgramExit{code}; }

}  // namespace frame
