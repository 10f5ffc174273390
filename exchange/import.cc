// Import of another echo database into the open one (see import.h).
//
// The source is read once, front to back, a block of records at a time; each
// incoming tag is looked up in the open database's index, so an import costs
// one pass over the source and one record read per echo that already exists,
// whatever the size of the open database.
#include "exchange/import.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "db/changes.h"
#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "db/state.h"
#include "exchange/common.h"
#include "frame/app.h"
#include "frame/log.h"
#include "frame/prompts.h"
#include "platform/platform.h"
#include "ui/line_input.h"

namespace exchange {

namespace {

using platform::out;
using platform::print;

enum class Step { kNext, kStop, kFailed };

struct Import {
  std::string source;
  bool auto_update = false;
  bool auto_skip = false;

  std::string moderator() const { return std::string(db::text(g.cfg.ListKeeper.name)); }

  // Merges g.working_echo into the record in g.current_echo. A failed write
  // leaves the old record in place (the database puts its bytes back).
  bool merge() {
    const db::v3echo old = g.current_echo;
    if (db::merge_update() == 0) return true;
    g.current_echo = old;
    db::report_write_failure(db::text(old.areatag));
    return false;
  }

  // One incoming record, in g.working_echo; `number` counts from 1.
  Step take(long number) {
    db::v3echo& in = g.working_echo;
    if (in.version != db::kRecordVersion && !g.skip_version) {
      print(out(), "\nSkipping record %ld of %s: not a version %d record", number,
            source.c_str(), db::kRecordVersion);
      return Step::kNext;
    }
    // Every field of a record from someone else's file is cut to its width.
    terminate_text_fields(in);
    const std::string tag(db::text(in.areatag));
    if (tag.empty()) {
      print(out(), "\nSkipping record %ld of %s: no area tag", number, source.c_str());
      return Step::kNext;
    }
    const auto n = g.db.find(tag);
    if (!n) {
      if (db::add_echo() != 0) return Step::kFailed;
      db::write_history("added", moderator());
      return Step::kNext;
    }
    if (db::read_echo(*n) != 0) return Step::kFailed;
    const std::string path(db::text(g.cfg.database));
    print(out(), "\nArea %s already exists in database %s, ", tag.c_str(), path.c_str());
    if (auto_skip) return Step::kNext;
    if (auto_update) return merge() ? Step::kNext : Step::kFailed;
    switch (frame::ask("\nSkip/Update/Quit? (S/u/q)", "SUQ\r")) {
      case 2:
        if (!merge()) return Step::kFailed;
        db::write_history("updated", moderator());
        return Step::kNext;
      case 3:
        return Step::kStop;
      default:
        return Step::kNext;
    }
  }
};

}  // namespace

int db_import() {
  Import run;
  if (arg(2).empty()) {
    out().put("\nEnter database to import: ");
    std::string typed = ui::read_line(39);
    if (typed.empty()) return 0;
    set_arg(2, typed);
    if (frame::ask("\nAuto update if exists (y/n)? ", "NY") == 2)
      run.auto_update = true;
    else if (frame::ask("\nAuto skip if exists (y/n)? ", "NY") == 2)
      run.auto_skip = true;
  }
  const std::string line = frame::joined_command_line();
  if (switch_given(line, 'U')) run.auto_update = true;
  if (switch_given(line, 'S')) run.auto_skip = true;

  run.source = std::string(arg(2));
  const char* name = run.source.c_str();
  frame::log_message("Importing talworth entries from %s", name);
  print(out(), "Importing talworth entries from %s", name);
  // The open database brought into itself would merge every record over
  // itself: deleted echoes listed again, every date and history restamped.
  if (names_open_database(run.source)) {
    print(out(), "\nCan't import database %s into itself", name);
    frame::log_message("Can't import database %s into itself", name);
    return 1;
  }

  g.current_echo = db::v3echo{};
  db::Database source;
  const db::Database::Open opened = source.open_for_reading(run.source);
  if (opened == db::Database::Open::kNotRegular) {
    print(out(), "\n%s is not a regular file", name);
    frame::log_message("%s is not a regular file", name);
    return 1;
  }
  if (opened != db::Database::Open::kOpened) {
    print(out(), "Can't find file %s\n", name);
    out().put("Please check your files or read\n");
    out().put("the documentation for more information.\n");
    return 1;
  }
  if (!g.db.is_open()) return 1;

  // Records of an older layout read as version 3 would be garbage: a file
  // whose first record is not version 3 is refused whole ("/T" reads it as
  // it is, as it does for the open database).
  if (source.file_records() > 0 && !g.skip_version && !source.version_ok()) {
    print(out(), "\n%s is not a version %d database\n", name, db::kRecordVersion);
    frame::log_message("%s is not a version %d database", name, db::kRecordVersion);
    return 1;
  }

  // Every incoming record in order; a short read ends the import quietly,
  // and what was read stays imported.
  Step last = Step::kNext;
  source.scan(0, [&](uint32_t n, const uint8_t* rec) {
    db::decode(rec, g.working_echo);
    last = run.take(static_cast<long>(n) + 1);
    return last == Step::kNext;
  });
  return last == Step::kFailed ? 1 : 0;
}

}  // namespace exchange
