// LIST and its selections (see list.h). Every lister makes one sequential
// pass over the session's database, a block of records at a time, decoding
// each record into the pass's own record; output is collected in large pieces
// before it goes to standard output, so a long listing costs neither a seek
// per record nor a write call per field.
#include "listing/list.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/records.h"
#include "db/session.h"
#include "listing/areas_file.h"
#include "listing/display.h"
#include "listing/format.h"
#include "platform/platform.h"
#include "ui/wildcard.h"

namespace listing {

namespace {

using platform::File;
using platform::print;

// Collects what a listing writes and hands it on to the real stream in large
// pieces (and whenever the listing halts or ends).
class ListingOut : public File {
 public:
  explicit ListingOut(File& target) : target_(target) { buf_.reserve(kChunk); }
  ~ListingOut() override { drain(); }
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void* data, size_t n) override {
    buf_.append(static_cast<const char*>(data), n);
    if (buf_.size() >= kChunk) drain();
    return n;
  }
  bool seek(int64_t, platform::Whence) override { return false; }
  int64_t tell() override { return -1; }
  int64_t length() override { return -1; }
  bool flush() override {
    drain();
    return target_.flush();
  }
  bool truncate(int64_t) override { return false; }
  bool is_terminal() const override { return target_.is_terminal(); }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  void drain() {
    if (!buf_.empty()) target_.write(buf_.data(), buf_.size());
    buf_.clear();
  }
  File& target_;
  std::string buf_;
};

enum class Kind { kShort, kLong, kFormat };

void show(const db::Session& s, const db::v3echo& e, Kind kind, File& out) {
  switch (kind) {
    case Kind::kShort:
      show_short(e, out);
      break;
    case Kind::kLong:
      show_long(e, out);
      break;
    case Kind::kFormat:
      show_format(e, s.show_passwords, out);
      break;
  }
}

bool deleted(const db::v3echo& e) { return e.ActiveStatus == db::kDeleted; }

// The pause check between records: only when a key is waiting is the output
// so far shown and the listing halted. Only a person at a terminal presses
// keys: input from a pipe or a file holds the next commands or answers of a
// shell or a script, which a listing must leave where they are.
struct Pause {
  File& out;
  // Off without a terminal, and once input has ended (no key will come).
  bool watching = platform::console().keyboard_is_terminal();
  void check() {
    if (!watching || !platform::console().key_waiting()) return;
    out.flush();
    if (!listing_pause()) watching = false;
  }
};

// Reads every whole record of the session's database from the first, in
// order, into `e` (the pass's record) and calls visit() for each. 1 when the
// file cannot be positioned at its start or a record cannot be read whole (the
// records before it have been visited), else 0. With `summary`, visit() sees
// only the fields of db::decode_summary in `e`.
template <class Visit>
int for_each_record(db::Session& s, db::v3echo& e, Visit visit, bool summary = false) {
  if (!s.db.is_open()) return 1;
  bool interrupted = false;
  const bool whole = s.db.scan(0, [&](uint32_t n, const uint8_t* rec) {
    if (platform::check_interrupt()) {  // Ctrl-C: the listing stops here
      interrupted = true;
      return false;
    }
    if (summary)
      db::decode_summary(rec, e);
    else
      db::decode(rec, e);
    s.db.set_current(n);
    visit();
    return true;
  });
  return whole || interrupted ? 0 : 1;
}

// The whole-database listers: every record the filter takes, shown, then the
// pause check.
template <class Filter>
int list_all(db::Session& s, Kind kind, Filter take, bool summary = false) {
  ListingOut out(platform::out());
  Pause pause{out};
  db::v3echo e;
  return for_each_record(
      s, e,
      [&] {
        if (!take(e)) return;
        show(s, e, kind, out);
        pause.check();
      },
      summary);
}

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Ages in days as the moderator's list keeper reckons them: years of 365 and
// months of 30 days, in 16-bit arithmetic.
struct Today {
  int year, month, day;
};

Today today() {
  std::tm t = platform::clock().local_time(platform::clock().now());
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

// Puts a two-digit year of old data into four digits (80 to 99 are the
// 1980s and 1990s, 0 to 79 the years from 2000) in record `e`, and tells
// whether the record is older than the purge period of `cfg`. A date after
// today gives a negative age, which as an unsigned number is older than any
// period.
bool outdated(const db::Config& cfg, db::v3echo& e, const Today& now) {
  db::date& u = e.update;
  int year = u.da_year;
  if (year < 100) year += 1900;
  if (year < 1980) year += 100;
  u.da_year = static_cast<int16_t>(year);
  const int16_t age = static_cast<int16_t>((now.year - year) * 365 + (now.month - u.da_mon) * 30 +
                                           (now.day - u.da_day));
  return static_cast<uint16_t>(age) > cfg.PurgePeriod;
}

// Shows every record whose tag the table holds, once for each time it was
// collected, deleted records left out.
int show_collected(db::Session& s, const TagTable& table, Kind kind, File& out) {
  out.put("\nreading talworth");
  db::v3echo e;
  return for_each_record(s, e, [&] {
    if (deleted(e)) return;
    int n = table.occurrences(db::text(e.areatag));
    for (int i = 0; i < n; ++i) show(s, e, kind, out);
  });
}

bool allocate_table(TagTable& table, File& out) {
  if (table.allocate()) return true;
  out.flush();
  print(platform::console().err(), "Can't allocate for AREAS.BBS: %s\n",
        system_error_text().c_str());
  return false;
}

// "#node": the areas of AREAS.BBS that are linked to the node.
int select_node(db::Session& s, std::string_view address, Kind kind) {
  ListingOut out(platform::out());
  TagTable table;
  if (!allocate_table(table, out)) return 99;
  const std::string key = node_key(s.cfg, address);
  out.put("reading areas file");
  out.put("\nReading AREAS.BBS . . .");
  AreasFile file;
  if (!file.open(kDefaultAreasFile)) {
    out.flush();
    print(platform::console().err(), "Can't open AREAS.BBS: %s\n", file.error_text().c_str());
    return 99;
  }
  print(out, "\nSearching for entries with %s . . .", key.c_str());
  for (std::string line; file.next_line(line);) {
    AreasLine entry = split_areas_line(line);
    if (entry.comment) continue;
    if (entry.is_entry() && links_node(s.cfg, entry, key) && table.add(entry.tag)) break;
    out.put(".");
  }
  file.close();
  return show_collected(s, table, kind, out);
}

// "!areasfile": every area of the file.
int select_areas_file(db::Session& s, std::string_view name, Kind kind) {
  ListingOut out(platform::out());
  TagTable table;
  if (!allocate_table(table, out)) return 99;
  out.put("reading areas file");
  AreasFile file;
  if (!file.open(name.empty() ? std::string_view(kDefaultAreasFile) : name)) return 99;
  for (std::string line; file.next_line(line);) {
    AreasLine entry = split_areas_line(line);
    if (entry.comment) continue;
    if (entry.is_entry() && table.add(entry.tag)) break;
    out.put(".");
  }
  file.close();
  return show_collected(s, table, kind, out);
}

// The selections that test each record on its own.
template <class Filter>
int select_each(db::Session& s, db::v3echo& e, Kind kind, Filter take) {
  ListingOut out(platform::out());
  Pause pause{out};
  return for_each_record(s, e, [&] {
    pause.check();
    if (take()) show(s, e, kind, out);
  });
}

}  // namespace

bool listing_pause() {
  platform::Console& con = platform::console();
  // Consumes one whole key: an extended key is 0 followed by its scan code.
  auto consume = [&con] {
    int k = con.read_key();
    if (k == 0) k = con.read_key();
    return k != platform::kEndOfInput;
  };
  while (con.key_waiting()) {
    if (!consume()) return false;
    // A moment, so that a key held down does not resume at once.
    volatile int spin = 0;
    for (int i = 0; i < 20000; ++i) spin = spin + 1;
    if (!consume()) return false;
  }
  return true;
}

int list_short(db::Session& s) {
  // The short line shows only the tag, the group and the title.
  return list_all(s, Kind::kShort, [](const db::v3echo& e) { return !deleted(e); }, true);
}

int list_long(db::Session& s) {
  return list_all(s, Kind::kLong, [](const db::v3echo&) { return true; });
}

int list_format(db::Session& s, std::string_view format_file) {
  if (load_format(format_file) != 0) return 1;
  return list_all(s, Kind::kFormat, [](const db::v3echo& e) { return !deleted(e); });
}

int list_selection(db::Session& s, std::string_view word) {
  Kind kind = Kind::kShort;
  if (same_text(s.arg(3), "LONG")) {
    kind = Kind::kLong;
  } else if (same_text(s.arg(3), "LIKE")) {
    kind = Kind::kFormat;
    if (load_format(s.arg(4)) != 0) return 1;
  }
  // The pass's record, which the selection tests.
  db::v3echo e;
  auto status_is = [&s, &e, kind](int8_t status) {
    return select_each(s, e, kind, [&e, status] { return e.ActiveStatus == status; });
  };
  if (same_text(word, "DELETED")) return status_is(db::kDeleted);
  if (same_text(word, "UNLISTED")) return status_is(db::kUnlisted);
  if (same_text(word, "ACTIVE")) return status_is(db::kActive);
  if (same_text(word, "OUTDATED")) {
    const Today now = today();
    return select_each(s, e, kind, [&s, &e, &now] {
      return !deleted(e) && outdated(s.cfg, e, now);
    });
  }
  const char first = word.empty() ? '\0' : word[0];
  if (first == '@') {
    // The selection word is cut after its fifth character: at most four
    // characters of the group are compared.
    const std::string group(word.substr(1, std::min<size_t>(word.size(), 5) - 1));
    return select_each(
        s, e, kind, [&e, &group] { return !deleted(e) && same_text(db::text(e.group), group); });
  }
  if (first == '#') return select_node(s, word.substr(1), kind);
  if (first == '!') return select_areas_file(s, word.substr(1), kind);
  if (first == '^') {
    std::string name(word.substr(1));
    for (char& c : name)
      if (c == '_') c = ' ';
    return select_each(s, e, kind, [&e, &name] {
      return !deleted(e) && same_text(db::text(e.Mod[0].name), name);
    });
  }
  const std::string pattern(word);
  std::string tag;
  return select_each(s, e, kind, [&] {
    if (deleted(e)) return false;
    tag = db::text(e.areatag);
    return ui::wildcard_match(pattern.c_str(), tag.c_str()) == 1;
  });
}

}  // namespace listing
