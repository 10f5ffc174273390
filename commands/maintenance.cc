// SORT, PACK and AUTO (see maintenance.h).
//
// The rewrite of the whole database goes in this order, so that no failure
// at any step loses a record:
//   1. the open database is only read while the work file is written; any
//      read, write or positioning failure ends the command with the database
//      open, unchanged, and the work file removed;
//   2. the work file is flushed and its length checked before it is used;
//   3. the database is renamed to fernholm.bak, the work file to the database
//      name; if that second rename fails the backup is renamed back;
//   4. only then is the backup deleted and the database opened again;
//   5. PACK's side effects (the "burned" history entries, the deleted rule
//      files) happen only once the packed file is in place.
#include "commands/maintenance.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <strings.h>
#include <vector>

#include "base/result.h"
#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "db/rule_file.h"
#include "base/log.h"
#include "ui/prompts.h"
#include "mail/submit.h"
#include "platform/platform.h"

namespace commands {

using namespace db;

namespace {

using platform::out;
using platform::print;
using platform::Whence;

constexpr int64_t kRecLen = static_cast<int64_t>(v3echo::kEncodedLength);
// Offsets in an encoded record (see records.h).
constexpr size_t kTagOffset = 1;
constexpr size_t kTagBytes = sizeof(v3echo{}.areatag);
// The sort key: the first 30 characters of the tag.
constexpr size_t kKeyBytes = 30;

// Prints "\n" and the message, and logs the message.
__attribute__((format(printf, 1, 2))) void report(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = platform::vformat(fmt, ap);
  va_end(ap);
  out().put("\n");
  out().put(text);
  base::log_message("%s", text.c_str());
}

std::string tag_text(const uint8_t* rec, size_t max) {
  const char* t = reinterpret_cast<const char*>(rec + kTagOffset);
  return std::string(t, strnlen(t, max));
}

std::string database_path(const Config& cfg) { return std::string(text(cfg.database)); }

bool same_file(std::string_view a, std::string_view b) {
  std::string x = platform::fs().absolute_path(a), y = platform::fs().absolute_path(b);
  return x.size() == y.size() && strncasecmp(x.data(), y.data(), x.size()) == 0;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// How a rewrite ended.
enum class Outcome {
  kReplaced,   // the new file is in place and open
  kUnchanged,  // failed; the old database is open and unchanged
  kClosed,     // failed; no database could be opened again (reported)
};

// Opens `name` as the session's database for the rest of the run, in place
// of the open one. The open database is kept when the new one cannot be
// opened, is no regular file or is not a version-3 database. 0, or 1
// (reported).
int switch_database(Session& s, std::string_view name) {
  std::string path(name);
  Database next;
  const Database::Open r = next.open(path, false);
  if (r != Database::Open::kOpened) {
    const char* why = r == Database::Open::kNotRegular ? ": not a regular file" : "";
    print(out(), "Error encountered while opening %s%s", path.c_str(), why);
    base::log_message("Error encountered while opening %s%s", path.c_str(), why);
    return 1;
  }
  if (!s.skip_version && !next.version_ok()) {
    print(out(), "This is not a version %d database", kRecordVersion);
    out().put("You need to update files with upgrade3\n");
    return 1;
  }
  // The index described the database that is closed now.
  s.db = std::move(next);
  set_text(s.cfg.database, path);
  return 0;
}

// The common end of SORT and PACK on the session's database: the index is
// rebuilt whenever the open file is another than the one it described.
int finish(db::Session& s, Outcome r, bool switched) {
  v3echo last;  // the index build reads every record; none is kept
  switch (r) {
    case Outcome::kReplaced:
      return build_index(s.db, last) == 0 ? 0 : 1;
    case Outcome::kUnchanged:
      if (switched || s.db.size() != s.db.file_records()) build_index(s.db, last);
      return 1;
    case Outcome::kClosed:
      free_index(s.db);
      return 1;
  }
  return 1;
}

// Checks that the database `db` is open.
bool at_start(const Database& db) {
  if (db.is_open()) return true;
  report("No database to work on");
  return false;
}

// Records gathered for one write to the work file (about 256 KiB).
constexpr size_t kOutBlock = 106;

// Writes the records it is given to the new file in large pieces.
class BlockWriter {
 public:
  explicit BlockWriter(platform::File& f) : f_(f) { buf_.reserve(kOutBlock * kRecLen); }
  bool add(const uint8_t* rec) {
    buf_.insert(buf_.end(), rec, rec + kRecLen);
    return buf_.size() < kOutBlock * kRecLen || flush();
  }
  bool flush() {
    const bool ok = buf_.empty() || f_.write(buf_.data(), buf_.size()) == buf_.size();
    buf_.clear();
    return ok;
  }

 private:
  platform::File& f_;
  std::vector<uint8_t> buf_;
};

// Puts a new version of the session's database in place through the durable
// replace; `fill` writes the records (reporting its own failures) and
// returns false when it could not. The old database stays whole under its
// name until the new one is complete and on disk.
Outcome rewrite(Session& s, const char* work_name,
                const std::function<bool(BlockWriter&)>& fill) {
  const std::string path = database_path(s.cfg);
  const std::string work = work_file_path(path, work_name);
  const std::string backup = work_file_path(path, kBackupFile);
  if (same_file(work, path)) {
    report("The database may not be named %s", work.c_str());
    return Outcome::kUnchanged;
  }
  if (same_file(backup, path)) {
    report("The database may not be named %s", backup.c_str());
    return Outcome::kUnchanged;
  }
  bool started = false, filled = false;
  auto e = s.db.replace(work, backup, false, [&](platform::File& f) {
    started = true;
    BlockWriter w(f);
    filled = fill(w);
    if (filled && !w.flush()) {
      report("Can't write %s: %s", work.c_str(), platform::fs().last_error().c_str());
      filled = false;
    }
    return filled;
  });
  if (!s.db.is_open()) {
    print(out(), "Error encountered while opening %s", path.c_str());
    base::log_message("Error encountered while opening %s", path.c_str());
    return Outcome::kClosed;
  }
  if (!e) return Outcome::kReplaced;
  const char* at = e->path.c_str();
  const char* why = e->reason.c_str();
  if (!started && e->path == backup && e->reason == "already exists")
    report("%s already exists: move it away and try again", at);
  else if (!started && e->path == work)
    report("Can't create %s: %s", at, why);
  else if (!started)
    report("Can't rewrite %s: it %s", at, why);
  else if (e->path == work && filled)
    report("Can't write %s: %s", at, why);
  else if (e->path == backup)
    report("Can't make the backup %s: %s", at, why);
  else if (e->path != work)
    report("Can't rename %s to %s: %s", work.c_str(), at, why);
  // The database stays as it was, but the command did not do its work: the
  // run must not end as if it had.
  if (started) base::set_write_failed(true);
  return Outcome::kUnchanged;
}

// A result that ends the run, met on the way, goes to `stop`; the command
// then hands it up without finishing (as pack_open_database does).
Outcome sort_open_database(Session& s, int& stop) {
  // The index holds the tags the order is taken from; it must describe the
  // whole file.
  const uint32_t count = s.db.file_records();
  if (s.db.size() != count && !s.db.load_index()) {
    report("Can't read area #%lld", static_cast<long long>(s.db.size()));
    return Outcome::kUnchanged;
  }
  std::vector<uint32_t> order;
  try {
    order.resize(count);
  } catch (const std::bad_alloc&) {
    out().put("can't mallocate");
    if (int k = ui::wait_key(); base::ends_run(k)) stop = k;
    return Outcome::kUnchanged;
  }
  // The sort key: the first 30 characters of the tag.
  auto key = [&s](uint32_t n) { return s.db.tag(n).substr(0, kKeyBytes); };
  {
    std::string progress;
    for (uint32_t n = 0; n < count; ++n) {
      if (platform::check_interrupt()) return Outcome::kUnchanged;  // Ctrl-C
      order[n] = n;
      const std::string_view k = key(n);
      progress.append(k.data(), k.size());
      progress += platform::format(" (%lld)\r", static_cast<long long>(n) * kRecLen);
      if (progress.size() >= 4096) {
        out().put(progress);
        progress.clear();
      }
    }
    out().put(progress);
  }

  // Byte order of the first 30 characters; keys that agree there keep their
  // file order.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    int c = key(a).compare(key(b));
    return c != 0 ? c < 0 : a < b;
  });

  // The records in key order, written one after the other, each copied byte
  // for byte.
  return rewrite(s, kSortWorkFile, [&](BlockWriter& w) {
    std::vector<uint8_t> rec(static_cast<size_t>(kRecLen));
    std::string progress;
    for (size_t i = 0; i < order.size(); ++i) {
      // Ctrl-C: the work file goes, the database stays as it was.
      if (platform::check_interrupt()) return false;
      const uint32_t n = order[i];
      const long long pos = static_cast<long long>(n) * kRecLen;
      if (!s.db.read_raw(n, 1, rec.data())) {
        out().put(progress);
        std::string t(key(n));
        report("Can't read area #%zu (%s) (%lld)", i, t.c_str(), pos);
        return false;
      }
      if (!w.add(rec.data())) {
        out().put(progress);
        report("Can't write area #%zu", i);
        return false;
      }
      progress += tag_text(rec.data(), kTagBytes);
      progress += platform::format(" (%lld)\r", pos);
      if (progress.size() >= 4096) {
        out().put(progress);
        progress.clear();
      }
    }
    out().put(progress);
    return true;
  });
}

// What PACK needs of a burned echo once the packed file is in place.
struct Burned {
  char tag[kTagBytes];
  std::string rule_file;
};

Outcome pack_open_database(Session& s, int& stop) {
  std::vector<Burned> burned;
  std::set<std::string> kept_rules;  // rule files of the echoes that stay
  Outcome r = rewrite(s, kPackWorkFile, [&](BlockWriter& w) {
    v3echo e;
    bool written = true;
    int64_t failed_at = -1;
    bool interrupted = false;
    const bool whole = s.db.scan(0, [&](uint32_t n, const uint8_t* rec) {
      if (platform::check_interrupt()) {  // Ctrl-C: the database stays as it was
        interrupted = true;
        return false;
      }
      decode(rec, e);
      if (e.ActiveStatus == kDeleted) {
        Burned b;
        std::memcpy(b.tag, e.areatag, kTagBytes);
        b.rule_file = text(e.RuleFile);
        burned.push_back(std::move(b));
        return true;
      }
      if (!text(e.RuleFile).empty()) kept_rules.insert(upper(text(e.RuleFile)));
      if (!w.add(rec)) {
        written = false;
        failed_at = n;
        return false;
      }
      return true;
    });
    if (interrupted) return false;
    if (!written) {
      report("Can't write area #%lld", static_cast<long long>(failed_at));
      return false;
    }
    if (!whole) {
      report("Can't read area #%lld",
             static_cast<long long>(s.db.file_records() > 0 ? s.db.file_records() - 1 : 0));
      return false;
    }
    return true;
  });
  if (r != Outcome::kReplaced) return r;

  for (const Burned& b : burned) {
    v3echo gone;
    std::memcpy(gone.areatag, b.tag, kTagBytes);
    std::string tag(text(gone.areatag));
    base::log_message("Burned echo %s", tag.c_str());
    if (int h = write_history(s.history_file, gone, "burned", "Talworth");
        base::ends_run(h)) {
      stop = h;
      return r;
    }
    // A rule file that an echo still in the database names is its rule file
    // too: it stays.
    auto path = rule_file_path(s.cfg, b.rule_file);
    if (path && !kept_rules.count(upper(b.rule_file))) platform::fs().remove(*path);
  }
  return r;
}

// The database named for an option by the word `a` that follows it: a word
// beginning with "-" is the next option.
std::string option_database(std::string_view a) {
  return !a.empty() && a[0] == '-' ? std::string() : std::string(a);
}

}  // namespace

std::string work_file_path(std::string_view database, const char* name) {
  size_t cut = database.find_last_of("/\\:");
  if (cut == std::string_view::npos) return name;
  return std::string(database.substr(0, cut + 1)) + name;
}

int sort_database_named(Session& s, std::string_view name) {
  base::log_message("Sorting echoes in database");
  out().put("\nSorting echoes in database");
  bool switched = !name.empty();
  if (switched ? switch_database(s, name) != 0 : !at_start(s.db)) return 1;
  int stop = 0;
  const Outcome r = sort_open_database(s, stop);
  if (stop != 0) return stop;
  return finish(s, r, switched);
}

int pack_database_named(Session& s, std::string_view name) {
  base::log_message("Burning deleted echoes");
  out().put("\nBurning deleted echoes");
  // Group databases are not handled here: the open database stays as it is.
  if (strncasecmp(std::string(name).c_str(), "GROUPS", 7) == 0) return 0;
  bool switched = !name.empty();
  if (switched ? switch_database(s, name) != 0 : !at_start(s.db)) return 1;
  int stop = 0;
  const Outcome r = pack_open_database(s, stop);
  if (stop != 0) return stop;
  return finish(s, r, switched);
}

int sort_database(db::Session& s) { return sort_database_named(s, s.arg(2)); }
int pack_database(db::Session& s) { return pack_database_named(s, s.arg(2)); }
int sort_option(db::Session& s) { return sort_database_named(s, option_database(s.arg(2))); }
int pack_option(db::Session& s) { return pack_database_named(s, option_database(s.arg(2))); }

int update_outdated(db::Session& s) {
  base::log_message("Auto update activated");
  out().put("\nAuto update activated");
  const unsigned period = s.cfg.UpdatePeriod;
  if (period == 0) return 0;
  const date now = today();
  if (!at_start(s.db)) return 1;
  const long count = file_record_count(s.db);
  v3echo e;
  for (long n = 0; n < count; ++n) {
    if (platform::check_interrupt()) return 0;  // Ctrl-C: stop between two records
    if (read_echo(s.db, e, n) != 0) {
      report("Can't read area #%ld", n);
      return 1;
    }
    if (e.ActiveStatus == kDeleted) continue;
    e.update.da_year = static_cast<int16_t>(normalise_year(e.update.da_year));
    // The reckoning of old: 365-day years and 30-day months in 16 bits; a
    // date after today wraps round to a very great age.
    int days = (now.da_year - e.update.da_year) * 365 + (now.da_mon - e.update.da_mon) * 30 +
               (now.da_day - e.update.da_day);
    uint16_t age = static_cast<uint16_t>(static_cast<int16_t>(days));
    if (age <= period) continue;
    e.update = now;
    std::string tag(text(e.areatag));
    if (rewrite_current(s.db, e) != 0) {
      // The database puts the old bytes back, so a failed write changes
      // nothing.
      report("Can't write area %s", tag.c_str());
      return 1;
    }
    base::log_message("Auto updated echo %s", tag.c_str());
    print(out(), "\nAuto updated echo %s", tag.c_str());
    if (int r = write_history(s.history_file, e, "updated", base::kProgramName);
        base::ends_run(r))
      return r;
    if (int r = mail::submit_echo(s, e); base::ends_run(r)) return r;
    // The notification is wrapped in the texts loaded last in this run.
    mail::notify_primary(s, e, "Auto update notification", {s.hdr_text, s.ftr_text});
  }
  return 0;
}

}  // namespace commands
