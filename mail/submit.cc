// Submissions to the list keeper and notifications of moderators (see
// submit.h), written as stored netmail messages.
#include "mail/submit.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "base/result.h"
#include "db/address.h"
#include "db/database.h"
#include "db/history.h"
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
bool submission_recipient(const db::Session& s, db::Node& to) {
  if (strcasecmp(str(s.arg(3)).c_str(), "TO") != 0) {
    to = s.cfg.OtherListKeeper;
    return true;
  }
  to = db::Node();
  if (begins_with_number(s.arg(4))) {
    db::set_text(to.name, "FERNHOLM");
    return db::parse_address(s.cfg, s.arg(4), to) == 0;
  }
  if (begins_with_number(s.arg(5))) {
    db::set_text(to.name, s.arg(4));
    return db::parse_address(s.cfg, s.arg(5), to) == 0;
  }
  return false;
}

// A key pressed during a scan asks "Continue (Y/n)?", with that key read as
// the first answer. 1 when the answer is N, else 0; the result of the
// question when it ends the run (ui::ask). The end of input is not a
// key press: a redirected run goes on. Input that is no terminal (the lines
// of a piped shell or a script) holds no key presses either.
int stop_requested() {
  platform::Console& con = platform::console();
  if (!con.keyboard_is_terminal() || !con.key_waiting()) return 0;
  int key = con.read_key();
  if (key == platform::kEndOfInput) return 0;
  if (key == 0) {
    con.read_key();  // the scan code of an extended key: not an answer
  } else {
    int c = std::toupper(key);
    if (c == 'Y' || c == 'N' || c == '\r') {
      print(out(), "Continue (Y/n)? %c", c == '\r' ? ' ' : c);
      return c == 'N' ? 1 : 0;
    }
  }
  // The key was no answer: the question waits for one.
  int answer = ui::ask("Continue (Y/n)?", "YN\r");
  if (base::ends_run(answer)) return answer;
  return answer == 2 ? 1 : 0;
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
int cannot_write(db::Session& s, std::unique_ptr<platform::File>& file,
                 const std::string& path) {
  report_failure(platform::format("Can't write %s", path.c_str()));
  abandon_netmail(s, file, path);
  return 1;
}

std::string dest_address(const NetmailHeader& h) {
  return platform::format("%d:%d/%d", h.dest_zone, h.dest_net, h.dest_node);
}

}  // namespace

int submit_matching(db::Session& s, const char* pattern) {
  std::string pat;
  if (pattern) {
    pat = pattern;
  } else if (s.menu_flag) {
    out().put("\nEnter areatag to submit (Enter to quit) : ");
    pat = ui::read_line(35);
    if (pat.empty()) return 1;
  }
  print(out(), "\n  Submitting echo information for the echo %s", pat.c_str());
  base::log_message("Submitting echo information for the echo %s", pat.c_str());

  if (!s.db.is_open()) return 1;
  long count = db::file_record_count(s.db);
  db::v3echo e;
  for (long i = 0; i < count; ++i) {
    if (db::read_echo(s.db, e, i) != 0) return 1;
    if (int stop = stop_requested(); stop != 0) {
      if (base::ends_run(stop)) return stop;
      break;
    }
    bool match = !pat.empty() && pat[0] == '@'
                     ? equal_no_case(std::string_view(pat).substr(1), db::text(e.group))
                     : ui::wildcard_match(pat.c_str(), str(db::text(e.areatag)).c_str()) == 1;
    if (!match) continue;
    if (int r = submit_echo(s, e); base::ends_run(r)) return r;
    if (!db::text(e.RuleFile).empty()) submit_rules(s, e);
  }
  return 0;
}

int submit_echo(db::Session& s, const db::v3echo& e) {
  set_subject(s.netmail_header,
              e.ActiveStatus == db::kDeleted ? "MODerator DELetion" : "MODerator UPDate");
  netmail_attribute(s);

  std::string path;
  int error = 0;
  std::unique_ptr<platform::File> file = create_netmail(s, path, &error);
  if (!file) {
    report_create_failure(s.cfg, path, error);
    return 3;
  }

  db::Node to;
  if (!submission_recipient(s, to)) {
    abandon_netmail(s, file, path);
    return 1;
  }
  if (write_netmail_header(s, s.cfg.SubmitFrom, to, *file) != 0)
    return cannot_write(s, file, path);

  std::string name = message_file_name(path);
  std::string to_name(db::text(s.netmail_header.to));
  std::string address = dest_address(s.netmail_header);
  std::string tag(db::text(e.areatag));
  out().put("\n");
  ui::clear_to_eol();
  print(out(), "  Submitting message (%s) to %s at %s for area %s.", name.c_str(),
        to_name.c_str(), address.c_str(), tag.c_str());
  base::log_message("Submitting message (%s) to %s at %s for area %s.", name.c_str(),
                     to_name.c_str(), address.c_str(), tag.c_str());
  if (int r = db::write_history(s.history_file, e, "submit-forwarded",
                                db::text(s.cfg.ListKeeper.name));
      base::ends_run(r))
    return r;

  std::unique_ptr<platform::File> body = reopen_for_body(file, path);
  if (!body) {
    report_failure(platform::format("Can't write %s", path.c_str()));
    return 1;
  }
  write_submission_form(e, *body);
  bool ok = body->put(password_line(e));
  if (close_netmail(body) != 0 || !ok) return cannot_write(s, body, path);
  return 0;
}

int notify_primary(db::Session& s, const db::v3echo& e, const char* subject,
                   const HeaderFooter& texts) {
  set_subject(s.netmail_header, subject ? subject : "");
  netmail_attribute(s);

  std::string path;
  int error = 0;
  std::unique_ptr<platform::File> file = create_netmail(s, path, &error);
  if (!file) {
    if (path.empty())
      report_create_failure(s.cfg, path, error);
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
    abandon_netmail(s, file, path);
    return 1;
  }
  // The recipient is copied: the header writer must not see a record that
  // the body writer may change under it.
  db::Node recipient = *to;
  if (write_netmail_header(s, s.cfg.ListKeeper, recipient, *file) != 0)
    return cannot_write(s, file, path);

  const NetmailHeader& h = s.netmail_header;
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
  if (texts.header) ok = body->put(*texts.header) && ok;
  listing::show_long(e, *body);
  ok = body->put("\n") && ok;
  if (texts.footer) ok = body->put(*texts.footer) && ok;
  if (close_netmail(body) != 0 || !ok) return cannot_write(s, body, path);
  return 0;
}

int notify_moderator(db::Session& s, const db::v3echo& e) {
  std::string tag(db::text(e.areatag));
  out().put("\n");
  ui::clear_to_eol();
  print(out(), "  Sending notification to the moderator of echo %s", tag.c_str());
  base::log_message("Sending notification to the moderator of echo %s", tag.c_str());
  notify_primary(s, e, "Fernholm notification", load_hdrftr(s, "NOTIFY"));
  return 0;
}

int notify_matching(db::Session& s, const char* tag) {
  std::string pat(tag ? tag : "");
  out().put("\n");
  ui::clear_to_eol();
  print(out(), "  Sending notification to the moderator of echo %s", pat.c_str());
  base::log_message("Sending notification to the moderator of echo %s", pat.c_str());
  const HeaderFooter texts = load_hdrftr(s, "NOTIFY");

  if (!s.db.is_open()) return 1;
  long count = db::file_record_count(s.db);
  std::string_view rest = std::string_view(pat).substr(pat.empty() ? 0 : 1);
  std::string name_rest = blanks_for_underscores(rest);
  db::v3echo e;
  for (long i = 0; i < count; ++i) {
    if (db::read_echo(s.db, e, i) != 0) return 1;
    if (int stop = stop_requested(); stop != 0) {
      if (base::ends_run(stop)) return stop;
      break;
    }
    bool match;
    switch (pat.empty() ? '\0' : pat[0]) {
      case '@': match = equal_no_case(rest, db::text(e.group)); break;
      case '^': match = equal_no_case(name_rest, db::text(e.Mod[0].name)); break;
      case '~': match = equal_no_case(name_rest, db::text(e.Msgr.name)); break;
      default: match = ui::wildcard_match(pat.c_str(), str(db::text(e.areatag)).c_str()) == 1;
    }
    if (match) notify_primary(s, e, "Fernholm notification", texts);
  }
  return 0;
}

}  // namespace mail
