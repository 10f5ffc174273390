// Start-up, the single-letter options, the usage screens and the banner.
#include "frame/app.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "base/log.h"
#include "base/result.h"
#include "commands/changes.h"
#include "commands/echo_editor.h"
#include "commands/maintenance.h"
#include "db/config.h"
#include "db/database.h"
#include "db/history.h"
#include "frame/menu.h"
#include "listing/display.h"
#include "listing/list.h"
#include "mail/netmail.h"
#include "platform/platform.h"
#include "ui/config_editor.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace frame {

namespace {

using platform::out;
using platform::print;

constexpr const char* kBuildDate = "Jan 02 2000";
constexpr const char* kBuildTime = "11:39:39";
constexpr const char* kOptionString = "abcd:e:f:gls?";


// True when the joined command line holds the switch at the end of a word
// ("LIST /T", "list/t"). On this system paths are written with "/", so a
// switch must not be found inside one: "TRAFFIC /tmp/counts" does not skip
// the version check.
bool has_switch(const std::string& line, const char* sw) {
  size_t n = std::strlen(sw);
  for (size_t at = line.find(sw); at != std::string::npos; at = line.find(sw, at + 1))
    if (at + n == line.size() || line[at + n] == ' ') return true;
  return false;
}

// The front end chosen by the session's arguments: 0, or a result that ends
// the run (base/result.h).
int run_front_end(db::Session& s) {
  if (s.arg_count < 2) {
    s.menu_flag = 1;
    int r = mainmenu(s);
    if (base::ends_run(r)) return r;
    if (r != 0) {
      print(platform::console().err(), "Error encountered in mainmenu: %s\n", std::strerror(errno));
      base::log_message("Error encountered in mainmenu");
    }
    return 0;
  }
  s.menu_flag = 0;
  if (s.arg(1).substr(0, 1) == "-") {
    OptionScanner scan;
    for (int letter; (letter = next_option(s, scan)) != -1;)
      if (int r = run_option(s, letter, scan.has_arg ? scan.arg.c_str() : nullptr);
          base::ends_run(r))
        return r;
    return 0;
  }
  int r = run_command(s);
  return base::ends_run(r) ? r : 0;
}

// The usage of --help: the command line as a Linux user reads it, written as
// plain text whatever standard output is.
constexpr const char* kHelpText =
    "Usage: brindle                         the interactive main menu\n"
    "       brindle COMMAND [OPERAND...]    one command (letter case ignored)\n"
    "       brindle -OPTION[ARGUMENT]...    single-letter options\n"
    "       brindle ? | COMMAND ? | -?      the program's own usage screens\n"
    "       brindle --help | --version\n"
    "Keeps the records of a FidoNet moderator's echoes and writes the netmail\n"
    "and echomail that carry them to the echo list keeper.\n"
    "\n"
    "Commands (a word selects the command it begins with: LISTING is LIST):\n"
    "  ADD                           add an echo from the keyboard\n"
    "  DROP TAG                      delete an echo from the database\n"
    "  EDIT TAG                      the full-screen editor of one echo\n"
    "  DISPLAY TAG [HTML|LIKE FILE|MODUPD|RULES]   show one echo\n"
    "  UPDATE TAG|@GROUP [/ANSR]     date an echo as updated; /A announce it,\n"
    "                                /N notify its moderator, /S submit, /R rules\n"
    "  LIST [SHORT|LONG|LIKE FILE|OUTDATED|DELETED|ACTIVE|UNLISTED\n"
    "       |@GROUP|!AREAFILE|#NODE|^MODERATOR]   list the echoes\n"
    "  SORT, PACK                    sort or pack the database\n"
    "  HISTORY                       the history of changes\n"
    "  BROWSE [DATABASE]             pick an echo from a list and edit it\n"
    "  SUBMIT TAG [TO [NAME] ADDRESS]   the echo's record to the list keeper\n"
    "  POST RULES TAG                post the echo's rules into the echo\n"
    "  AUTO                          update and submit the outdated echoes\n"
    "  COPY WHICH DATABASE [/U|/S|/A]   copy echoes to another database\n"
    "  IMPORT DATABASE [/U|/S]       import the echoes of another database\n"
    "  TRAFFIC FILESPEC              import traffic counts\n"
    "  ROSTA [FILE|INDEX FILE|BROWSE]   import, index or browse the echo list\n"
    "  FIX                           maintenance fixes\n"
    "  CONFIG                        the configuration editor\n"
    "  MENU, OS, BATCH FILE          the main menu, the command shell, a batch file\n"
    "\n"
    "Options: -a add, -dTAG drop, -eTAG edit, -fTAG find and show, -g sort,\n"
    "  -b pack, -s short list, -l long list, -c configuration editor, -? usage\n"
    "Switches anywhere on the line: /T skips the database version check,\n"
    "  /PASS asks whether passwords are shown.\n"
    "\n"
    "Settings are read from BRINDLE.CFG in the current directory; a missing one\n"
    "is created and the configuration editor opened.\n"
    "Exit status: 0 success, 1 bad argument or database, 9 no configuration file\n"
    "or keyboard time-out, 13 a database of another version.\n"
    "See brindle(1) for the whole manual.\n";

// Answers --help or --version as the first argument, before the banner and
// before the configuration is read, so that asking never creates or changes
// a file in the current directory; true when it was answered.
bool answer_help_request(int argc, const char* const* argv) {
  if (argc < 2) return false;
  std::string_view first = argv[1];
  if (first == "--help") {
    out().put(kHelpText);
    return true;
  }
  if (first == "--version") {
    print(out(), "brindle %s\n", base::kVersionText);
    return true;
  }
  return false;
}

// A database that is missing while the files of a SORT or PACK lie beside
// it was lost in the middle of a rewrite: a new, empty database would hide
// the records. Says which files are there and how to get the records back.
// True when the start must stop.
bool left_behind_by_a_rewrite(const std::string& path) {
  auto& fs = platform::fs();
  if (fs.kind(path) != platform::FileKind::kMissing) return false;
  std::string found;
  for (const char* name : {commands::kBackupFile, commands::kSortWorkFile, commands::kPackWorkFile}) {
    const std::string p = commands::work_file_path(path, name);
    if (fs.kind(p) == platform::FileKind::kMissing) continue;
    if (!found.empty()) found += ", ";
    found += p;
  }
  if (found.empty()) return false;
  print(out(), "\n%s is missing, but %s is there.", path.c_str(), found.c_str());
  print(out(),
        "\n%s is the database as it was before a SORT or PACK; %s and %s are the new file"
        " of a SORT or PACK that did not finish, and may be incomplete.",
        commands::kBackupFile, commands::kSortWorkFile, commands::kPackWorkFile);
  print(out(),
        "\nRename the file that holds your records to %s and start again, or move these"
        " files away to start a new, empty database.\n",
        path.c_str());
  base::log_message("%s is missing, but %s is there", path.c_str(), found.c_str());
  return true;
}

// Fills the session's argument table, reads the configuration, opens the
// database and runs the front end: the exit code.
int start(db::Session& s, int argc, const char* const* argv) {
  ui::screen_state.ansi_mode = true;
  if (answer_help_request(argc, argv)) return 0;
  s.arg_count = argc;
  if (argc > db::Session::kArgSlots) {
    out().put_control("\n\aToo many arguments\n");
    return 1;
  }
  // Slot 0 holds the program path as given. A path that does not fit in a
  // slot is no fault of the user's command line: the program name alone is
  // kept there (it is only shown in the option scanner's messages).
  std::string_view prog = argc > 0 ? argv[0] : "";
  if (prog.size() > 39) prog = prog.substr(prog.find_last_of("/\\") + 1);
  s.set_arg(0, prog);
  for (int i = 1; i < argc; ++i) {
    if (std::strlen(argv[i]) > 39) {
      out().put_control("\n\aArgument too long\n");
      return 1;
    }
    s.set_arg(i, argv[i]);
  }
  ui::set_color(7, 0);
  show_banner();

  if (s.arg(1).substr(0, 1) == "?") {
    print_usage();
    return 0;
  }
  if (s.arg(2).substr(0, 1) == "?") {
    for (int i = 0; i < kCommandCount; ++i)
      if (word_matches(kCommands[i].word, s.arg(1)) && kCommands[i].help)
        out().put(kCommands[i].help);
    return 0;
  }
  // The options usage alone needs neither the configuration nor the
  // database: the same screen as through the option scanner, without
  // touching a file.
  if (argc == 2 && s.arg(1) == "-?") {
    print_option_usage();
    return 0;
  }

  std::string line = s.joined_command_line();
  if (has_switch(line, "/T")) s.skip_version = true;
  if (has_switch(line, "/PASS")) {
    out().put("\nPress 'Y' to show passwords\n");
    int k = ui::wait_key();  // an extended key whole: never the start of another answer
    if (base::ends_run(k)) return base::exit_code_of(k);
    if (k >= 0 && std::toupper(k) == 'Y') s.show_passwords = true;
  }

  if (int r = db::load_config(s.cfg, [&s] { return ui::edit_config(s); }); r != 0)
    return base::ends_run(r) ? base::exit_code_of(r) : base::kExitNoAnswer;
  if (strcasecmp(std::string(s.arg(1)).c_str(), "CONFIG") == 0) {
    if (int r = ui::edit_config(s); base::ends_run(r)) return base::exit_code_of(r);
    return 0;
  }

  mail::highmail(s);
  mail::highrcvd(s);
  if (int r = base::open_log(db::text(s.cfg.logfile)); base::ends_run(r))
    return base::exit_code_of(r);
  if (int r = base::open_error_log(); base::ends_run(r)) return base::exit_code_of(r);

  if (db::text(s.cfg.database).empty()) {
    out().put("\nNo database file specified: running CONFIG");
    base::log_message("No database file specified: running CONFIG");
    if (int r = ui::edit_config(s); base::ends_run(r)) return base::exit_code_of(r);
  }
  std::string path(db::text(s.cfg.database));
  if (!s.db.is_open() && left_behind_by_a_rewrite(path)) return 1;
  if (!s.db.is_open()) {
    const db::Database::Open r = s.db.open(path, true);
    if (r == db::Database::Open::kNotRegular) {
      print(out(), "Error encountered while opening %s: not a regular file", path.c_str());
      base::log_message("Error encountered while opening %s: not a regular file", path.c_str());
      return 1;
    }
    if (r == db::Database::Open::kFailed) {
      print(out(), "Error encountered while opening %s", path.c_str());
      base::log_message("Error encountered while opening %s", path.c_str());
      return 1;
    }
  }
  db::free_index(s.db);
  if (!db::check_version(s)) {
    s.db.close();
    return base::kExitOldDatabase;
  }
  // A run that only lists reads the tags with its listing's pass over the
  // records, so the file is read once; every other run has its index whole
  // before its command starts.
  const bool only_lists = s.arg_count > 1 && word_matches("LIST", s.arg(1));
  const db::IndexRead when = only_lists ? db::IndexRead::kWithFirstPass : db::IndexRead::kNow;
  // The index build reads every record; the last one read is kept by no
  // command: each command reads the records it works on itself.
  db::v3echo last;
  if (db::build_index(s.db, last, when) != 0) return 1;

  if (int r = run_front_end(s); base::ends_run(r)) return base::exit_code_of(r);
  // The tags left for later could not be read: the run fails as a start-up
  // whose index cannot be read does.
  if (s.db.index_failed()) return 1;
  // brindle_main closes the files and turns a failed write into the exit code.
  return 0;
}

}  // namespace

int brindle_main(int argc, const char* const* argv) {
  // The frame owns the run's session and hands it to everything it starts.
  db::Session session;
  return brindle_main(session, argc, argv);
}

int brindle_main(db::Session& s, int argc, const char* const* argv) {
  int code = start(s, argc, argv);
  // Ctrl-C stopped the work (at a record boundary, a question or a prompt).
  if (platform::interrupted()) {
    out().put("\nInterrupted\n");
    code = base::kExitInterrupted;
  }
  s.db.close();
  db::close_history(s.history_file);
  base::close_logs();
  // The shell's prompt comes on a line of its own, after the last text.
  ui::finish_output_line();
  return base::exit_code_of_run(code);
}

int next_option(const db::Session& s, OptionScanner& scan) {
  scan.has_arg = false;
  scan.arg.clear();
  int count = std::min(s.arg_count, db::Session::kArgSlots);
  auto& err = platform::console().err();
  if (scan.letter == 1) {
    if (scan.index >= count) return -1;
    std::string_view a = s.arg(scan.index);
    if (a.empty() || a[0] != '-' || a == "-") return -1;
    if (a == "--") {
      ++scan.index;
      return -1;
    }
  }
  std::string_view a = s.arg(scan.index);
  int letter = std::tolower(static_cast<unsigned char>(a[scan.letter]));
  const char* where = letter == ':' ? nullptr : std::strchr(kOptionString, letter);
  auto step_letter = [&] {
    if (static_cast<size_t>(++scan.letter) >= a.size()) {
      ++scan.index;
      scan.letter = 1;
      return true;  // argument used up
    }
    return false;
  };
  if (!where || letter == 0) {
    print(err, "%s: illegal option -- %c\n", std::string(s.arg(0)).c_str(), letter);
    if (step_letter()) return -1;
    return '?';
  }
  if (where[1] == ':') {
    if (static_cast<size_t>(scan.letter + 1) < a.size()) {
      scan.arg = std::string(a.substr(scan.letter + 1));
      scan.has_arg = true;
      ++scan.index;
    } else if (scan.index + 1 < count) {
      scan.arg = std::string(s.arg(scan.index + 1));
      scan.has_arg = true;
      scan.index += 2;
    } else {
      print(err, "%s: options requires an argument -- %c\n", std::string(s.arg(0)).c_str(),
            letter);
      ++scan.index;
      scan.letter = 1;
      return '?';
    }
    scan.letter = 1;
    return letter;
  }
  step_letter();
  return letter;
}

int run_option(db::Session& s, int letter, const char* argument) {
  base::log_message("Executing command line options %c%s", letter, argument ? argument : "");
  switch (letter) {
    case '?':
      print_option_usage();
      break;
    case 'a':
      if (int r = commands::add_from_keyboard(s); base::ends_run(r)) return r;
      break;
    case 'c':
      if (int r = ui::edit_config(s); base::ends_run(r)) return r;
      break;
    case 'd':
      if (int r = commands::drop_echo(s, argument); base::ends_run(r)) return r;
      break;
    case 'f': {
      db::v3echo e;
      if (db::find_echo(s.db, e, argument) != 0)
        out().put("Can't find area\n");
      else
        listing::show_short(e, out());
      break;
    }
    case 'e': {
      db::v3echo e;
      if (db::find_echo(s.db, e, argument) != 0)
        out().put("Can't find area; get short list and retry\n");
      else
        if (int r = commands::edit_echo(s, e); base::ends_run(r)) return r;
      if (int r = ui::wait_key_timeout(); base::ends_run(r)) return r;
      break;
    }
    case 'l':
      if (listing::list_long(s) != 0) return 1;
      if (int r = ui::wait_key_timeout(); base::ends_run(r)) return r;
      break;
    case 'b':
      if (int r = commands::pack_option(s); base::ends_run(r)) return r;
      break;
    case 'g':
      if (int r = commands::sort_option(s); base::ends_run(r)) return r;
      break;
    case 's':
      if (listing::list_short(s) != 0) return 1;
      break;
    default:
      not_available(s);
      break;
  }
  return 0;
}

void print_usage() {
  base::log_message("No options selected");
  print(out(), "\n\nVerbose usage: %s <COMMAND> <OPTIONS>", base::kProgramName);
  static const char* const kLines[] = {
      "\n  ?            = usage",
      "\n  CONFIG  = configuration      ",
      "\n  BROWSE [database] = browse and edit    ",
      "\n  ADD     = add echo           ",
      "\n  DISPLAY <areatag> [LIKE <format file>|MODUPD|RULES]",
      "\n  DROP <areatag> = drop echo   ",
      "\n  EDIT <areatag> = edit echo   ",
      "\n  SORT    = sort talworth      ",
      "\n  PACK    = pack talworth      ",
      "\n  TRAFFIC <filespec> = import traffic count ",
      "\n  LIST <SHORT|LONG|LIKE <format file>|OUTDATED|DELETED|ACTIVE ",
      "\n          |UNLISTED|@<group>|![areafile]|#<node>|^<moderator> >",
      "\n  POST <RULES> <areatag> = post rules for areatag",
      "\n  SUBMIT <areatag> [TO <address>] = submit to FERNHOLM   ",
      "\n  COPY <spec> <database> [/U|/S|/A]",
      "\n       \t spec = <tagspec|ALL|DELETED|@<group>|^<mod>|~<msgr>|![file]|#<node> >",
      "\n  IMPORT <database> [/U|/S] = import echoes from database  ",
      "\n  ROSTA [filespec|INDEX <filespec>|BROWSE] = import/browse Fido Rosta",
      "\n     No options displays interactive menu",
  };
  for (const char* l : kLines) out().put(l);
}

void print_option_usage() {
  base::log_message("No options selected");
  print(out(), "\nCryptic usage: %s -<option><option|argument>", base::kProgramName);
  static const char* const kLines[] = {
      "\n  -?      = show options\t\t\t\t",
      "\n  -a      = add echo\t\t\t\t\t\t",
      "\n  -d<tag> = drop from list\t\t\t\t",
      "\n  -e<tag> = *edit echo             \t",
      "\n  -f<tag> = find and display\t\t\t",
      "\n  -g      = sort (group) alpha.     ",
      "\n  -b      = pack talworth           ",
      "\n  -s -l   = short/long list \t\t\t",
      "\n  -c      = configuration editor\t\t",
      "\n     No options displays interactive menu",
  };
  for (const char* l : kLines) out().put(l);
}

void show_banner() {
  // A redirected run writes only its text: no banner.
  if (!ui::screen_active()) return;
  ui::set_color(15, 0);
  ui::clear_screen();
  platform::console().clear_console();
  ui::move_cursor(23, 0);
  out().put("\n\n\n\n\n\n\n\n\n\n\n\n\n");
  ui::dissolve_text(platform::format("%s Version %s", base::kProgramName, base::kVersionText), 17, 0);
  out().put("\n");
  ui::set_color(3, 0);
  ui::dissolve_text("Echo records for FidoNet moderators, by the Brindle developers", 18, 0);
  ui::set_color(7, 0);
  print(out(), "\nCompiled on %s at %.5s\n", kBuildDate, kBuildTime);
}

}  // namespace frame
