// The tests' session and their fresh-program reset (see db/test_session.h).
#include "base/log.h"
#include "db/test_session.h"
#include "ui/screen_state.h"

db::Session session;

void reset_state() {
  session = db::Session();
  ui::reset_screen_state();
  base::reset_logs();
}
