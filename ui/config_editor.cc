// The configuration editor (see config_editor.h).
#include "ui/config_editor.h"

#include "db/config.h"
#include "db/database.h"
#include "db/state.h"
#include "frame/log.h"

namespace ui {

int edit_config() {
  db::reload_config();
  g.cfg.version = db::kRecordVersion;
  frame::log_message("Editing program configuration");
  g.cfg.SubmitFrom = g.cfg.ListKeeper;
  db::save_config();
  bool was_open = g.db_file != nullptr;
  g.db_file.reset();
  std::string path(db::text(g.cfg.database));
  g.db_file = db::open_database(path);
  if (!g.db_file) {
    platform::print(platform::out(), "Error encountered while opening %s", path.c_str());
    return 13;
  }
  if (was_open) {
    db::check_version(*g.db_file);
    db::build_index();
  }
  return 0;
}

}  // namespace ui
