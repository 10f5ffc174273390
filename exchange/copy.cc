// Copying records of the open database into another database (see copy.h).
//
// The destination's tags are read once into memory when the command opens
// it, and kept up to date as records are appended, so each copied record
// costs one lookup instead of a pass over the destination. The source is
// read record by record from its first; a move writes the record back in
// place just behind the read position.
#include "exchange/copy.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "db/state.h"
#include "frame/app.h"
#include "frame/log.h"
#include "frame/prompts.h"
#include "listing/areas_file.h"
#include "platform/platform.h"
#include "ui/line_input.h"
#include "ui/wildcard.h"

namespace exchange {

namespace {

using platform::out;
using platform::print;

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
  frame::log_message("%s", text.c_str());
  print(out(), "\n%s", text.c_str());
}

// Marks the source record deleted (the record just copied, still in
// g.current_echo, read from `source_record`). The record written back is the
// record as copied, so a move without passwords leaves no password behind in
// the source either. `original` is the record as it stood in the source: it
// is put back when the write fails part-way.
int mark_moved(const CopyTarget& target, long source_record, const db::v3echo& original) {
  db::v3echo moved = g.current_echo;
  moved.ActiveStatus = db::kDeleted;
  moved.deletion = db::today();
  if (!g.db_file || !overwrite_record(*g.db_file, source_record, moved, original)) {
    // The copy is made, but the source record is still there as it was: say
    // so, or the moderator takes the echo for moved.
    const std::string tag = tag_of(original);
    const std::string source(db::text(g.cfg.database));
    print(out(), "\nCan't write record %s to database %s", tag.c_str(), source.c_str());
    frame::log_message("Can't write record %s to database %s", tag.c_str(), source.c_str());
    return 1;
  }
  g.current_echo = moved;
  const std::string tag = tag_of(moved);
  frame::log_message("Moved echo %s to %s", tag.c_str(), target.name.c_str());
  db::write_history("deleted", "Talworth");
  return 0;
}

// The run of one COPY command over the chosen records.
struct CopyRun {
  CopyOptions options;
  CopyTarget target;

  // Copies the record read from source record n.
  void copy(long n) { copy_record(target, options, n); }

  // Reads every source record in order and copies it as many times as
  // times() says (0: not chosen). 1 when a record cannot be read whole.
  template <class Times>
  int each_record(long count, Times times) {
    for (long n = 0; n < count; ++n) {
      if (platform::check_interrupt()) return 0;  // Ctrl-C: stop between two records
      if (db::read_echo(n) != 0) return 1;
      for (int k = times(); k > 0; --k) copy(n);
    }
    return 0;
  }
};

// "#node": the areas of AREAS.BBS linked to the node, in file order.
int select_node(CopyRun& run, std::string_view address, const TagLookup& source) {
  const std::string key = listing::node_key(address);
  announce(platform::format("Copying records for node \"%s\" to database %s", key.c_str(),
                            run.target.name.c_str()));
  out().put("\nReading AREAS.BBS . . .");
  listing::AreasFile file;
  if (!file.open(listing::kDefaultAreasFile)) {
    print(platform::console().err(), "Can't open AREAS.BBS: %s\n", file.error_text().c_str());
    frame::log_message("Can't open AREAS.BBS");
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
    if (!entry.is_entry() || !listing::links_node(entry, key)) continue;
    if (linked.add(entry.tag)) break;
  }
  file.close();
  for (size_t i = 0; i < linked.size(); ++i) {
    long n = source.find(linked[i]);
    if (n >= 0 && db::read_echo(n) == 0) run.copy(n);
  }
  return 0;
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
                         [&] { return table.occurrences(db::text(g.current_echo.areatag)); });
}

}  // namespace

bool CopyTarget::load_tags() {
  if (!file || !file->seek(0, platform::Whence::kSet)) return false;
  const int64_t length = file->length();
  if (length < 0) return false;
  const long count = static_cast<long>(length / kRecLen);
  std::vector<uint8_t> buf(static_cast<size_t>(kRecLen) * 32);
  for (long n = 0; n < count;) {
    const long k = std::min<long>(32, count - n);
    const size_t want = static_cast<size_t>(k * kRecLen);
    if (file->read(buf.data(), want) != want) return false;
    for (long i = 0; i < k; ++i) {
      // The tag is bytes 1 to 36 of a record.
      const char* t = reinterpret_cast<const char*>(buf.data() + i * kRecLen + 1);
      tags.add(std::string_view(t, strnlen(t, 36)), n + i);
    }
    n += k;
  }
  return true;
}

int copy_record(CopyTarget& target, const CopyOptions& o, long source_record) {
  const db::v3echo original = g.current_echo;
  db::v3echo& e = g.current_echo;
  if (!o.copy_passwords) std::memset(e.password, 0, sizeof e.password);
  const std::string tag = tag_of(e);
  const char* dest = target.name.c_str();
  platform::File& file = *target.file;

  long existing = o.auto_append ? -1 : target.tags.find(tag);
  if (existing >= 0) {
    print(out(), "\nArea %s already exists in database %s, ", tag.c_str(), dest);
    if (o.auto_skip) return 1;
    if (!o.auto_update && frame::ask("Skip/Update? (S/u)", "SU\r") != 2) return 1;
    // The update goes over the record found; its old bytes are kept so that a
    // failed write can put it back.
    if (!file.seek(static_cast<int64_t>(existing) * kRecLen, platform::Whence::kSet)) return 99;
    db::v3echo old;
    if (!db::read_record(file, old)) return 99;
    if (!overwrite_record(file, existing, e, old)) {
      print(out(), "\nCan't write record %s to database %s", tag.c_str(), dest);
      frame::log_message("Can't write record %s to database %s", tag.c_str(), dest);
      return 1;
    }
    frame::log_message("Updating record %s in database %s", tag.c_str(), dest);
    print(out(), "\nUpdating record %s in database %s", tag.c_str(), dest);
    if (o.delete_after_copy) mark_moved(target, source_record, original);
    return 2;
  }

  const int64_t length = file.length();
  if (!append_record(file, e)) {
    print(out(), "\nCan't write record %s to database %s", tag.c_str(), dest);
    frame::log_message("Can't write record %s to database %s", tag.c_str(), dest);
    return 1;
  }
  target.tags.add(tag, static_cast<long>(length / kRecLen));
  frame::log_message("Copied record %s to database %s", tag.c_str(), dest);
  print(out(), "\nCopied record %s to database %s", tag.c_str(), dest);
  if (o.delete_after_copy) return mark_moved(target, source_record, original);
  return 0;
}

namespace {

// The other selections, each deciding on the record in g.current_echo.
int select_records(CopyRun& run, std::string word, long count, const TagLookup& source) {
  const char* dest = run.target.name.c_str();
  auto when = [](bool chosen) { return chosen ? 1 : 0; };
  if (same_text(word, "DELETED")) {
    announce(platform::format("Copying deleted records to database %s", dest));
    return run.each_record(count, [&] { return when(g.current_echo.ActiveStatus == db::kDeleted); });
  }
  const char first = word.empty() ? '\0' : word[0];
  const std::string rest = word.empty() ? "" : word.substr(1);
  switch (first) {
    case '@':
      announce(platform::format("Copying records in group %s to database %s", rest.c_str(), dest));
      return run.each_record(count,
                             [&] { return when(same_text(db::text(g.current_echo.group), rest)); });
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
        const db::Node& who = messenger ? g.current_echo.Msgr : g.current_echo.Mod[0];
        return when(same_text(db::text(who.name), name));
      });
    }
    case '#':
      return select_node(run, rest, source);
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
  set_arg(2, pattern);
  announce(platform::format("Copying records %s to database %s", pattern.c_str(), dest));
  return run.each_record(count, [&] {
    return when(ui::wildcard_match(pattern.c_str(), tag_of(g.current_echo).c_str()) != 0);
  });
}

// Opens the destination for update, or creates it when there is none (a new
// file is only appended to). A file that exists but cannot be opened for
// update is never created anew: that would empty it.
bool open_target(CopyRun& run) {
  CopyTarget& t = run.target;
  auto& fs = platform::fs();
  t.file = fs.open(t.name, "r+b");
  if (!t.file) {
    run.options.auto_append = true;
    if (!fs.exists(t.name)) t.file = fs.open(t.name, "w+b");
    if (!t.file) {
      print(out(), "\nCan't create database %s", t.name.c_str());
      frame::log_message("Can't create database %s", t.name.c_str());
      return false;
    }
    return true;
  }
  // Records of this layout must not be appended to a file of another kind
  // (an older database, a text file named by mistake).
  if (t.file->length() > 0 && !g.skip_version) {
    uint8_t first = 0;
    if (t.file->read(&first, 1) != 1 || static_cast<int8_t>(first) != db::kRecordVersion) {
      print(out(), "\n%s is not a version %d database", t.name.c_str(), db::kRecordVersion);
      frame::log_message("%s is not a version %d database", t.name.c_str(), db::kRecordVersion);
      return false;
    }
  }
  if (!run.options.auto_append && !t.load_tags()) {
    print(out(), "\nCan't read database %s", t.name.c_str());
    frame::log_message("Can't read database %s", t.name.c_str());
    return false;
  }
  return true;
}

}  // namespace

int copy_echoes() {
  CopyRun run;
  CopyOptions& o = run.options;
  if (arg(2).empty()) {
    out().put("\nEnter tagspec for echoes to copy: ");
    set_arg(2, ui::read_line(State::kArgWidth - 1));
    if (arg(2).empty()) return 1;
  }
  // A switch where the destination belongs ("COPY ALL /U") names no file.
  if (arg(3).empty() || is_switch_word(arg(3))) {
    out().put("\nEnter database to copy to: ");
    set_arg(3, ui::read_line(State::kArgWidth - 1));
    if (arg(3).empty()) return 1;
    auto yes = [](const char* prompt) { return frame::ask(prompt, "NY") == 2; };
    o.copy_passwords = yes("\nCopy passwords (y/n)? ");
    o.delete_after_copy = yes("\nDelete after copying (y/n)? ");
    o.auto_update = yes("\nAuto update if exists (y/n)? ");
    if (!o.auto_update) {
      o.auto_skip = yes("\nAuto skip if exists (y/n)? ");
      o.auto_append = yes("\nAuto append echoes (y/n)? ");
    }
  }
  const std::string line = frame::joined_command_line();
  if (switch_given(line, 'U')) o.auto_update = true;
  if (switch_given(line, 'S')) o.auto_skip = true;
  if (switch_given(line, 'A')) o.auto_append = true;
  if (switch_given(line, 'P')) o.copy_passwords = true;
  if (switch_given(line, 'D')) o.delete_after_copy = true;
  if (int(o.auto_append) + int(o.auto_skip) + int(o.auto_update) > 1) {
    out().put_control("\a\nContradicting switches ...\a");
    return 1;
  }

  if (!g.db_file || !g.db_file->seek(0, platform::Whence::kSet)) return 1;
  const long count = db::file_record_count();
  run.target.name = std::string(arg(3));
  // Copying into the open database would read and write one file through
  // two streams at once.
  if (names_open_database(run.target.name)) {
    print(out(), "\nCan't copy database %s into itself", run.target.name.c_str());
    frame::log_message("Can't copy database %s into itself", run.target.name.c_str());
    return 1;
  }
  if (!open_target(run)) return 1;

  TagLookup source;
  if (!arg(2).empty() && arg(2)[0] == '#') source.load_index();
  int result = select_records(run, std::string(arg(2)), count, source);
  run.target.file.reset();
  return result;
}

}  // namespace exchange
