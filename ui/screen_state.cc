// The screen layer's run state (see screen_state.h).
#include "ui/screen_state.h"

namespace ui {

ScreenState screen_state;

void reset_screen_state() { screen_state = ScreenState(); }

}  // namespace ui
