// Changing the open database (see choose_database.h).
#include "listing/choose_database.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/result.h"
#include "db/database.h"
#include "db/records.h"
#include "platform/platform.h"
#include "ui/fields.h"
#include "ui/pick_list.h"
#include "ui/screen.h"

namespace listing {

namespace {

constexpr int kMaskWidth = 15;

}  // namespace

int choose_database(db::Session& s) {
  ui::FullScreen screen;
  if (!screen.ready()) return 0;  // the open database stays
  ui::set_color(4, 0);
  char mask[kMaskWidth + 1] = "*.dat";
  int row = std::max(platform::console().cursor_row() - 2, 1);
  ui::edit_string(row, 35, "Files: ", mask, kMaskWidth);

  ui::set_color(3, 0);
  std::string chosen;
  const int picked = ui::pick_file(2, 25, mask, chosen);
  if (base::ends_run(picked)) return picked;
  if (picked != 0) return 0;  // nothing chosen: the open database stays

  // The chosen name is the bare file name; a mask that named a directory
  // gives it its directory back, or another file of that name (or none)
  // would be opened from the current directory.
  std::string path = std::string(ui::mask_directory(mask)) + chosen;
  // The new file is opened before the old one is closed: when it cannot be
  // opened, the database in use stays open and every later command still
  // has one to work on.
  db::Database next;
  if (path.size() >= sizeof s.cfg.database ||
      next.open(path, false) != db::Database::Open::kOpened) {
    platform::print(platform::out(), "Error encountered while opening %s", path.c_str());
    return 13;
  }
  db::set_text(s.cfg.database, path);
  s.db = std::move(next);
  return db::check_version_or_end(s);
}

}  // namespace listing
