// Rule files sent to the list keeper and posted into the echo (see rules.h).
// Every rule file path comes from db::rule_file_path, so a RuleFile that is
// not a plain file name is treated as a missing rule file and is never read,
// attached or posted.
#include "mail/rules.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "db/address.h"
#include "db/database.h"
#include "db/records.h"
#include "db/rule_file.h"
#include "base/log.h"
#include "mail/netmail.h"
#include "mail/packet.h"
#include "mail/submission_form.h"
#include "platform/platform.h"
#include "ui/screen.h"

namespace mail {

namespace {

using platform::out;
using platform::print;

std::string str(std::string_view s) { return std::string(s); }

// The rule file of the record when it names a plain file that is there.
std::optional<std::string> existing_rule_file(const db::Config& cfg, const db::v3echo& echo) {
  auto path = db::rule_file_path(cfg, db::text(echo.RuleFile));
  if (!path) return std::nullopt;
  auto& fs = platform::fs();
  if (!fs.exists(*path) || fs.is_directory(*path)) return std::nullopt;
  return path;
}

// The whole text of a rule file read in text mode; nothing when it cannot be
// opened.
std::optional<std::string> read_rule_text(const std::string& path) {
  auto f = platform::fs().open(path, "r");
  if (!f) return std::nullopt;
  std::string text;
  char buf[256];
  for (size_t n; (n = f->read(buf, sizeof buf)) > 0;) text.append(buf, n);
  return text;
}

// True when a command word begins with a number other than 0.
bool begins_with_number(std::string_view word) {
  return !word.empty() && word[0] >= '0' && word[0] <= '9' && std::atoi(str(word).c_str()) != 0;
}

// The recipient of the rules: OtherListKeeper, or "FERNHOLM" at the address
// in word 4 after a "TO" in word 3. Nothing when the TO words name anyone
// else (a name and an address): the submission goes there, the rules do not.
std::optional<db::Node> rules_recipient(const db::Session& s) {
  if (strcasecmp(str(s.arg(3)).c_str(), "TO") != 0) return s.cfg.OtherListKeeper;
  if (!begins_with_number(s.arg(4))) return std::nullopt;
  db::Node to;
  db::set_text(to.name, "FERNHOLM");
  if (db::parse_address(s.cfg, s.arg(4), to) != 0) return std::nullopt;
  return to;
}

// Copies rule text into a netmail body so that no line of it can pass for
// the tear line that ends the message: three hyphens at the start of a line
// are written "-!-". Line starts are followed across the whole text (the
// text itself begins on a new line), and a carriage return ends a line as
// a line feed does, since a message reader splits lines at either.
class TearLineGuard {
 public:
  std::string filter(std::string_view in) {
    std::string out;
    out.reserve(in.size() + 4);
    for (char c : in) {
      if (c == '\0') continue;  // would end the message text early
      if (hyphens_ >= 0 && c == '-') {
        if (++hyphens_ == 3) {
          out += "-!-";
          hyphens_ = -1;
        }
        continue;
      }
      out.append(static_cast<size_t>(hyphens_ > 0 ? hyphens_ : 0), '-');
      out.push_back(c);
      hyphens_ = (c == '\n' || c == '\r') ? 0 : -1;
    }
    return out;
  }
  // The hyphens still held back at the end of the text.
  std::string finish() {
    std::string out(static_cast<size_t>(hyphens_ > 0 ? hyphens_ : 0), '-');
    hyphens_ = -1;
    return out;
  }

 private:
  int hyphens_ = 0;  // hyphens seen at the start of this line; -1: not at a line start
};

// Pastes the rule file into the message body in blocks of 1000 bytes.
bool paste_rule_text(platform::File& rules, platform::File& body) {
  TearLineGuard guard;
  char buf[1000];
  for (size_t n; (n = rules.read(buf, sizeof buf)) > 0;) {
    if (!body.put(guard.filter(std::string_view(buf, n)))) return false;
  }
  return body.put(guard.finish());
}

}  // namespace

void touch_rulefile(std::string_view path) {
  auto& fs = platform::fs();
  {
    // Only a file that can be opened for update gets a new date.
    auto f = fs.open(path, "r+b");
    if (!f) return;
  }
  fs.set_file_time(path, platform::clock().now());
}

int post_rules(db::Session& s, const db::v3echo& e) {
  std::string tag(db::text(e.areatag));
  auto path = existing_rule_file(s.cfg, e);
  if (!path) {
    std::string shown = str(db::text(s.cfg.rulepath)) + str(db::text(e.RuleFile));
    print(out(), "\nError: %s missing", shown.c_str());
    base::log_message("Error: %s missing", shown.c_str());
    return 1;
  }
  // The rule file is read before the packet message is begun, so a file that
  // cannot be opened leaves the packet untouched.
  errno = 0;
  auto text = read_rule_text(*path);
  if (!text) {
    report_failure(platform::format("Can't read %s", path->c_str()), errno);
    return 3;
  }

  init_packet_headers(s.cfg);
  PacketMessage msg =
      open_packet_message(s, tag, db::text(s.cfg.ListKeeper.name), tag + " rules");
  if (!msg) return msg.status;

  std::string typed(s.arg(3));
  if (typed.empty()) typed = tag;
  print(out(), "\nPosting rules for echo %s", typed.c_str());
  base::log_message("Posting rules for echo %s", typed.c_str());

  bool ok = print(*msg.text, "Rules for area %s ...\n", tag.c_str()) && msg.text->put(*text);
  if (!ok) {
    report_failure(platform::format("Can't write %s", msg.path.c_str()));
    abandon_packet_message(msg);
    return 1;
  }
  return close_packet_message(s.cfg, msg);
}

int submit_rules(db::Session& s, const db::v3echo& e) {
  std::string tag(db::text(e.areatag));
  print(out(), "\nSending rules for echo %s", tag.c_str());
  base::log_message("Sending rules for echo %s", tag.c_str());

  std::string name(db::text(e.RuleFile));
  auto path = existing_rule_file(s.cfg, e);
  std::unique_ptr<platform::File> rules;
  if (path) rules = platform::fs().open(*path, "r");
  if (!rules) {
    print(out(), "\nCan't find %s to submit", name.c_str());
    base::log_message("Can't find %s to submit", name.c_str());
    return 1;
  }

  // Everything that decides whether the message is sent at all is settled
  // before a message number is taken.
  auto to = rules_recipient(s);
  if (!to) return 1;
  bool paste = s.cfg.ruletype == 2;
  std::string attach;
  if (!paste) {
    // The mail processor opens the attached file from its own directory, so
    // the subject names it by its absolute path.
    attach = platform::fs().absolute_path(*path);
    if (attach.size() > kSubjectMax) {
      print(out(), "\nCan't attach %s: path too long", attach.c_str());
      base::log_message("Can't attach %s: path too long", attach.c_str());
      return 1;
    }
  }

  netmail_attribute(s);
  if (paste) {
    set_subject(s.netmail_header, "MOD RUL");
  } else {
    set_subject(s.netmail_header, attach);
    s.netmail_header.attribute = kAttrLocal | kAttrFileAttached;
  }

  std::string msgpath;
  int error = 0;
  auto file = create_netmail(s, msgpath, &error);
  if (!file) {
    report_create_failure(s.cfg, msgpath, error);
    return 3;
  }
  if (write_netmail_header(s, s.cfg.SubmitFrom, *to, *file) != 0) {
    report_failure(platform::format("Can't write %s", msgpath.c_str()));
    abandon_netmail(s, file, msgpath);
    return 1;
  }
  const NetmailHeader& h = s.netmail_header;
  std::string msgname = message_file_name(msgpath);
  std::string to_name(db::text(h.to));
  if (!paste) {
    print(out(), "  Submitting file-attach %s to %s at %d:%d/%d", msgname.c_str(), to_name.c_str(),
          h.dest_zone, h.dest_net, h.dest_node);
    base::log_message("Submitting file-attach %s to %s at %d:%d/%d", msgname.c_str(),
                       to_name.c_str(), h.dest_zone, h.dest_net, h.dest_node);
  }
  out().put("\n");
  ui::clear_to_eol();

  auto body = reopen_for_body(file, msgpath);
  if (!body) {
    report_failure(platform::format("Can't write %s", msgpath.c_str()));
    abandon_netmail(s, body, msgpath);
    return 1;
  }
  bool ok = print(*body, "\nTAG %s", tag.c_str()) && body->put(password_line(e));
  if (ok && paste) {
    ok = print(*body, "\nRULEText Rules for area %s \n", tag.c_str()) &&
         paste_rule_text(*rules, *body);
  }
  if (!ok) {
    report_failure(platform::format("Can't write %s", msgpath.c_str()));
    abandon_netmail(s, body, msgpath);
    return 1;
  }
  if (paste) {
    print(out(), "  Including text of rule file in %s to %s at %d:%d/%d", msgname.c_str(),
          to_name.c_str(), h.dest_zone, h.dest_net, h.dest_node);
    base::log_message("  Including text of rule file in %s to %s at %d:%d/%d", msgname.c_str(),
                       to_name.c_str(), h.dest_zone, h.dest_net, h.dest_node);
  }
  if (close_netmail(body) != 0) {
    report_failure(platform::format("Can't write %s", msgpath.c_str()));
    abandon_netmail(s, body, msgpath);
    return 1;
  }
  // The attached file is dated when the message that sends it is complete.
  if (!paste && (s.cfg.otherbit & db::kTouchRuleFiles)) touch_rulefile(*path);
  return 0;
}

}  // namespace mail
