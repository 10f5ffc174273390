// The tests' session and their fresh-program reset (see db/test_session.h).
#include "base/log.h"
#include "db/test_session.h"
#include "ui/screen_state.h"

db::Session session;
db::v3echo test_echo;

void reset_state() {
  session = db::Session();
  test_echo = db::v3echo();
  ui::reset_screen_state();
  base::reset_logs();
}
