// The FIX command (see fix.h).
#include "commands/fix.h"

#include <string>
#include <string_view>

#include "base/log.h"
#include "base/result.h"
#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "db/rule_file.h"
#include "platform/durable.h"
#include "platform/platform.h"
#include "ui/prompts.h"

namespace commands {

namespace {

using platform::out;

// Removes the trailing blanks of a fixed text field.
template <size_t N>
void trim_field(char (&field)[N]) {
  std::string_view t = db::text(field);
  size_t n = t.size();
  while (n > 0 && t[n - 1] == ' ') --n;
  if (n != t.size()) db::set_text(field, std::string(t.substr(0, n)));
}

void widen_year(db::date& d) { d.da_year = static_cast<int16_t>(db::normalise_year(d.da_year)); }

void announce(const char* text) {
  platform::print(out(), "\n%s", text);
  base::log_message("%s", text);
}

// Saves the configuration, repaired paths included, as the list keeper's
// configuration file, through the durable replace: a crash or a full disk
// leaves the file that was there, whole, and a failure is reported.
void write_list_keeper_config(const db::Config& cfg) {
  const std::string bytes = db::encoded(cfg);
  const platform::ReplacePlan plan{kListKeeperConfigFile, kListKeeperWorkFile, "", false};
  auto e = platform::replace_file(platform::fs(), plan,
                                  [&](platform::File& f) { return f.put(bytes); });
  if (e) base::report_write_failure(e->path, e->reason);
}

// Repairs the record `e`.
void repair_record(db::v3echo& e) {
  trim_field(e.areatag);
  for (int i = 0; i < 3; ++i) trim_field(e.Mod[i].name);
  trim_field(e.Msgr.name);
  trim_field(e.ShortDesc);
  widen_year(e.update);
  widen_year(e.creation);
  widen_year(e.deletion);
  e.Warnings = 0;
}

}  // namespace

int run_fixes(db::Session& s) {
  announce("Running FIX: Checking for backslash on path names");
  for (auto* dir : {&s.cfg.mailpath, &s.cfg.rcvdpath, &s.cfg.filespath, &s.cfg.secure,
                    &s.cfg.rulepath})
    if (int r = ui::check_directory(*dir, sizeof *dir); base::ends_run(r)) return r;
  write_list_keeper_config(s.cfg);

  if (!s.db.is_open()) return 1;
  long count = db::file_record_count(s.db);

  announce("Running FIX: Trimming spaces from areatags & moderator names");
  announce("Running FIX: Converting dates to 4-digit");

  std::string list_path = std::string(db::text(s.cfg.rulepath)) + kRuleListFile;
  auto list = platform::fs().open(list_path, "at");
  platform::print(out(), "\n%s (%s)", "Running FIX: Creating list of rule files",
                  list_path.c_str());
  base::log_message("Running FIX: Creating list of rule files");

  db::v3echo e;
  for (long n = 0; n < count; ++n) {
    if (db::read_echo(s.db, e, n) != 0) return 1;
    repair_record(e);
    if (db::rewrite_current(s.db, e) != 0) return 1;
    // The database keeps its index in step, so a trimmed tag is found under
    // its new form for the rest of this run too.
    std::string_view rule = db::text(e.RuleFile);
    // A rule file is listed only under a plain file name: FILES.BBS offers
    // the files of the rules directory, never a path leading out of it.
    if (list && !rule.empty() && db::is_plain_file_name(rule)) {
      // One line per file: a control character in the tag (a line break
      // above all) is written as a blank, so no record adds lines of its own.
      std::string tag(db::text(e.areatag));
      for (char& c : tag)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = ' ';
      platform::print(*list, "\n%-12.12s  Rules for %s echo", std::string(rule).c_str(),
                      tag.c_str());
    }
  }
  if (list) list->flush();
  return 0;
}

}  // namespace commands
