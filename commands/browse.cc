// BROWSE (see browse.h).
#include "commands/browse.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/result.h"
#include "commands/echo_editor.h"
#include "db/database.h"
#include "exchange/rosta_index.h"
#include "platform/platform.h"
#include "ui/pick_list.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace commands {

namespace {

// The length is compared first, so "GROUP" does not match "GROUPS", and strncasecmp stays within a
// view that need not end in a null character.
bool equals_ignoring_case(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

}  // namespace

int browse_database(db::Session& s, std::string_view word) {
  if (!word.empty()) {
    if (equals_ignoring_case(word, "GROUPS")) return 0;
    if (equals_ignoring_case(word, "ROSTA")) {
      // Started from here, the echo-list browser's title is empty.
      int r = exchange::browse_rosta(s, "", s.rosta_mod_count);
      // Only a result that ends the run is passed on; whatever else the echo-list browser returns
      // becomes 0, and the open database is not touched.
      return base::ends_run(r) ? r : 0;
    }
    std::string name(word);
    // Opened in a local first, so a failed open leaves both s.db and the configured name as they
    // were. The two are replaced together only after success.
    db::Database next;
    if (next.open(name, false) != db::Database::Open::kOpened) {
      platform::print(platform::out(), "Error encountered while opening %s", name.c_str());
      if (int k = ui::wait_key(); base::ends_run(k)) return k;
      return 1;
    }
    s.db = std::move(next);
    db::set_text(s.cfg.database, name);
    // The check runs on the session, so it has to follow the move into s.db; a non-zero result
    // stops the command before anything is indexed or shown.
    if (int r = db::check_version_or_end(s); r != 0) return r;
  }
  db::v3echo e;  // the record chosen (the index build reads every record)
  db::build_index(s.db, e);
  ui::FullScreen screen;
  if (!screen.ready()) return 0;

  std::vector<std::string> tags;
  std::string keys;
  tags.reserve(s.db.size());
  keys.reserve(s.db.size());
  // Both lists are filled in record order, so row n of the pick list is record n, the number that
  // read_echo gets below.
  for (uint32_t n = 0; n < s.db.size(); ++n) {
    tags.emplace_back(s.db.tag(n));
    keys.push_back(static_cast<char>(s.db.key_letter(n)));
  }
  const std::string title(db::text(s.cfg.database));
  for (;;) {
    int n = ui::pick_list(2, 40, title, tags, keys, 20);
    if (n < 0) break;
    if (db::read_echo(s.db, e, n) != 0) {
      base::log_message("Error reading echo %s", tags[static_cast<size_t>(n)].c_str());
      break;
    }
    ui::set_color(7, 0);
    // Ordinary editor results are dropped and the list is offered again; only one that ends the
    // run leaves the loop here.
    if (int r = edit_echo(s, e); base::ends_run(r)) return r;
  }
  ui::set_color(7, 0);
  return 0;
}

int browse_command(db::Session& s) { return browse_database(s, s.arg(2)); }

}  // namespace commands
