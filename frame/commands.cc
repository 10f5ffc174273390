// The command table, its help texts and the verbose-command dispatch.
#include <strings.h>

#include "base/log.h"
#include "base/result.h"
#include "commands/browse.h"
#include "commands/changes.h"
#include "commands/copy.h"
#include "commands/echo_editor.h"
#include "commands/fix.h"
#include "commands/import.h"
#include "commands/listings.h"
#include "commands/maintenance.h"
#include "commands/rosta.h"
#include "commands/submissions.h"
#include "commands/traffic.h"
#include "db/database.h"
#include "exchange/rosta.h"
#include "frame/app.h"
#include "frame/menu.h"
#include "frame/shell.h"
#include "listing/choose_database.h"
#include "listing/display.h"
#include "listing/list.h"
#include "mail/rules.h"
#include "mail/submit.h"
#include "platform/platform.h"
#include "ui/config_editor.h"
#include "ui/pick_list.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace frame {

namespace {

using platform::out;

int usage_command(db::Session&) {
  print_usage();
  return 0;
}

// CONVERT is a known word with nothing to do: its 0 keeps it apart from an unknown word, for which
// run_command() returns 1.
int convert_command(db::Session&) { return 0; }

int config_command(db::Session& s) { return ui::edit_config(s); }

// Commands whose subsystems are still to come answer like the list keeper's.
[[maybe_unused]] int pending(db::Session& s) { return not_available(s); }

// The pause at the end comes whether or not the area was found, and both cases return 0, so a
// missing area shows only in the message. A nonzero value leaves here only when it ends the run.
int edit_command(db::Session& s) {
  std::string tag(s.arg(2));
  db::v3echo e;
  if (db::find_echo(s.db, e, tag.c_str()) != 0) {
    platform::print(out(), "Can't find area %s; get short list and retry\n", tag.c_str());
  } else {
    // A result that ends the run skips the pause; any other result of the editor is dropped.
    if (int r = commands::edit_echo(s, e); base::ends_run(r)) return r;
  }
  out().put("\n - any key - ");
  // an extended key whole, scan code included
  if (int k = ui::wait_key(); base::ends_run(k)) return k;
  // Keys still waiting after the pause are discarded, so that they cannot answer a later prompt.
  platform::console().flush_input();
  return 0;
}

int cls_command(db::Session&) {
  ui::clear_screen();
  return 0;
}

int passwords_command(db::Session& s) {
  out().put("\nPress 'Y' to show passwords\n");
  int k = ui::wait_key();
  if (base::ends_run(k)) return k;
  // The test for k >= 0 must come first, because toupper is undefined for negative values other
  // than EOF. Any key but Y leaves the flag as it was, so this command can turn it on but not off.
  if (k >= 0 && std::toupper(k) == 'Y') s.show_passwords = true;
  return 0;
}

}  // namespace

// The 0 makes a refused command look like a completed one to the caller; only the text and the
// beeps tell the user.
int not_available(db::Session&) {
  out().put_control("\a\a\nSorry - that option is not available here.\a\a\n");
  return 0;
}

// run_command() takes the first entry whose word begins the argument. No word here begins another,
// so at most one entry fits and the order does not matter. A new word that extends an existing
// one, such as LISTALL, would have to stand before LIST or LIST would take it. A null help means
// that asking for help prints nothing.
const Command kCommands[] = {
    {"?", usage_command, "?"},
    {"MSGS", not_available, "MSGS function only valid in TALWORTH.\n"},
    {"ADD", commands::add_command, "ADD = add an echo to the database.\n"},
    {"DROP", commands::drop_command, "DROP <areatag> = delete an echo from the database.\n"},
    {"EDIT", edit_command, "EDIT <areatag> = edit echo.\n"},
    {"DISPLAY", commands::display_echo, "DISPLAY <areatag> [LIKE <format file>|MODUPD|RULES].\n"},
    {"NOTIFY", not_available, "NOTIFY function only valid in TALWORTH.\n"},
    {"ANNOUNCE", not_available, "ANNOUNCE function only valid in TALWORTH.\n"},
    {"SORT", commands::sort_database, "SORT  = sort talworth.\n"},
    {"DELETE", not_available, "DELETE function only valid in TALWORTH.\n"},
    {"PACK", commands::pack_database, "PACK  = pack talworth.\n"},
    {"LIST", commands::list_echoes,
     "LIST <SHORT|LONG|LIKE <format file>|OUTDATED|DELETED|ACTIVE.\n\t  "
     "|UNLISTED|@<group>|![areafile]|#<node>|^<moderator> >"},
    {"PUBLISH", not_available, "PUBLISH function only valid in TALWORTH.\n"},
    {"CONFIG", config_command, "CONFIG = configuration.\n"},
    {"IMPORT", commands::db_import, "IMPORT <database> [/U|/S] = import echoes from database.\n"},
    {"COPY", commands::copy_echoes,
     "COPY <spec> <database> [/U|/S|/A].\n\t\tspec = "
     "<tagspec|ALL|DELETED|@<group>|^<mod>|~<msgr>|![file]/#<node> >"},
    {"ACTIVATE", not_available, "ACTIVATE function only valid in TALWORTH.\n"},
    {"UPDATE", commands::update_command, "UPDATE <areatag> = update entry.\n"},
    {"FIX", commands::run_fixes, "FIX function only valid in TALWORTH.\n"},
    {"HISTORY", commands::history_command, "HISTORY = display history of talworth activity.\n"},
    {"BROWSE", commands::browse_command, "BROWSE [database] = browse and edit.\n"},
    {"SUBMIT", commands::submit_command, "SUBMIT <areatag> [TO <address>] = submit to FERNHOLM.\n"},
    {"WARNINGS", not_available, "WARNINGS function only valid in TALWORTH.\n"},
    {"TXTFILES", not_available, "TXTFILES function only valid in TALWORTH.\n"},
    {"CONVERT", convert_command, "CONVERT unused.\n"},
    {"TRAFFIC", commands::traffic_import, "TRAFFIC <filespec> = import traffic count .\n"},
    {"POST", commands::post_command, "POST <RULES> <areatag> = post rules for areatag.\n"},
    {"ROSTA", commands::rosta_command,
     "ROSTA [filespec|INDEX <filespec>|BROWSE] =\n\t\tconverts <filespec) to CONVERTS.DAT, or "
     "index/browse.\n"},
    {"AUTO", commands::update_outdated, "AUTO = Automatically update/submit outdated echoes.\n"},
    {"MENU", menu_command, nullptr},
    {"PASSWORDS", not_available, nullptr},
    {"OS", command_shell, nullptr},
    {"BATCH", run_batch, nullptr},
    {"REDATE", not_available, nullptr},
};
const int kCommandCount = sizeof kCommands / sizeof kCommands[0];
// Adding or removing an entry breaks the build until this number is changed with it.
static_assert(sizeof kCommands / sizeof kCommands[0] == 34);

// Searched only when no handler of kCommands was run. PASSWORDS stands in both tables: alone it
// ends at not_available() in the first one, while "PASSWORDS ?" is passed over there as a help
// request and reaches passwords_command() here.
const Command kSecondary[] = {
    {"CLS", cls_command, nullptr},
    {"DATABASE", commands::database_command, nullptr},
    {"PASSWORDS", passwords_command, nullptr},
};
const int kSecondaryCount = sizeof kSecondary / sizeof kSecondary[0];

// True when the argument begins with the whole table word, in either case: "list" and "LISTING"
// match LIST, "LIS" does not. An empty argument matches no entry, as each table word has at least
// one character.
bool word_matches(const char* table_word, std::string_view argument) {
  size_t n = std::strlen(table_word);
  // The length is tested first because a string_view need not end in a null; the comparison then
  // stays inside the argument.
  return argument.size() >= n && strncasecmp(table_word, argument.data(), n) == 0;
}

// The end of a command: what it logged reaches the disk (a command that
// ends the run leaves that to the closing of the logs).
static int finish_command(int result) {
  if (base::ends_run(result)) return result;
  // A flush that ends the run replaces the handler's own result, even a 0; otherwise that result
  // is passed on.
  if (int r = base::flush_logs(); base::ends_run(r)) return r;
  return result;
}

int run_command(db::Session& s) {
  // Logged before the lookup, so help requests and unknown words leave a line too.
  base::log_message("Executing verbose options %s", s.joined_command_line().c_str());
  std::string_view word = s.arg(1);
  bool matched = false;  // a help text was asked for
  for (int i = 0; i < kCommandCount; ++i) {
    const Command& c = kCommands[i];
    if (!word_matches(c.word, word)) continue;
    if (s.arg(2) == "?") {
      if (c.help) out().put(c.help);
      matched = true;
      // A help request does not return here: the search goes on through this table and then the
      // second one, where a matching word runs its handler without looking at the "?".
      continue;
    }
    return finish_command(c.handler(s));
  }
  for (int i = 0; i < kSecondaryCount; ++i)
    if (word_matches(kSecondary[i].word, word)) return finish_command(kSecondary[i].handler(s));
  // Reached with matched set when help was asked for and the second table had no such word. That
  // counts as success, while an unknown word gives 1.
  if (matched) return 0;
  out().put("\n ");
  return 1;
}

}  // namespace frame
