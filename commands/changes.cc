// Adding, dropping, updating and merging echoes (see changes.h).
#include "commands/changes.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "base/result.h"
#include "db/address.h"
#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "db/rule_file.h"
#include "base/log.h"
#include "ui/prompts.h"
#include "mail/packet.h"
#include "mail/rules.h"
#include "mail/submit.h"
#include "platform/platform.h"
#include "commands/echo_editor.h"
#include "ui/line_input.h"

namespace commands {

using namespace db;

namespace {

using platform::out;
using platform::print;

// --- follow-ups provided elsewhere -------------------------------------------
using commands::edit_echo;

using ui::ask;
using mail::notify_matching;
using mail::notify_moderator;
using mail::submit_echo;

// Answer keys of the yes/no questions: Enter counts as the capital answer.
constexpr const char* kYesNo = "YN\r";

std::string tag_of(const v3echo& e) { return std::string(text(e.areatag)); }

bool rule_file_exists(const Config& cfg, const v3echo& e) {
  auto path = rule_file_path(cfg, text(e.RuleFile));
  return path && platform::fs().exists(*path);
}

// Reads one line after `prompt` into a field (cut to its width), by default
// with type-ahead discarded first. False when input ended before Enter: then
// there is no answer, and the field is left as it was.
template <size_t N>
bool prompt_field(const char* prompt, char (&field)[N], bool discard = true) {
  if (discard) platform::console().flush_input();
  out().put(prompt);
  bool ended = false;
  std::string typed = ui::read_line(N - 1, &ended);
  if (ended) return false;
  set_text(field, typed);
  return true;
}

bool prompt_address(const Config& cfg, const char* prompt, Node& node) {
  platform::console().flush_input();
  out().put(prompt);
  bool ended = false;
  std::string typed = ui::read_line(79, &ended);
  if (ended) return false;
  parse_address(cfg, typed, node);
  return true;
}

// Input ended (or Ctrl-C gave the command up) before the last answer of the
// ADD dialogue: a record nobody finished typing (`w`, the working copy) is
// not added, and the run says so.
int not_added(v3echo& w, const std::string& tag) {
  w = v3echo{};
  const char* why = platform::interrupted() ? "Interrupted" : "End of input";
  if (tag.empty()) {
    print(out(), "\n%s: no echo added", why);
    base::log_message("%s: no echo added", why);
  } else {
    print(out(), "\n%s: %s not added", why, tag.c_str());
    base::log_message("%s: %s not added", why, tag.c_str());
  }
  return 1;
}

// A typed number as a signed 16-bit value (out-of-range values are held at
// the nearest end, non-numbers give 0).
int16_t read_int16(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long value = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    if (value <= 32768) value = value * 10 + (s[i] - '0');
    ++i;
  }
  if (negative) value = -value;
  if (value > 32767) value = 32767;
  if (value < -32768) value = -32768;
  return static_cast<int16_t>(value);
}

std::string index_tag(const Database& db, long n) {
  if (n < 0 || n >= static_cast<long>(db.size())) return "";
  return std::string(db.tag(static_cast<uint32_t>(n)));
}

std::string moderator_name(const Config& cfg) { return std::string(text(cfg.ListKeeper.name)); }

// The follow-up mail after an update of the record `e`, chosen by the
// switches. Each test that holds runs its action, so "/YYYN" notifies twice. 0, or a result that ends the run (submit_echo), returned at once.
int follow_up_from_switches(Session& s, const v3echo& e, std::string switches) {
  for (char& c : switches) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto at = [&](size_t i) { return i < switches.size() && switches[i] == 'Y'; };
  auto has = [&](char c) { return switches.find(c) != std::string::npos; };
  if (at(1)) mail::announce_echo(s, e);
  if (at(2)) notify_moderator(s, e);
  if (at(3))
    if (int r = submit_echo(s, e); base::ends_run(r)) return r;
  if (at(4)) mail::submit_rules(s, e);
  if (has('A')) mail::announce_echo(s, e);
  if (has('N')) notify_moderator(s, e);
  if (has('S'))
    if (int r = submit_echo(s, e); base::ends_run(r)) return r;
  if (!text(e.RuleFile).empty() && has('R')) mail::submit_rules(s, e);
  return 0;
}

// 0, or a result that ends the run (a question, submit_echo), returned at
// once.
int follow_up_by_asking(Session& s, const v3echo& e) {
  int forward = ask("\nForward this submission (Y/n)? ", kYesNo);
  if (base::ends_run(forward)) return forward;
  if (forward != 2)
    if (int r = submit_echo(s, e); base::ends_run(r)) return r;
  if (!text(e.RuleFile).empty()) {
    int rules = ask("\nSend rule update (Y/n)? ", kYesNo);
    if (base::ends_run(rules)) return rules;
    if (rules != 2) mail::submit_rules(s, e);
  }
  return 0;
}

// The update of the record `e`, just read (file positioned after it).
int update_one(Session& s, v3echo& e, std::string_view switches) {
  e.update = today();
  e.ActiveStatus = kActive;
  e.Warnings = 0;
  if (rewrite_current(s.db, e) != 0) return 1;
  std::string tag = tag_of(e);
  print(out(), "\nUpdating area %s", tag.c_str());
  base::log_message("Updating area %s", tag.c_str());
  if (int r = write_history(s.history_file, e, "updated", moderator_name(s.cfg));
      base::ends_run(r))
    return r;
  if (!switches.empty() && switches[0] == '/')
    return follow_up_from_switches(s, e, std::string(switches));
  return follow_up_by_asking(s, e);
}

}  // namespace

void read_tag_input(char (&tag)[36], bool* ended) {
  auto& con = platform::console();
  if (ended) *ended = false;
  out().put(std::string(kTagInputWidth, ' '));
  out().put_control(std::string(kTagInputWidth, '\b'));
  std::string typed;
  for (;;) {
    int k = con.read_key();
    if (k == platform::kEndOfInput) {
      if (ended) *ended = true;
      break;
    }
    if (k == '\r') break;
    if (k == platform::kCtrlC) {  // the command is given up
      platform::note_interrupt();
      if (ended) *ended = true;
      typed.clear();
      break;
    }
    if (k == 0) {  // a cursor or function key: not part of a tag
      if (con.read_key() == platform::kEndOfInput) {
        if (ended) *ended = true;
        break;
      }
      continue;
    }
    if (k == 8) {
      if (!typed.empty()) {
        typed.pop_back();
        out().put_control("\b \b");
      }
      continue;
    }
    if (typed.size() >= kTagInputWidth) {
      out().put_control("\a");
      continue;
    }
    if (k == ' ' || k < 0x20 || k > 0xff) continue;  // control keys are no tag text
    char c = static_cast<char>(std::toupper(k));
    typed.push_back(c);
    out().put_char(c);
  }
  set_text(tag, typed);
}

int add_from_keyboard(Session& s) {
  if (strcasecmp(std::string(s.arg(2)).c_str(), "GROUP") == 0) return 0;
  auto& con = platform::console();
  con.flush_input();
  // The new echo as it is typed; once added, the record as stored.
  v3echo w;

  out().put("\nEnter areatag    : ");
  bool ended = false;
  read_tag_input(w.areatag, &ended);
  std::string tag = tag_of(w);
  if (ended) return not_added(w, tag);
  if (w.areatag[0] == '\0') return 0;
  if (v3echo existing; find_echo(s.db, existing, tag.c_str()) == 0) {
    print(out(), "\nArea \"%s\" already exists", tag.c_str());
    int answer = ask("\nUpdate/cancel (U/c)? ", "UC\n");
    if (base::ends_run(answer)) return answer;
    if (answer != 2)
      if (int r = edit_echo(s, existing); base::ends_run(r)) return r;
    return 0;
  }

  // Every answer up to the last one must be there before anything is added.
  if (!prompt_field("\nEnter description: ", w.ShortDesc) ||
      !prompt_field("Enter Moderator  : ", w.Mod[0].name) ||
      !prompt_address(s.cfg, "ModAddr (z:n/n.n@s) : ", w.Mod[0]) ||
      !prompt_field("Enter email  : ", w.Mod[0].email) ||
      !prompt_field("Enter CoModerator: ", w.Mod[1].name))
    return not_added(w, tag);
  if (w.Mod[1].name[0] != '\0') {
    if (!prompt_address(s.cfg, "CoMod Addr(z:n/n.n@s): ", w.Mod[1]) ||
        !prompt_field("Enter email  : ", w.Mod[1].email) ||
        !prompt_field("Enter CoModerator: ", w.Mod[2].name))
      return not_added(w, tag);
    if (w.Mod[2].name[0] != '\0') {
      if (!prompt_address(s.cfg, "CoMod Addr(z:n/n.n@s): ", w.Mod[2]) ||
          !prompt_field("Enter email  : ", w.Mod[2].email))
        return not_added(w, tag);
    }
  }

  out().put("Long Description : \n");
  std::string desc;
  constexpr size_t kDescMax = sizeof w.LongDesc - 1;
  for (int line = 0; line < 5; ++line) {
    out().put(" > ");
    std::string typed = ui::read_line(kDescMax, &ended);
    if (ended) return not_added(w, tag);
    if (line == 0 && typed.empty()) break;
    desc += typed;
    desc += ' ';
    if (desc.size() >= kDescMax) break;
  }
  set_text(w.LongDesc, desc);

  out().put("Traffic (/mon)   : ");
  std::string traffic = ui::read_line(20, &ended);
  if (ended) return not_added(w, tag);
  w.traffic = read_int16(traffic);
  if (!prompt_field("\nOriginating Netw : ", w.OrigNetw, false) ||
      !prompt_field("Distribution     : ", w.distribution, false))
    return not_added(w, tag);

  w.update = today();
  const Node& me = s.cfg.ListKeeper;
  std::memcpy(w.Msgr.name, me.name, sizeof w.Msgr.name);
  w.Msgr.zone = me.zone;
  w.Msgr.net = me.net;
  w.Msgr.node = me.node;
  w.Msgr.point = me.point;
  std::memcpy(w.Msgr.domain, me.domain, sizeof w.Msgr.domain);

  con.flush_input();
  if (int r = add_echo(s, w); r != 0) return base::ends_run(r) ? r : 1;
  int view = ask("\nView/edit entry (Y/n)? ", "YN\n");
  if (base::ends_run(view)) return view;
  if (view != 2)
    if (int r = edit_echo(s, w); base::ends_run(r)) return r;
  int notify = ask("Notify the moderator (Y/n)?", kYesNo);
  if (base::ends_run(notify)) return notify;
  if (notify != 2)
    if (int r = notify_matching(s, tag.c_str()); base::ends_run(r)) return r;
  return 0;
}

void stamp_addition(const Config& cfg, v3echo& e) {
  e.version = kRecordVersion;
  e.creation = today();
  e.update = e.creation;
  e.ActiveStatus = (cfg.defbit & kDefActive) ? kActive : kUnlisted;
  e.Warnings = 0;
}

int report_addition(Session& s, const v3echo& e, uint32_t record, uint32_t index_size) {
  const std::string tag = tag_of(e);
  s.db.set_current(record);
  // The log line only once the record is really in the file.
  base::log_message("Adding echo %s", tag.c_str());
  // History and the report only once the record is really in the file.
  if (int r = write_history(s.history_file, e, "added", text(e.Msgr.name));
      base::ends_run(r))
    return r;
  // Put together by hand: an import prints these two lines for every echo.
  std::string line;
  line.reserve(128);
  line.append("\nAdded area ").append(tag).append("    ").append(text(e.ShortDesc));
  out().put(line);
  if (s.cfg.defbit & kDefAnnounceAdd) mail::announce_echo(s, e);
  const long n = static_cast<long>(index_size);
  line.assign("\nadd_echo check: Last echoes are ");
  line.append(index_tag(s.db, n - 3)).append(", ").append(index_tag(s.db, n - 2)).append(", ");
  line.append(index_tag(s.db, n - 1)).append("\n");
  out().put(line);
  return 0;
}

int add_echo(Session& s, v3echo& e) {
  if (e.RuleFile[0] != '\0' && rule_file_exists(s.cfg, e)) {
    std::string name(text(e.RuleFile));
    print(out(), "\nError: %s already exists", name.c_str());
    base::log_message("Error: %s already exists", name.c_str());
    set_text(e.RuleFile, "");
  }
  stamp_addition(s.cfg, e);
  if (append_current(s.db, e) != 0) {
    report_write_failure(s, tag_of(e));
    return 1;
  }
  return report_addition(s, e, *s.db.current(), s.db.size());
}

int drop_echo(Session& s, const char* tag) {
  std::string wanted;
  if (tag) {
    wanted = tag;
  } else {
    out().put("\nEnter areatag to find : ");
    wanted = ui::read_line(37);
  }
  base::log_message("Deleting echo %s", wanted.c_str());
  // No tag names no echo: a record whose tag is empty is never dropped by it.
  v3echo e;
  if (wanted.empty() || find_echo(s.db, e, wanted.c_str()) != 0) return 0;
  e.deletion = today();
  e.ActiveStatus = kDeleted;
  if (rewrite_current(s.db, e) != 0) return 1;
  if (int r = write_history(s.history_file, e, "deleted", moderator_name(s.cfg));
      base::ends_run(r))
    return r;
  int forward = ask("\nForward this submission (Y/n)? ", kYesNo);
  if (base::ends_run(forward)) return forward;
  if (forward != 2)
    if (int r = submit_echo(s, e); base::ends_run(r)) return r;
  return 0;
}

int update_echo(Session& s) {
  std::string a(s.arg(2));
  std::string switches(s.arg(3));
  v3echo e;
  if (a.empty() || a[0] != '@') {
    if (a.empty() || find_echo(s.db, e, a.c_str()) != 0) return 1;  // no tag names no echo
    return update_one(s, e, switches);
  }
  std::string group = a.substr(1);
  long count = file_record_count(s.db);
  for (long n = 0; n < count; ++n) {
    if (read_echo(s.db, e, n) != 0) return 1;
    std::string_view g_abbr = text(e.group);
    if (g_abbr.size() != group.size() ||
        strncasecmp(g_abbr.data(), group.data(), group.size()) != 0)
      continue;
    if (int r = update_one(s, e, switches); r != 0) return base::ends_run(r) ? r : 1;
  }
  return 0;
}

int merge_update(Session& s, v3echo& e, const v3echo& in) {
  std::string old_messenger(text(e.Msgr.name));
  std::string tag = tag_of(in);
  base::log_message("Updating echo %s", tag.c_str());
  print(out(), "\n  Updating echo %s", tag.c_str());

  auto copy_text = [](auto& to, const auto& from) {
    if (from[0] != '\0') std::memcpy(to, from, sizeof to);
  };
  copy_text(e.ShortDesc, in.ShortDesc);
  if (in.LongDesc[0] != '\0') std::memcpy(e.LongDesc, in.LongDesc, sizeof e.LongDesc);
  copy_text(e.group, in.group);
  copy_text(e.Restr, in.Restr);
  copy_text(e.Language, in.Language);
  if (in.RestFlag != 0) e.RestFlag = in.RestFlag;
  if (e.RestFlag == kClearAllFlags) e.RestFlag = 0;
  if (in.traffic != 0) e.traffic = in.traffic;
  if (in.TrafficPeriod != 0) e.TrafficPeriod = in.TrafficPeriod;
  copy_text(e.OrigNetw, in.OrigNetw);
  copy_text(e.distribution, in.distribution);
  copy_text(e.gates, in.gates);
  if (in.nodes != 0) e.nodes = in.nodes;
  if (s.rosta_mod_count != 0)
    for (int i = 0; i < 3; ++i) e.Mod[i] = in.Mod[i];

  e.update = today();
  e.Msgr = in.Msgr;
  e.ActiveStatus = kActive;
  e.Warnings = 0;
  if (rewrite_current(s.db, e) != 0) return 1;
  if (int r = write_history(s.history_file, e, "updated", old_messenger);
      base::ends_run(r))
    return r;
  if (s.cfg.defbit & kDefAnnounceMerge) mail::announce_echo(s, e);
  return 0;
}

int add_command(db::Session& s) { return add_from_keyboard(s); }

int drop_command(db::Session& s) { return drop_echo(s, std::string(s.arg(2)).c_str()); }

int update_command(db::Session& s) { return update_echo(s); }

int history_command(db::Session& s) {
  history_report(s, out());
  return 0;
}

}  // namespace commands
