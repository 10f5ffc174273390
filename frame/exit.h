// Ending the program, which only the frame does: end_program() unwinds to
// brindle_main(), which closes the database and the logs and returns the exit
// code. It is the stop routine (base/result.h) that brindle_main() installs.
// Tests catch the ProgramExit to see the code.
#pragma once

namespace frame {

struct ProgramExit {
  int code;
};

[[noreturn]] inline void end_program(int code) { throw ProgramExit{code}; }

}  // namespace frame
