// The interactive main menu: started when the program gets no arguments, or
// by the MENU command. Each key runs one of the everyday actions on the open
// database and comes back to the menu, until Q.
#pragma once

#include "db/session.h"
namespace frame {

// Runs the menu on the session, with its menu flag set. 0 when the user quits
// (or input has ended), 1 when a listing fails, 13 when the database cannot be
// opened again after another one was chosen or the configuration was edited.
int mainmenu(db::Session& s);

// The MENU command.
int menu_command(db::Session& s);

}  // namespace frame
