// Import of another echo database into the open one (see import.h).
//
// The source is read once, front to back, a block of records at a time; each
// incoming tag is looked up in the open database's index, so an import costs
// one pass over the source and one record read per echo that already exists,
// whatever the size of the open database. New echoes that follow one
// another are appended together, a few dozen in one write, and each is then
// reported (log, history, console) in order as if added on its own: every
// line still follows the write that put its record in the file.
#include "commands/import.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/changes.h"
#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "exchange/common.h"
#include "base/log.h"
#include "base/result.h"
#include "ui/prompts.h"
#include "platform/platform.h"
#include "ui/line_input.h"

namespace commands {

using namespace exchange;

namespace {

using platform::out;
using platform::print;

enum class Step { kNext, kStop, kFailed };

// New echoes gathered for one write.
constexpr size_t kGather = 64;

// One IMPORT into the database of session `s`.
struct Import {
  explicit Import(db::Session& session) : s(session) {
    pending.reserve(kGather);
    pending_hashes.reserve(kGather);
  }

  db::Session& s;
  // The existing record an incoming one is merged into.
  db::v3echo current;
  std::string source;
  bool auto_update = false;
  bool auto_skip = false;
  // New echoes not yet written, in the order they came, and the hashes of
  // their tags (a second copy of a tag must find the first as existing).
  std::vector<db::v3echo> pending;
  std::vector<uint32_t> pending_hashes;
  // Their encoded bytes, for the one write.
  std::unique_ptr<uint8_t[]> encoded{new uint8_t[kGather * db::v3echo::kEncodedLength]};

  // Whether a gathered echo has the tag (letter case aside).
  bool pending_has(std::string_view tag, uint32_t hash) const {
    for (size_t i = 0; i < pending_hashes.size(); ++i)
      if (pending_hashes[i] == hash && db::same_tag(db::text(pending[i].areatag), tag)) return true;
    return false;
  }

  // A result that ends the run (a question, the history), met on the way:
  // the step that met it fails, and the import hands it up.
  int stop = 0;

  // Keeps a result that ends the run; true when `r` is one.
  bool ends(int r) {
    if (!base::ends_run(r)) return false;
    stop = r;
    return true;
  }

  std::string moderator() const { return std::string(db::text(s.cfg.ListKeeper.name)); }

  // Merges `in` into the existing record in `current`. A failed write leaves
  // the old record in place (the database puts its bytes back).
  bool merge(const db::v3echo& in) {
    const db::v3echo old = current;
    const int r = commands::merge_update(s, current, in);
    if (r == 0) return true;
    if (ends(r)) return false;
    current = old;
    db::report_write_failure(s, db::text(old.areatag));
    return false;
  }

  // Writes the gathered new echoes in one piece and reports each that went
  // in as add_echo would. false when not all of them could be written (the
  // first that could not is reported).
  bool flush() {
    if (pending.empty()) return true;
    const uint32_t n = static_cast<uint32_t>(pending.size());
    uint8_t* buf = encoded.get();
    for (uint32_t i = 0; i < n; ++i)
      db::encode(pending[i], buf + static_cast<size_t>(i) * db::v3echo::kEncodedLength);
    const uint32_t first = s.db.file_records();
    const uint32_t index_before = s.db.size();
    const bool grows = index_before == first;  // the index follows only a whole file
    const uint32_t whole = s.db.append_encoded(buf, n);
    {
      // The history entries and log lines of the records of the one write
      // reach the disk together once all are reported.
      db::HistoryBatch batch(s.history_file);
      for (uint32_t i = 0; i < whole; ++i) {
        const uint32_t size = grows ? index_before + i + 1 : s.db.size();
        if (ends(commands::report_addition(s, pending[i], first + i, size))) return false;
        if (ends(db::write_history(s.history_file, pending[i], "added", moderator())))
          return false;
      }
      if (const int r = batch.end(); r != 0) {
        ends(r);
        return false;
      }
    }
    const bool ok = whole == n;
    if (!ok) {
      db::report_write_failure(s, db::text(pending[whole].areatag));
    }
    pending.clear();
    pending_hashes.clear();
    return ok;
  }

  // True when the incoming record is a new echo that can wait to be written
  // with the ones after it: nothing is printed for it before its addition.
  bool can_gather(const db::v3echo& in, std::string_view tag, uint32_t hash) const {
    return (in.version == db::kRecordVersion || s.skip_version) && !tag.empty() &&
           in.RuleFile[0] == '\0' && !pending_has(tag, hash) && !s.db.find(tag);
  }

  // One incoming record, `in`; `number` counts from 1.
  Step take(long number, db::v3echo& in) {
    {
      // Every field of a record from someone else's file is cut to its width
      // (in the copy that waits to be written: `in` stays as it came).
      pending.push_back(in);
      db::v3echo& cut = pending.back();
      terminate_text_fields(cut);
      const std::string_view tag = db::text(cut.areatag);
      const uint32_t hash = db::hash_tag(tag);
      if (can_gather(cut, tag, hash)) {
        commands::stamp_addition(s.cfg, cut);
        pending_hashes.push_back(hash);
        if (pending.size() >= kGather && !flush()) return Step::kFailed;
        return Step::kNext;
      }
      pending.pop_back();
    }
    // Whatever this record brings is shown after the additions before it.
    if (!flush()) return Step::kFailed;
    if (in.version != db::kRecordVersion && !s.skip_version) {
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
    const auto n = s.db.find(tag);
    if (!n) {
      if (const int r = commands::add_echo(s, in); r != 0) {
        ends(r);
        return Step::kFailed;
      }
      if (ends(db::write_history(s.history_file, in, "added", moderator())))
        return Step::kFailed;
      return Step::kNext;
    }
    if (db::read_echo(s.db, current, *n) != 0) return Step::kFailed;
    const std::string path(db::text(s.cfg.database));
    print(out(), "\nArea %s already exists in database %s, ", tag.c_str(), path.c_str());
    if (auto_skip) return Step::kNext;
    if (auto_update) return merge(in) ? Step::kNext : Step::kFailed;
    const int answer = ui::ask("\nSkip/Update/Quit? (S/u/q)", "SUQ\r");
    if (ends(answer)) return Step::kFailed;
    switch (answer) {
      case 2:
        if (!merge(in)) return Step::kFailed;
        if (ends(db::write_history(s.history_file, current, "updated", moderator())))
          return Step::kFailed;
        return Step::kNext;
      case 3:
        return Step::kStop;
      default:
        return Step::kNext;
    }
  }
};

}  // namespace

int db_import(db::Session& s) {
  Import run(s);
  if (s.arg(2).empty()) {
    out().put("\nEnter database to import: ");
    std::string typed = ui::read_line(39);
    if (typed.empty()) return 0;
    s.set_arg(2, typed);
    const int update = ui::ask("\nAuto update if exists (y/n)? ", "NY");
    if (base::ends_run(update)) return update;
    if (update == 2) {
      run.auto_update = true;
    } else {
      const int skip = ui::ask("\nAuto skip if exists (y/n)? ", "NY");
      if (base::ends_run(skip)) return skip;
      if (skip == 2) run.auto_skip = true;
    }
  }
  const std::string line = s.joined_command_line();
  if (switch_given(line, 'U')) run.auto_update = true;
  if (switch_given(line, 'S')) run.auto_skip = true;

  run.source = std::string(s.arg(2));
  const char* name = run.source.c_str();
  base::log_message("Importing talworth entries from %s", name);
  print(out(), "Importing talworth entries from %s", name);
  // The open database brought into itself would merge every record over
  // itself: deleted echoes listed again, every date and history restamped.
  if (names_open_database(s.cfg, run.source)) {
    print(out(), "\nCan't import database %s into itself", name);
    base::log_message("Can't import database %s into itself", name);
    return 1;
  }

  db::Database source;
  const db::Database::Open opened = source.open_for_reading(run.source);
  if (opened == db::Database::Open::kNotRegular) {
    print(out(), "\n%s is not a regular file", name);
    base::log_message("%s is not a regular file", name);
    return 1;
  }
  if (opened != db::Database::Open::kOpened) {
    print(out(), "Can't find file %s\n", name);
    out().put("Please check your files or read\n");
    out().put("the documentation for more information.\n");
    return 1;
  }
  if (!s.db.is_open()) return 1;

  // Records of an older layout read as version 3 would be garbage: a file
  // whose first record is not version 3 is refused whole ("/T" reads it as
  // it is, as it does for the open database).
  if (source.file_records() > 0 && !s.skip_version && !source.version_ok()) {
    print(out(), "\n%s is not a version %d database\n", name, db::kRecordVersion);
    base::log_message("%s is not a version %d database", name, db::kRecordVersion);
    return 1;
  }

  // Every incoming record in order; a short read ends the import quietly,
  // and what was read stays imported.
  Step last = Step::kNext;
  db::v3echo incoming;  // each record decoded in turn (every field of it)
  source.scan(0, [&](uint32_t n, const uint8_t* rec) {
    if (platform::check_interrupt()) return false;  // Ctrl-C: stop between two records
    // The lookup of the tag waits for memory less when asked for early.
    const char* tag = reinterpret_cast<const char*>(rec + 1);
    s.db.prefetch_find(std::string_view(tag, strnlen(tag, sizeof incoming.areatag - 1)));
    db::decode(rec, incoming);
    last = run.take(static_cast<long>(n) + 1, incoming);
    return last == Step::kNext;
  });
  if (last != Step::kFailed && !run.flush()) last = Step::kFailed;
  if (base::ends_run(run.stop)) return run.stop;
  return last == Step::kFailed ? 1 : 0;
}

}  // namespace commands
