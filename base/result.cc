// The stop routine (see result.h).
#include "base/result.h"

#include <cstdlib>

namespace base {

namespace {

StopRoutine stop_routine = nullptr;

}  // namespace

void set_stop_routine(StopRoutine routine) { stop_routine = routine; }

void stop_run(int exit_code) {
  if (stop_routine) stop_routine(exit_code);
  std::abort();  // a stop routine that returned: nothing may run on
}

}  // namespace base
