// Import of another echo database into the open one (see import.h).
//
// The source is read once, front to back, a block of records at a time; each
// incoming tag is looked up in an in-memory table built from the area index,
// so an import costs one pass over the source and one record read per echo
// that already exists, whatever the size of the open database.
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

constexpr int64_t kBlockRecords = 32;

enum class Step { kNext, kStop, kFailed };

struct Import {
  std::string source;
  bool auto_update = false;
  bool auto_skip = false;
  TagLookup lookup;

  std::string moderator() const { return std::string(db::text(g.cfg.ListKeeper.name)); }

  // Merges g.working_echo into record n (already in g.current_echo). A failed
  // write puts the old record back.
  bool merge(long n) {
    const db::v3echo old = g.current_echo;
    if (db::merge_update() == 0) return true;
    overwrite_record(*g.db_file, n, old, old);
    g.current_echo = old;
    std::string tag(db::text(old.areatag));
    print(out(), "\nCan't write area %s to the database", tag.c_str());
    frame::log_message("Can't write area %s to the database", tag.c_str());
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
    const long n = lookup.find(tag);
    if (n < 0) {
      if (db::add_echo() != 0) return Step::kFailed;
      lookup.add(tag, static_cast<long>(g.name_index.size()) - 1);
      db::write_history("added", moderator());
      return Step::kNext;
    }
    if (db::read_echo(n) != 0) return Step::kFailed;
    const std::string path(db::text(g.cfg.database));
    print(out(), "\nArea %s already exists in database %s, ", tag.c_str(), path.c_str());
    if (auto_skip) return Step::kNext;
    if (auto_update) return merge(n) ? Step::kNext : Step::kFailed;
    switch (frame::ask("\nSkip/Update/Quit? (S/u/q)", "SUQ\r")) {
      case 2:
        if (!merge(n)) return Step::kFailed;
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
  std::unique_ptr<platform::File> file = platform::fs().open(run.source, "rb");
  if (!file) {
    print(out(), "Can't find file %s\n", name);
    out().put("Please check your files or read\n");
    out().put("the documentation for more information.\n");
    return 1;
  }
  if (!g.db_file) return 1;

  // Records of an older layout read as version 3 would be garbage: a file
  // whose first record is not version 3 is refused whole ("/T" reads it as
  // it is, as it does for the open database).
  const int64_t length = file->length();
  const int64_t count = length > 0 ? length / kRecLen : 0;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(std::max<int64_t>(count, 1),
                                                         kBlockRecords) * kRecLen));
  if (count > 0 && !g.skip_version) {
    uint8_t first = 0;
    if (file->read(&first, 1) == 1 && static_cast<int8_t>(first) != db::kRecordVersion) {
      print(out(), "\n%s is not a version %d database\n", name, db::kRecordVersion);
      frame::log_message("%s is not a version %d database", name, db::kRecordVersion);
      return 1;
    }
    file->seek(0, platform::Whence::kSet);
  }

  run.lookup.load_index();
  for (int64_t n = 0; n < count;) {
    const int64_t k = std::min(kBlockRecords, count - n);
    const size_t want = static_cast<size_t>(k * kRecLen);
    const size_t got = file->read(buf.data(), want);
    const int64_t whole = static_cast<int64_t>(got) / kRecLen;
    for (int64_t i = 0; i < whole; ++i) {
      if (platform::check_interrupt()) return 0;  // Ctrl-C: stop between two records
      db::decode(buf.data() + i * kRecLen, g.working_echo);
      switch (run.take(static_cast<long>(n + i + 1))) {
        case Step::kNext:
          break;
        case Step::kStop:
          return 0;
        case Step::kFailed:
          return 1;
      }
    }
    // A short read ends the import quietly; what was read stays imported.
    if (got != want) break;
    n += k;
  }
  return 0;
}

}  // namespace exchange
