// Submissions to the list keeper and notifications of moderators (see
// submit.h), written as stored netmail messages.
#include "mail/submit.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "db/address.h"
#include "db/database.h"
#include "db/history.h"
#include "db/state.h"
#include "listing/display.h"
#include "mail/netmail.h"
#include "mail/rules.h"
#include "mail/submission_form.h"
#include "platform/platform.h"
#include "ui/line_input.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/wildcard.h"

namespace mail {

namespace {

using platform::out;
using platform::print;

std::string str(std::string_view s) { return std::string(s); }

// True when a command word begins with a number other than 0.
bool begins_with_number(std::string_view word) {
  return std::atoi(str(word).c_str()) != 0;
}

// The recipient named by "TO" in command words 3 to 5, or OtherListKeeper
// when word 3 is not "TO". False when the TO words give no usable address.
bool submission_recipient(db::Node& to) {
  if (strcasecmp(str(arg(3)).c_str(), "TO") != 0) {
    to = g.cfg.OtherListKeeper;
    return true;
  }
  to = db::Node();
  if (begins_with_number(arg(4))) {
    db::set_text(to.name, "FERNHOLM");
    return db::parse_address(g.cfg, arg(4), to) == 0;
  }
  if (begins_with_number(arg(5))) {
    db::set_text(to.name, arg(4));
    return db::parse_address(g.cfg, arg(5), to) == 0;
  }
  return false;
}

// A key pressed during a scan asks "Continue (Y/n)?", with that key read as
// the first answer. True when the answer is N. The end of input is not a
// key press: a redirected run goes on. Input that is no terminal (the lines
// of a piped shell or a script) holds no key presses either.
bool stop_requested() {
  platform::Console& con = platform::console();
  if (!con.keyboard_is_terminal() || !con.key_waiting()) return false;
  int key = con.read_key();
  if (key == platform::kEndOfInput) return false;
  if (key == 0) {
    con.read_key();  // the scan code of an extended key: not an answer
  } else {
    int c = std::toupper(key);
    if (c == 'Y' || c == 'N' || c == '\r') {
      print(out(), "Continue (Y/n)? %c", c == '\r' ? ' ' : c);
      return c == 'N';
    }
  }
  // The key was no answer: the question waits for one.
  return ui::ask("Continue (Y/n)?", "YN\r") == 2;
}

bool equal_no_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A name selector's text: "_" stands for a blank.
std::string blanks_for_underscores(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '_') c = ' ';
  return r;
}

// Reports a message that could not be written and removes it, so a mail
// processor never picks up half a message.
int cannot_write(std::unique_ptr<platform::File>& file, const std::string& path) {
  report_failure(platform::format("Can't write %s", path.c_str()));
  abandon_netmail(file, path);
  return 1;
}

std::string dest_address() {
  const NetmailHeader& h = g.netmail_header;
  return platform::format("%d:%d/%d", h.dest_zone, h.dest_net, h.dest_node);
}

}  // namespace

int submit_command([[maybe_unused]] db::Session& s) {
  std::string pattern(arg(2));
  return submit_matching(g.arg_count > 2 && !pattern.empty() ? pattern.c_str() : nullptr);
}

int submit_matching(const char* pattern) {
  std::string pat;
  if (pattern) {
    pat = pattern;
  } else if (g.menu_flag) {
    out().put("\nEnter areatag to submit (Enter to quit) : ");
    pat = ui::read_line(35);
    if (pat.empty()) return 1;
  }
  print(out(), "\n  Submitting echo information for the echo %s", pat.c_str());
  base::log_message("Submitting echo information for the echo %s", pat.c_str());

  if (!g.db.is_open()) return 1;
  long count = db::file_record_count(g.db);
  for (long i = 0; i < count; ++i) {
    if (db::read_echo(g.db, g.current_echo, i) != 0) return 1;
    if (stop_requested()) break;
    const db::v3echo& e = g.current_echo;
    bool match = !pat.empty() && pat[0] == '@'
                     ? equal_no_case(std::string_view(pat).substr(1), db::text(e.group))
                     : ui::wildcard_match(pat.c_str(), str(db::text(e.areatag)).c_str()) == 1;
    if (!match) continue;
    submit_echo();
    if (!db::text(g.current_echo.RuleFile).empty()) submit_rules();
  }
  return 0;
}

int submit_echo() {
  const db::v3echo& e = g.current_echo;
  set_subject(e.ActiveStatus == db::kDeleted ? "MODerator DELetion" : "MODerator UPDate");
  netmail_attribute();

  std::string path;
  int error = 0;
  std::unique_ptr<platform::File> file = create_netmail(path, &error);
  if (!file) {
    report_create_failure(path, error);
    return 3;
  }

  db::Node to;
  if (!submission_recipient(to)) {
    abandon_netmail(file, path);
    return 1;
  }
  if (write_netmail_header(g.cfg.SubmitFrom, to, *file) != 0) return cannot_write(file, path);

  std::string name = message_file_name(path);
  std::string to_name(db::text(g.netmail_header.to));
  std::string address = dest_address();
  std::string tag(db::text(e.areatag));
  out().put("\n");
  ui::clear_to_eol();
  print(out(), "  Submitting message (%s) to %s at %s for area %s.", name.c_str(),
        to_name.c_str(), address.c_str(), tag.c_str());
  base::log_message("Submitting message (%s) to %s at %s for area %s.", name.c_str(),
                     to_name.c_str(), address.c_str(), tag.c_str());
  db::write_history(g.history_file, g.current_echo, "submit-forwarded",
                    db::text(g.cfg.ListKeeper.name));

  std::unique_ptr<platform::File> body = reopen_for_body(file, path);
  if (!body) {
    report_failure(platform::format("Can't write %s", path.c_str()));
    return 1;
  }
  write_submission_form(*body);
  bool ok = body->put(password_line(e));
  if (close_netmail(body) != 0 || !ok) return cannot_write(body, path);
  return 0;
}

int notify_primary(const char* subject) {
  const db::v3echo& e = g.current_echo;
  set_subject(subject ? subject : "");
  netmail_attribute();

  std::string path;
  int error = 0;
  std::unique_ptr<platform::File> file = create_netmail(path, &error);
  if (!file) {
    if (path.empty())
      report_create_failure(path, error);
    else
      report_failure(platform::format("Can't open file %s for writing", path.c_str()), error);
    return 3;
  }

  auto reachable = [](const db::Node& n) {
    return !db::text(n.name).empty() && (n.net != 0 || !db::text(n.email).empty());
  };
  const db::Node* to = reachable(e.Mod[0]) ? &e.Mod[0] : reachable(e.Msgr) ? &e.Msgr : nullptr;
  std::string tag(db::text(e.areatag));
  if (!to) {
    print(out(), "\nDon't know who to notify for %s", tag.c_str());
    base::log_message("Don't know who to notify for %s", tag.c_str());
    abandon_netmail(file, path);
    return 1;
  }
  // The recipient is copied: the header writer must not see a record that
  // the body writer may change under it.
  db::Node recipient = *to;
  if (write_netmail_header(g.cfg.ListKeeper, recipient, *file) != 0)
    return cannot_write(file, path);

  const NetmailHeader& h = g.netmail_header;
  std::string name = message_file_name(path);
  std::string to_name(db::text(h.to));
  std::string subj(db::text(h.subject));
  print(out(), "\nSending %s %s to %s at %d:%d/%d", subj.c_str(), name.c_str(), to_name.c_str(),
        h.dest_zone, h.dest_net, h.dest_node);
  base::log_message("Sending %s %s to %s at %d:%d/%d", subj.c_str(), name.c_str(),
                     to_name.c_str(), h.dest_zone, h.dest_net, h.dest_node);

  std::unique_ptr<platform::File> body = reopen_for_body(file, path);
  if (!body) {
    report_failure(platform::format("Can't write %s", path.c_str()));
    return 1;
  }
  bool ok = true;
  if (g.hdr_text) ok = body->put(*g.hdr_text) && ok;
  listing::show_long(*body);
  ok = body->put("\n") && ok;
  if (g.ftr_text) ok = body->put(*g.ftr_text) && ok;
  if (close_netmail(body) != 0 || !ok) return cannot_write(body, path);
  return 0;
}

int notify_moderator() {
  std::string tag(db::text(g.current_echo.areatag));
  out().put("\n");
  ui::clear_to_eol();
  print(out(), "  Sending notification to the moderator of echo %s", tag.c_str());
  base::log_message("Sending notification to the moderator of echo %s", tag.c_str());
  load_hdrftr("NOTIFY");
  notify_primary("Fernholm notification");
  return 0;
}

int notify_matching(const char* tag) {
  std::string pat(tag ? tag : "");
  out().put("\n");
  ui::clear_to_eol();
  print(out(), "  Sending notification to the moderator of echo %s", pat.c_str());
  base::log_message("Sending notification to the moderator of echo %s", pat.c_str());
  load_hdrftr("NOTIFY");

  if (!g.db.is_open()) return 1;
  long count = db::file_record_count(g.db);
  std::string_view rest = std::string_view(pat).substr(pat.empty() ? 0 : 1);
  std::string name_rest = blanks_for_underscores(rest);
  for (long i = 0; i < count; ++i) {
    if (db::read_echo(g.db, g.current_echo, i) != 0) return 1;
    if (stop_requested()) break;
    const db::v3echo& e = g.current_echo;
    bool match;
    switch (pat.empty() ? '\0' : pat[0]) {
      case '@': match = equal_no_case(rest, db::text(e.group)); break;
      case '^': match = equal_no_case(name_rest, db::text(e.Mod[0].name)); break;
      case '~': match = equal_no_case(name_rest, db::text(e.Msgr.name)); break;
      default: match = ui::wildcard_match(pat.c_str(), str(db::text(e.areatag)).c_str()) == 1;
    }
    if (match) notify_primary("Fernholm notification");
  }
  return 0;
}

}  // namespace mail
