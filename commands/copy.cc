// Copying records of the open database into another database (see copy.h).
//
// The destination's tags are read once into its index when the command
// opens it, and kept up to date as records are appended, so each copied
// record costs one lookup instead of a pass over the destination. The source
// is read in blocks from its first record; a move writes the record back in
// place.
#include "commands/copy.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "base/log.h"
#include "base/result.h"
#include "ui/prompts.h"
#include "listing/areas_file.h"
#include "platform/platform.h"
#include "ui/line_input.h"
#include "ui/wildcard.h"

namespace commands {

using namespace exchange;

namespace {

using platform::out;
using platform::print;

// Copies gathered for one write to the destination.
constexpr size_t kGatheredCopies = 64;

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

std::string tag_of(const db::v3echo& e) { return std::string(db::text(e.areatag)); }

// Writes the announcing line of a selection to the log and, after a line
// feed, to the console.
void announce(const std::string& text) {
  base::log_message("%s", text.c_str());
  print(out(), "\n%s", text.c_str());
}

// Reports a record that could not be written to `database` and stops the
// command.
void write_failure(CopyTarget& target, const std::string& tag, const char* database,
                   const std::string& reason) {
  print(out(), "\nCan't write record %s to database %s: %s", tag.c_str(), database,
        reason.c_str());
  base::log_message("Can't write record %s to database %s: %s", tag.c_str(), database,
                     reason.c_str());
  target.write_failed = true;
  base::set_write_failed(true);
}

// Marks the source record deleted (the record just copied, `e`, read from
// `source_record` of s.db). The record written back is the record as copied,
// so a move without passwords leaves no password behind in the source
// either; `e` then holds it as written. `original` is the record as it stood
// in the source: it is put back when the write fails part-way.
int mark_moved(db::Session& s, db::v3echo& e, CopyTarget& target, long source_record,
               const db::v3echo& original) {
  db::v3echo moved = e;
  moved.ActiveStatus = db::kDeleted;
  moved.deletion = db::today();
  if (!s.db.is_open() || !s.db.write(static_cast<uint32_t>(source_record), moved)) {
    // The copy is made, but the source record is still there as it was: say
    // so, or the moderator takes the echo for moved.
    const std::string source(db::text(s.cfg.database));
    write_failure(target, tag_of(original), source.c_str(), s.db.last_error());
    return 1;
  }
  e = moved;
  const std::string tag = tag_of(moved);
  base::log_message("Moved echo %s to %s", tag.c_str(), target.name.c_str());
  return db::write_history(s.history_file, e, "deleted", "Talworth");
}

// The run of one COPY command over the chosen records of the database of
// session `s`.
struct CopyRun {
  explicit CopyRun(db::Session& session) : s(session) {}

  db::Session& s;
  CopyOptions options;
  CopyTarget target;
  // The source record the pass has read. A record copied more than once is
  // copied as the copy before left it (its password cleared, or marked
  // deleted by a move).
  db::v3echo record;

  // Copies the record read from source record n; a result that ends the run
  // is kept in target.stop.
  void copy(long n) {
    if (int r = copy_record(s, record, target, options, n); base::ends_run(r)) target.stop = r;
  }

  // Reads every source record in order and copies it as many times as
  // times() says (0: not chosen). 1 when a record cannot be read whole or
  // written.
  template <class Times>
  int each_record(long count, Times times) {
    const uint32_t records = static_cast<uint32_t>(count);
    bool whole = records == 0 || s.db.scan(0, [&](uint32_t n, const uint8_t* rec) {
      if (platform::check_interrupt()) return false;  // Ctrl-C: stop between two records
      db::decode(rec, record);
      s.db.set_current(n);
      for (int k = times(); k > 0 && !target.halted(); --k) copy(static_cast<long>(n));
      return n + 1 < records && !target.halted();
    });
    return whole && !target.halted() ? 0 : 1;
  }
};

// "#node": the areas of AREAS.BBS linked to the node, in file order.
int select_node(CopyRun& run, std::string_view address) {
  const std::string key = listing::node_key(run.s.cfg, address);
  announce(platform::format("Copying records for node \"%s\" to database %s", key.c_str(),
                            run.target.name.c_str()));
  out().put("\nReading AREAS.BBS . . .");
  listing::AreasFile file;
  if (!file.open(listing::kDefaultAreasFile)) {
    print(platform::console().err(), "Can't open AREAS.BBS: %s\n", file.error_text().c_str());
    base::log_message("Can't open AREAS.BBS");
    return 99;
  }
  print(out(), "\nSearching for entries with %s . . .", key.c_str());
  listing::TagTable linked;
  if (!linked.allocate()) {
    print(platform::console().err(), "Can't allocate for AREAS.BBS: %s\n",
          listing::system_error_text().c_str());
    return 99;
  }
  for (std::string line; file.next_line(line);) {
    listing::AreasLine entry = listing::split_areas_line(line);
    if (!entry.is_entry() || !listing::links_node(run.s.cfg, entry, key)) continue;
    if (linked.add(entry.tag)) break;
  }
  file.close();
  for (size_t i = 0; i < linked.size() && !run.target.halted(); ++i) {
    const auto n = run.s.db.find(linked[i]);
    if (n && db::read_echo(run.s.db, run.record, *n) == 0) run.copy(*n);
  }
  return run.target.write_failed ? 1 : 0;
}

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// "![file]": every area of an areas file, or of a file with one tag a line.
int select_areas_file(CopyRun& run, std::string_view word, long count) {
  listing::TagTable table;
  if (!table.allocate()) {
    print(platform::console().err(), "Can't allocate for AREAS.BBS: %s\n",
          listing::system_error_text().c_str());
    return 99;
  }
  const std::string name(word.empty() ? std::string_view(listing::kDefaultAreasFile) : word);
  announce(platform::format("Copying records found in areas file \"%s\" to database %s",
                            name.c_str(), run.target.name.c_str()));
  out().put("reading areas file");
  listing::AreasFile file;
  if (!file.open(name)) return 99;
  for (std::string line; file.next_line(line);) {
    listing::AreasLine entry = listing::split_areas_line(line);
    if (entry.comment) continue;
    // A first word whose second character is a letter is a tag of its own
    // (a list of tags, one a line); otherwise an entry gives its tag.
    std::string_view tag;
    if (entry.path.size() > 1 && is_letter(entry.path[1]))
      tag = entry.path;
    else if (!entry.nodes.empty() && entry.tag.size() <= listing::kMaxAreasTag)
      tag = entry.tag;
    if (!tag.empty() && tag.size() <= listing::kMaxAreasTag && table.add(tag)) break;
    out().put(".");
  }
  file.close();
  out().put("\nreading talworth");
  // A tag collected twice copies its record twice.
  return run.each_record(count,
                         [&] { return table.occurrences(db::text(run.record.areatag)); });
}

}  // namespace

bool CopyTarget::is_pending(std::string_view tag) const {
  const uint32_t hash = db::hash_tag(tag);
  for (size_t k = 0; k < pending_tags.size(); ++k)
    if (pending_hashes[k] == hash && db::same_tag(pending_tags[k], tag)) return true;
  return false;
}

bool CopyTarget::load_tags() { return db.is_open() && db.load_index(); }

bool CopyTarget::flush() {
  const uint32_t n = static_cast<uint32_t>(pending_tags.size());
  if (n == 0) return true;
  const uint32_t whole = db.append_encoded(pending.data(), n);
  const char* dest = name.c_str();
  std::string line;  // put together by hand: COPY ALL prints one per record
  for (uint32_t i = 0; i < whole; ++i) {
    const char* tag = pending_tags[i].c_str();
    base::log_message("Copied record %s to database %s", tag, dest);
    line.assign("\nCopied record ").append(pending_tags[i]).append(" to database ").append(name);
    out().put(line);
  }
  const bool ok = whole == n;
  if (!ok) write_failure(*this, pending_tags[whole], dest, db.last_error());
  pending.clear();
  pending_tags.clear();
  pending_hashes.clear();
  return ok;
}

int copy_record(db::Session& s, db::v3echo& e, CopyTarget& target, const CopyOptions& o,
                long source_record) {
  // The record as read, for marking a moved one deleted in the source.
  std::optional<db::v3echo> original;
  if (o.delete_after_copy) original = e;
  if (!o.copy_passwords) std::memset(e.password, 0, sizeof e.password);
  const std::string tag = tag_of(e);
  const char* dest = target.name.c_str();
  // A tag still waiting to be written is looked up in the file.
  if (!o.auto_append && target.is_pending(tag) && !target.flush()) return 1;
  const auto existing = o.auto_append ? std::nullopt : target.db.find(tag);
  if (existing) {
    // What is said about this record comes after the copies before it.
    if (!target.flush()) return 1;
    print(out(), "\nArea %s already exists in database %s, ", tag.c_str(), dest);
    if (o.auto_skip) return 1;
    if (!o.auto_update) {
      const int answer = ui::ask("Skip/Update? (S/u)", "SU\r");
      if (base::ends_run(answer)) return answer;
      if (answer != 2) return 1;
    }
    // The update goes over the record found; a failed write puts its old
    // bytes back.
    if (!target.db.write(*existing, e)) {
      write_failure(target, tag, dest, target.db.last_error());
      return 1;
    }
    base::log_message("Updating record %s in database %s", tag.c_str(), dest);
    print(out(), "\nUpdating record %s in database %s", tag.c_str(), dest);
    if (o.delete_after_copy)
      if (int r = mark_moved(s, e, target, source_record, *original); base::ends_run(r)) return r;
    return 2;
  }

  // Copies that are not moved wait to be appended together, a few dozen in
  // one write; each is reported once the write that holds it has worked.
  if (!o.delete_after_copy) {
    const size_t at = target.pending.size();
    target.pending.resize(at + db::v3echo::kEncodedLength);
    db::encode(e, target.pending.data() + at);
    target.pending_tags.push_back(tag);
    target.pending_hashes.push_back(db::hash_tag(tag));
    if (target.pending_tags.size() >= kGatheredCopies && !target.flush()) return 1;
    return 0;
  }
  if (!target.flush()) return 1;
  if (!target.db.append(e)) {
    write_failure(target, tag, dest, target.db.last_error());
    return 1;
  }
  base::log_message("Copied record %s to database %s", tag.c_str(), dest);
  print(out(), "\nCopied record %s to database %s", tag.c_str(), dest);
  if (o.delete_after_copy) return mark_moved(s, e, target, source_record, *original);
  return 0;
}

namespace {

// The other selections, each deciding on the record the pass has read.
int select_records(CopyRun& run, std::string word, long count) {
  const char* dest = run.target.name.c_str();
  auto when = [](bool chosen) { return chosen ? 1 : 0; };
  if (same_text(word, "DELETED")) {
    announce(platform::format("Copying deleted records to database %s", dest));
    return run.each_record(count,
                           [&] { return when(run.record.ActiveStatus == db::kDeleted); });
  }
  const char first = word.empty() ? '\0' : word[0];
  const std::string rest = word.empty() ? "" : word.substr(1);
  switch (first) {
    case '@':
      announce(platform::format("Copying records in group %s to database %s", rest.c_str(), dest));
      return run.each_record(count, [&] {
        return when(same_text(db::text(run.record.group), rest));
      });
    case '^':
    case '~': {
      std::string name = rest;
      for (char& c : name)
        if (c == '_') c = ' ';
      const bool messenger = first == '~';
      announce(messenger
                   ? platform::format("Copying records for messenger \"%s\" to database %s",
                                      name.c_str(), dest)
                   : platform::format("Copying records for name \"%s\" to database %s",
                                      name.c_str(), dest));
      return run.each_record(count, [&] {
        const db::Node& who = messenger ? run.record.Msgr : run.record.Mod[0];
        return when(same_text(db::text(who.name), name));
      });
    }
    case '#':
      return select_node(run, rest);
    case '!':
      return select_areas_file(run, rest, count);
    default:
      break;
  }
  if (same_text(word, "ALL")) {
    announce(platform::format("Copying ALL records to database %s", dest));
    return run.each_record(count, [] { return 1; });
  }
  // A tag pattern matches in capitals, as the slot then holds it.
  const std::string pattern = upper(word);
  run.s.set_arg(2, pattern);
  announce(platform::format("Copying records %s to database %s", pattern.c_str(), dest));
  return run.each_record(count, [&] {
    return when(ui::wildcard_match(pattern.c_str(), tag_of(run.record).c_str()) != 0);
  });
}

// Opens the destination for update, or creates it when there is none (a new
// file is only appended to). A file that exists but cannot be opened for
// update is never created anew: that would empty it.
bool open_target(CopyRun& run) {
  CopyTarget& t = run.target;
  auto& fs = platform::fs();
  db::Database::Open r = t.db.open(t.name, false);
  if (r == db::Database::Open::kFailed && fs.kind(t.name) == platform::FileKind::kMissing) {
    run.options.auto_append = true;
    r = t.db.open(t.name, true);
  }
  if (r == db::Database::Open::kNotRegular) {
    print(out(), "\n%s is not a regular file", t.name.c_str());
    base::log_message("%s is not a regular file", t.name.c_str());
    return false;
  }
  if (r == db::Database::Open::kCreated) return true;
  if (r != db::Database::Open::kOpened) {
    run.options.auto_append = true;
    print(out(), "\nCan't create database %s", t.name.c_str());
    base::log_message("Can't create database %s", t.name.c_str());
    return false;
  }
  // Records of this layout must not be appended to a file of another kind
  // (an older database, a text file named by mistake).
  if (t.db.file_bytes() > 0 && !run.s.skip_version) {
    if (!t.db.version_ok()) {
      print(out(), "\n%s is not a version %d database", t.name.c_str(), db::kRecordVersion);
      base::log_message("%s is not a version %d database", t.name.c_str(), db::kRecordVersion);
      return false;
    }
  }
  if (!run.options.auto_append && !t.load_tags()) {
    print(out(), "\nCan't read database %s", t.name.c_str());
    base::log_message("Can't read database %s", t.name.c_str());
    return false;
  }
  return true;
}

}  // namespace

int copy_echoes(db::Session& s) {
  CopyRun run(s);
  CopyOptions& o = run.options;
  if (s.arg(2).empty()) {
    out().put("\nEnter tagspec for echoes to copy: ");
    s.set_arg(2, ui::read_line(db::Session::kArgWidth - 1));
    if (s.arg(2).empty()) return 1;
  }
  // A switch where the destination belongs ("COPY ALL /U") names no file.
  if (s.arg(3).empty() || is_switch_word(s.arg(3))) {
    out().put("\nEnter database to copy to: ");
    s.set_arg(3, ui::read_line(db::Session::kArgWidth - 1));
    if (s.arg(3).empty()) return 1;
    // Each answer sets its option; a question that ends the run ends the
    // command at once.
    int answer = 0;
    auto yes = [&answer](const char* prompt, bool& option) {
      answer = ui::ask(prompt, "NY");
      option = answer == 2;
      return !base::ends_run(answer);
    };
    if (!yes("\nCopy passwords (y/n)? ", o.copy_passwords) ||
        !yes("\nDelete after copying (y/n)? ", o.delete_after_copy) ||
        !yes("\nAuto update if exists (y/n)? ", o.auto_update))
      return answer;
    if (!o.auto_update) {
      if (!yes("\nAuto skip if exists (y/n)? ", o.auto_skip) ||
          !yes("\nAuto append echoes (y/n)? ", o.auto_append))
        return answer;
    }
  }
  const std::string line = s.joined_command_line();
  if (switch_given(line, 'U')) o.auto_update = true;
  if (switch_given(line, 'S')) o.auto_skip = true;
  if (switch_given(line, 'A')) o.auto_append = true;
  if (switch_given(line, 'P')) o.copy_passwords = true;
  if (switch_given(line, 'D')) o.delete_after_copy = true;
  if (int(o.auto_append) + int(o.auto_skip) + int(o.auto_update) > 1) {
    out().put_control("\a\nContradicting switches ...\a");
    return 1;
  }

  if (!s.db.is_open()) return 1;
  const long count = db::file_record_count(s.db);
  run.target.name = std::string(s.arg(3));
  // Copying into the open database would read and write one file through
  // two streams at once.
  if (names_open_database(s.cfg, run.target.name)) {
    print(out(), "\nCan't copy database %s into itself", run.target.name.c_str());
    base::log_message("Can't copy database %s into itself", run.target.name.c_str());
    return 1;
  }
  if (!open_target(run)) return 1;

  // Only the node selection looks records of the source up by tag; the
  // others read them in order. For those the source's index is let go while
  // the destination's is held, and read again afterwards.
  const bool lookups = !s.arg(2).empty() && s.arg(2)[0] == '#';
  if (!lookups) s.db.clear_index();
  int result = select_records(run, std::string(s.arg(2)), count);
  // A run that ends leaves the waiting copies unwritten.
  if (run.target.stop != 0) return run.target.stop;
  run.target.flush();
  run.target.db.close();
  if (!lookups) s.db.load_index();
  return run.target.write_failed ? 1 : result;
}

}  // namespace commands
