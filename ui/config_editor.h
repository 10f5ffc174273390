// The full-screen configuration editor (command CONFIG, option -c).
#pragma once

namespace ui {

// Edits and saves the configuration, then reopens the database. 0, or 13
// when the database can be neither opened nor created afterwards.
int edit_config();

}  // namespace ui
