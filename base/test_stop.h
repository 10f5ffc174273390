// Tests: a stop routine that unwinds with the exit code instead of ending the
// test program, and a runner that returns the code a call stops the run with.
#pragma once

#include "base/result.h"

namespace base::testing {

struct Stopped {
  int code;
};

[[noreturn]] inline void stop_by_unwinding(int code) { throw Stopped{code}; }

// Runs f and returns the exit code it stops the run with (-1: none).
template <typename F>
int stop_code(F f) {
  set_stop_routine(stop_by_unwinding);
  try {
    f();
  } catch (const Stopped& s) {
    return s.code;
  }
  return -1;
}

}  // namespace base::testing
