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
#include "db/maintenance.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <new>
#include <set>
#include <strings.h>
#include <vector>

#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "db/rule_file.h"
#include "db/state.h"
#include "frame/log.h"
#include "frame/prompts.h"
#include "mail/submit.h"
#include "platform/platform.h"

namespace db {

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
// Records read or written at a time in the sequential passes (about 30000
// bytes).
constexpr int64_t kBlock = 12;

// Prints "\n" and the message, and logs the message.
__attribute__((format(printf, 1, 2))) void report(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = platform::vformat(fmt, ap);
  va_end(ap);
  out().put("\n");
  out().put(text);
  frame::log_message("%s", text.c_str());
}

std::string tag_text(const uint8_t* rec, size_t max) {
  const char* t = reinterpret_cast<const char*>(rec + kTagOffset);
  return std::string(t, strnlen(t, max));
}

std::string database_path() { return std::string(text(g.cfg.database)); }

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

// Opens `name` as the database for the rest of the run, in place of the open
// one. The open database is kept when the new one cannot be opened or is not
// a version-3 database. 0, or 1 (reported).
int switch_database(std::string_view name) {
  std::string path(name);
  auto f = platform::fs().open(path, "r+b");
  if (!f) {
    print(out(), "Error encountered while opening %s", path.c_str());
    frame::log_message("Error encountered while opening %s", path.c_str());
    return 1;
  }
  if (!g.skip_version && f->length() > 0) {
    uint8_t version = 0;
    if (!f->seek(0, Whence::kSet) || f->read(&version, 1) != 1 ||
        static_cast<int8_t>(version) != kRecordVersion) {
      print(out(), "This is not a version %d database", kRecordVersion);
      out().put("You need to update files with upgrade3\n");
      return 1;
    }
  }
  // The index described the database that is closed now.
  free_index();
  g.db_file = std::move(f);
  set_text(g.cfg.database, path);
  return 0;
}

// Opens the database path again after a swap; kClosed when that fails.
Outcome reopen(Outcome wanted) {
  std::string path = database_path();
  // Only for update: a missing file here is a fault to report, not a reason
  // to start an empty database under the moderator's name.
  g.db_file = platform::fs().open(path, "r+b");
  if (g.db_file) return wanted;
  print(out(), "Error encountered while opening %s", path.c_str());
  frame::log_message("Error encountered while opening %s", path.c_str());
  return Outcome::kClosed;
}

// Puts the complete work file in place of the database (closing it first).
Outcome swap_in(const std::string& work) {
  auto& fs = platform::fs();
  std::string path = database_path();
  std::string backup = work_file_path(path, kBackupFile);
  // The new file takes the name the old one has on disk, letter case
  // included, whatever case the configuration or the command line used.
  std::string target = path;
  if (auto st = fs.stat(path)) target = work_file_path(path, st->name.c_str());
  g.db_file.reset();
  if (!fs.rename(path, backup)) {
    if (fs.exists(backup))
      report("%s already exists: move it away and try again", backup.c_str());
    else
      report("Can't rename %s to %s", path.c_str(), backup.c_str());
    fs.remove(work);
    return reopen(Outcome::kUnchanged);
  }
  if (!fs.rename(work, target)) {
    report("Can't rename %s to %s", work.c_str(), target.c_str());
    if (fs.rename(backup, target)) {
      fs.remove(work);
      return reopen(Outcome::kUnchanged);
    }
    report("The old database is kept as %s", backup.c_str());
    return Outcome::kClosed;
  }
  if (!fs.remove(backup)) report("Can't delete %s", backup.c_str());
  return reopen(Outcome::kReplaced);
}

// Creates the work file, refusing a name that is the database itself.
std::unique_ptr<platform::File> create_work_file(const std::string& work) {
  if (same_file(work, database_path())) {
    report("The database may not be named %s", work.c_str());
    return nullptr;
  }
  auto f = platform::fs().open(work, "w+b");
  if (!f) report("Can't create %s", work.c_str());
  return f;
}

// Makes sure the work file holds all it was given before it replaces the
// database; removes it and reports otherwise.
bool finish_work_file(std::unique_ptr<platform::File>& f, const std::string& work,
                      int64_t records) {
  bool ok = f->flush() && f->length() == records * kRecLen;
  f.reset();
  if (!ok) {
    report("Can't write %s", work.c_str());
    platform::fs().remove(work);
  }
  return ok;
}

// The common end of SORT and PACK: the index is rebuilt whenever the open
// file is another than the one it described.
int finish(Outcome r, bool switched) {
  switch (r) {
    case Outcome::kReplaced:
      return build_index() == 0 ? 0 : 1;
    case Outcome::kUnchanged:
      if (switched) build_index();
      return 1;
    case Outcome::kClosed:
      free_index();
      return 1;
  }
  return 1;
}

// Checks that a database is open and positions it at its start.
bool at_start() {
  if (g.db_file && g.db_file->seek(0, Whence::kSet)) return true;
  report("No database to work on");
  return false;
}

struct SortKey {
  char tag[kKeyBytes];
  int64_t position;
};

Outcome sort_open_database() {
  const int64_t count = file_record_count();
  std::vector<SortKey> keys;
  try {
    keys.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    out().put("can't mallocate");
    frame::wait_key();
    return Outcome::kUnchanged;
  }

  // One sequential pass collects the keys.
  std::vector<uint8_t> buf(static_cast<size_t>(kBlock * kRecLen));
  if (!g.db_file->seek(0, Whence::kSet)) {
    report("Can't set file pointer (%d)", 0);
    return Outcome::kUnchanged;
  }
  for (int64_t n = 0; n < count;) {
    int64_t k = std::min(kBlock, count - n);
    if (g.db_file->read(buf.data(), k * kRecLen) != static_cast<size_t>(k * kRecLen)) {
      report("Can't read area #%lld", static_cast<long long>(n));
      return Outcome::kUnchanged;
    }
    if (platform::check_interrupt()) return Outcome::kUnchanged;  // Ctrl-C
    for (int64_t i = 0; i < k; ++i, ++n) {
      const uint8_t* rec = buf.data() + i * kRecLen;
      SortKey& key = keys[n];
      std::memcpy(key.tag, rec + kTagOffset, kKeyBytes);
      // A tag's text ends at its first NUL: what follows is no part of it.
      size_t len = strnlen(key.tag, kKeyBytes);
      std::memset(key.tag + len, 0, kKeyBytes - len);
      key.position = n * kRecLen;
      print(out(), "%.*s (%lld)\r", static_cast<int>(len), key.tag,
            static_cast<long long>(key.position));
    }
  }

  // Byte order of the first 30 characters; keys that agree there keep their
  // file order.
  std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
    int c = std::memcmp(a.tag, b.tag, kKeyBytes);
    return c != 0 ? c < 0 : a.position < b.position;
  });

  std::string work = work_file_path(database_path(), kSortWorkFile);
  auto tmp = create_work_file(work);
  if (!tmp) return Outcome::kUnchanged;
  auto fail = [&] {
    tmp.reset();
    platform::fs().remove(work);
    return Outcome::kUnchanged;
  };

  // The records in key order, written one after the other. Each is copied
  // byte for byte.
  std::vector<uint8_t> rec(static_cast<size_t>(kRecLen));
  for (size_t i = 0; i < keys.size(); ++i) {
    // Ctrl-C: the work file goes, the database stays as it was.
    if (platform::check_interrupt()) return fail();
    const SortKey& key = keys[i];
    long long pos = static_cast<long long>(key.position);
    if (!g.db_file->seek(key.position, Whence::kSet)) {
      // Going on would copy another record in its place.
      report("Can't set file pointer (%lld)", pos);
      return fail();
    }
    if (g.db_file->read(rec.data(), rec.size()) != rec.size()) {
      std::string t(key.tag, strnlen(key.tag, kKeyBytes));
      report("Can't read area #%zu (%s) (%lld)", i, t.c_str(), pos);
      return fail();
    }
    if (tmp->write(rec.data(), rec.size()) != rec.size()) {
      report("Can't write area #%zu", i);
      return fail();
    }
    print(out(), "%s (%lld)\r", tag_text(rec.data(), kTagBytes).c_str(), pos);
  }
  if (!finish_work_file(tmp, work, count)) return Outcome::kUnchanged;
  return swap_in(work);
}

// What PACK needs of a burned echo once the packed file is in place.
struct Burned {
  char tag[kTagBytes];
  std::string rule_file;
};

Outcome pack_open_database(std::unique_ptr<platform::File> tmp, const std::string& work) {
  auto fail = [&] {
    tmp.reset();
    platform::fs().remove(work);
    return Outcome::kUnchanged;
  };
  const int64_t count = file_record_count();
  std::vector<Burned> burned;
  std::set<std::string> kept_rules;  // rule files of the echoes that stay
  std::vector<uint8_t> buf(static_cast<size_t>(kBlock * kRecLen));
  int64_t kept = 0;
  v3echo e;
  for (int64_t n = 0; n < count;) {
    int64_t k = std::min(kBlock, count - n);
    if (g.db_file->read(buf.data(), k * kRecLen) != static_cast<size_t>(k * kRecLen)) {
      report("Can't read area #%lld", static_cast<long long>(n));
      return fail();
    }
    if (platform::check_interrupt()) return fail();  // Ctrl-C: the database stays as it was
    for (int64_t i = 0; i < k; ++i, ++n) {
      const uint8_t* rec = buf.data() + i * kRecLen;
      decode(rec, e);
      if (e.ActiveStatus == kDeleted) {
        Burned b;
        std::memcpy(b.tag, e.areatag, kTagBytes);
        b.rule_file = text(e.RuleFile);
        burned.push_back(std::move(b));
        continue;
      }
      if (!text(e.RuleFile).empty()) kept_rules.insert(upper(text(e.RuleFile)));
      if (tmp->write(rec, static_cast<size_t>(kRecLen)) != static_cast<size_t>(kRecLen)) {
        report("Can't write area #%lld", static_cast<long long>(n));
        return fail();
      }
      ++kept;
    }
  }
  if (!finish_work_file(tmp, work, kept)) return Outcome::kUnchanged;
  Outcome r = swap_in(work);
  if (r != Outcome::kReplaced) return r;

  for (const Burned& b : burned) {
    g.current_echo = v3echo{};
    std::memcpy(g.current_echo.areatag, b.tag, kTagBytes);
    std::string tag(text(g.current_echo.areatag));
    frame::log_message("Burned echo %s", tag.c_str());
    write_history("burned", "Talworth");
    // A rule file that an echo still in the database names is its rule file
    // too: it stays.
    auto path = rule_file_path(b.rule_file);
    if (path && !kept_rules.count(upper(b.rule_file))) platform::fs().remove(*path);
  }
  return r;
}

// The database named for an option: a word beginning with "-" is the next
// option.
std::string option_database() {
  std::string_view a = arg(2);
  return !a.empty() && a[0] == '-' ? std::string() : std::string(a);
}

}  // namespace

std::string work_file_path(std::string_view database, const char* name) {
  size_t cut = database.find_last_of("/\\:");
  if (cut == std::string_view::npos) return name;
  return std::string(database.substr(0, cut + 1)) + name;
}

int sort_database_named(std::string_view name) {
  frame::log_message("Sorting echoes in database");
  out().put("\nSorting echoes in database");
  bool switched = !name.empty();
  if (switched ? switch_database(name) != 0 : !at_start()) return 1;
  return finish(sort_open_database(), switched);
}

int pack_database_named(std::string_view name) {
  frame::log_message("Burning deleted echoes");
  out().put("\nBurning deleted echoes");
  // Group databases are not handled here: the open database stays as it is.
  if (strncasecmp(std::string(name).c_str(), "GROUPS", 7) == 0) return 0;
  bool switched = !name.empty();
  if (switched ? switch_database(name) != 0 : !at_start()) return 1;
  std::string work = work_file_path(database_path(), kPackWorkFile);
  auto tmp = create_work_file(work);
  if (!tmp) return finish(Outcome::kUnchanged, switched);
  if (!g.db_file->seek(0, Whence::kSet)) {
    report("Can't set file pointer (%d)", 0);
    tmp.reset();
    platform::fs().remove(work);
    return finish(Outcome::kUnchanged, switched);
  }
  return finish(pack_open_database(std::move(tmp), work), switched);
}

int sort_database() { return sort_database_named(arg(2)); }
int pack_database() { return pack_database_named(arg(2)); }
int sort_option() { return sort_database_named(option_database()); }
int pack_option() { return pack_database_named(option_database()); }

int update_outdated() {
  frame::log_message("Auto update activated");
  out().put("\nAuto update activated");
  const unsigned period = g.cfg.UpdatePeriod;
  if (period == 0) return 0;
  const date now = today();
  if (!at_start()) return 1;
  const long count = file_record_count();
  for (long n = 0; n < count; ++n) {
    if (platform::check_interrupt()) return 0;  // Ctrl-C: stop between two records
    if (read_echo(n) != 0) {
      report("Can't read area #%ld", n);
      return 1;
    }
    v3echo& e = g.current_echo;
    if (e.ActiveStatus == kDeleted) continue;
    const v3echo as_read = e;
    e.update.da_year = static_cast<int16_t>(normalise_year(e.update.da_year));
    // The reckoning of old: 365-day years and 30-day months in 16 bits; a
    // date after today wraps round to a very great age.
    int days = (now.da_year - e.update.da_year) * 365 + (now.da_mon - e.update.da_mon) * 30 +
               (now.da_day - e.update.da_day);
    uint16_t age = static_cast<uint16_t>(static_cast<int16_t>(days));
    if (age <= period) continue;
    e.update = now;
    std::string tag(text(e.areatag));
    if (rewrite_current() != 0) {
      // Half a new record over half the old one is neither: the old bytes go
      // back, so a failed write changes nothing.
      if (g.db_file->seek(n * kRecLen, Whence::kSet) && write_record(*g.db_file, as_read))
        g.db_file->flush();
      g.current_echo = as_read;
      report("Can't write area %s", tag.c_str());
      return 1;
    }
    frame::log_message("Auto updated echo %s", tag.c_str());
    print(out(), "\nAuto updated echo %s", tag.c_str());
    write_history("updated", frame::kProgramName);
    mail::submit_echo();
    mail::notify_primary("Auto update notification");
  }
  return 0;
}

}  // namespace db
