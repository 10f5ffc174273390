// The interactive main menu (see menu.h).
#include "frame/menu.h"

#include <cctype>
#include <string>

#include "base/log.h"
#include "base/result.h"
#include "commands/browse.h"
#include "commands/changes.h"
#include "commands/echo_editor.h"
#include "commands/maintenance.h"
#include "db/database.h"
#include "db/records.h"
#include "frame/app.h"
#include "listing/choose_database.h"
#include "listing/display.h"
#include "listing/list.h"
#include "platform/platform.h"
#include "ui/config_editor.h"
#include "ui/line_input.h"
#include "ui/pick_list.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace frame {

namespace {

using platform::out;

// What the menu does after an action.
enum class Next { kMenu, kPause };

void show_menu(const db::Config& cfg) {
  out().put("Main Menu\n\n");
  out().put("A - Add echo to list\n");
  out().put("B - Browse echoes\n");
  platform::print(out(), "C - Change database (%s)\n", std::string(db::text(cfg.database)).c_str());
  out().put("D - Drop echo from list\n");
  out().put("E - Edit echoes\n");
  out().put("F - Find echo in list\n");
  out().put("G - Group alphabetically\n");
  out().put("L - Long List of echoes\n");
  out().put("O - cOnfiguration\n");
  out().put("S - Short List of echoes\n");
  out().put("? - Command line syntax\n");
  out().put("Q - Quit\nOption:  ");
}

// Key C: another database is chosen, then the configured path is opened
// again for update as the session's database. The file in use is only let go
// once the new one is open.
int change_database(db::Session& s) {
  if (int r = listing::choose_database(s); base::ends_run(r)) return r;
  std::string path(db::text(s.cfg.database));
  db::Database next;
  if (next.open(path, false) != db::Database::Open::kOpened) {
    platform::print(out(), "Error encountered while opening %s", path.c_str());
    return 13;
  }
  s.db = std::move(next);
  db::v3echo last;  // the index build reads every record; none is kept
  db::build_index(s.db, last);
  return 0;
}

// Reads one key of the menu: a character, or -1 when input has ended. An
// extended key is answered with two beeps and gives 0.
int read_menu_key() {
  auto& con = platform::console();
  int k = con.read_key();
  if (k == platform::kEndOfInput) return -1;
  if (k == platform::kCtrlC) {  // ends the program
    platform::note_interrupt();
    return -1;
  }
  if (k == 0) {
    if (con.read_key() == platform::kEndOfInput) return -1;
    out().put_control("\a\a");
    return 0;
  }
  return k;
}

}  // namespace

int mainmenu(db::Session& s) {
  s.menu_flag = 1;
  base::log_message("Bringing up program menu");
  ui::FullScreen screen;
  if (!screen.ready()) return 0;
  for (;;) {
    ui::clear_screen();
    show_banner();
    if (int r = ui::wait_key_timeout(); base::ends_run(r)) return r;
    show_menu(s.cfg);

    int k = read_menu_key();
    if (k < 0) return 0;  // nobody can choose any more: as Q
    if (k == 0) continue;
    int key = std::toupper(static_cast<unsigned char>(k));
    out().put_char(static_cast<char>(key));

    switch (key) {
      case '?':
        print_usage();
        break;
      case 'A':
        if (int r = commands::add_from_keyboard(s); base::ends_run(r)) return r;
        break;
      case 'B':
        if (int r = commands::browse_database(s, ""); base::ends_run(r)) return r;
        break;
      case 'C':
        if (int r = change_database(s); r != 0) return r;
        break;
      case 'D':
        if (int r = commands::drop_echo(s, nullptr); base::ends_run(r)) return r;
        break;
      case 'E': {
        db::v3echo e;
        if (ui::find_typed_echo(s, e) != 0)
          out().put("Can't find area; get short list and retry\n");
        else
          if (int r = commands::edit_echo(s, e); base::ends_run(r)) return r;
        break;
      }
      case 'F': {
        db::v3echo e;
        if (ui::find_typed_echo(s, e) != 0)
          out().put("Can't find area\n");
        else
          listing::show_long(e, out());
        break;
      }
      case 'G':
        if (int r = commands::sort_database_named(s, ""); base::ends_run(r)) return r;
        break;
      case 'L':
        if (listing::list_long(s) != 0) return 1;
        break;
      case 'O':
        // The editor reopens the database; without one the menu cannot go on.
        if (int r = ui::edit_config(s); r == 13 || base::ends_run(r)) return r;
        break;
      case 'Q':
        return 0;
      case 'S':
        if (listing::list_short(s) != 0) return 1;
        break;
      default:
        continue;  // no action: the menu again at once
    }
    // Ctrl-C gave the action up: it ends the program, as at the menu itself.
    if (platform::interrupted()) return 0;
    out().put("\n - any key - ");
    if (read_menu_key() < 0) return 0;
  }
}

int menu_command(db::Session& s) { return mainmenu(s); }

}  // namespace frame
